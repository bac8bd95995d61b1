// The root region and the error placeholder nodes.
#pragma once

namespace tarn {

struct decl_node;
struct decl_list;

struct ErrorNodes {
    decl_list* root_region = nullptr;   // bottom frame of the open-region stack
    decl_list* empty_region = nullptr;  // shared by the placeholders
    decl_node* error_type = nullptr;    // matches every type; declared nowhere
    decl_node* error_subprogram = nullptr;
    decl_node* error_component = nullptr;
    decl_node* error_signal = nullptr;
    decl_node* error_interface = nullptr;
    decl_node* error_constant = nullptr;
    decl_node* error_entity = nullptr;
    decl_node* error_package = nullptr;
    decl_node* error_unit = nullptr;
    decl_node* error_attribute = nullptr;
};

ErrorNodes& error_nodes();

}  // namespace tarn
