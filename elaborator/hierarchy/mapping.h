// Generic and port maps of instances. When a configuration binds an
// instance, its maps are rewritten from the component's formals to the
// bound entity's, in the entity's order, with the checks that need the
// entity. A flattened block drops the declarations mapped away.
#pragma once

namespace tarn {
struct decl_list;
struct decl_node;
struct item_cell;
}  // namespace tarn

namespace tarn::elab {

// The formal an association stands for: the last formal named like its
// formal name, else (no formal name) the formal at `position` from 0.
decl_node* find_assoc(item_cell* formals, decl_node* association, int position);

// Configuration time: `instance` (its own copy) now bound by the
// configuration specification `spec` to `entity`; `previous` is the
// specification the analyzer bound it with, or none. Messages name `label`.
void map_instance_ports(decl_node* instance, decl_node* spec, decl_node* entity,
                        decl_node* previous, const char* label);
void map_instance_generics(decl_node* instance, decl_node* spec, decl_node* entity,
                           decl_node* previous);

// Every element of an aggregate port actual left without actual gets a
// signal of its own, named "open_actual", declared in `region`.
void make_open_actuals(decl_list* region, item_cell* port_map, item_cell* ports);

// Unlinks the declarations mapped away from a region.
void drop_replaced(decl_list* region);

}  // namespace tarn::elab
