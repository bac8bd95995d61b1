// The instance that component binding is working on.
#pragma once

#include <unordered_map>

namespace tarn {

struct decl_node;

struct BindingState {
    int instance_label = 126;  // instance being bound or instantiated; 126: none
    // The association found for each formal while a map is checked against
    // its formal list; emptied formal by formal when the map is rebuilt.
    std::unordered_map<const decl_node*, decl_node*> associations;
};

BindingState& binding();

}  // namespace tarn
