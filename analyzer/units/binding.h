// Component binding: at the end of an architecture every component instance
// is bound to an entity through the configuration specification that
// applies to it or a default binding; its maps are rewritten against the
// entity's formals and one instance record is written per instance.
#pragma once

namespace tarn {

struct decl_node;
struct item_cell;

// Binds the instances of an architecture; false when one stays unbound.
bool bind_components(decl_node* architecture);

// One association per component formal whose actual is the formal itself,
// named where the entity's formal at the same position has another name.
item_cell* default_map(item_cell* component_formals, item_cell* entity_formals);

// The association found for `formal` while a map is checked; none outside
// those checks.
decl_node* association_of(const decl_node* formal);
void set_association(const decl_node* formal, decl_node* association);

// Clears the association of every formal.
void clear_associations(item_cell* formals);
// The associations of the formals, in formal order (open where a formal
// has none); the formals' associations are cleared.
item_cell* rebuild_map(item_cell* formals);

// The entity a binding names: the entity itself, or for a configuration
// the entity of its top block configuration's architecture.
decl_node* entity_of_binding_target(decl_node* target);

// A new association (kind 34) of `actual_kind`.
decl_node* new_association(int actual_kind);

}  // namespace tarn
