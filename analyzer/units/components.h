// Component declarations, configuration specifications with their
// instantiation lists, and binding indications with entity aspects.
#pragma once

#include "core/token_set.h"

namespace tarn {

struct binding_record;
struct decl_node;

void component_declaration(const token_set* stop);
void configuration_specification(const token_set* stop);
// instantiation_list : component_name; declares the anonymous
// specification node in the current region.
decl_node* component_specification(const token_set* stop);
// [use entity_aspect] [generic map] [port map] for `component`; with
// `default_maps` the missing maps are the default maps.
binding_record* binding_indication(decl_node* component, bool default_maps, const token_set* stop);
// entity name [(architecture)] | configuration name | open
binding_record* entity_aspect(const token_set* stop);

}  // namespace tarn
