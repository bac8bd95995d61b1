// The formal list of the association list being parsed.
#pragma once

namespace tarn {

struct decl_node;
struct item_cell;

struct AssociationState {
    item_cell* formals = nullptr;            // formal list of the current list
    decl_node* unresolved_formal = nullptr;  // names that begin undefined
    item_cell* ports = nullptr;              // ports of the instance being mapped
};

AssociationState& associations();

}  // namespace tarn
