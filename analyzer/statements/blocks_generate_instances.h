// Block statements with guards and headers, generate statements and
// component instantiations (also the direct instantiation of an entity or
// a configuration).
#pragma once

#include "core/token_set.h"

namespace tarn {

struct decl_node;
struct item_cell;

decl_node* block_statement(int label, const token_set* stop);
decl_node* generate_statement(int label, const token_set* stop);
decl_node* component_instantiation_statement(int label, const token_set* stop);
// An instance of `unit` named by `label` (126 for none), at the token after
// the unit's name: the map aspects and ";".
decl_node* component_instance(int label, decl_node* unit, const token_set* stop);

// Pair the formals of a block header with the associations of its map.
void check_generic_map(item_cell* generics, item_cell* map);
void check_port_map(item_cell* ports, item_cell* map);

}  // namespace tarn
