// The design unit being analyzed and the flags its statements clear.
#pragma once

namespace tarn {

struct decl_node;
struct expr_node;

struct DesignUnitState {
    decl_node* current_unit = nullptr;        // entity, architecture or package
    decl_node* unit_name_constant = nullptr;  // of the unit started last
    decl_node* toc_roc_port = nullptr;        // recorded TOC/ROC port
    expr_node* toc_roc_value = nullptr;       // and its default
    bool no_instances = true;                 // current architecture's flags,
    bool instance_only = true;                // cleared by its statements
};

DesignUnitState& design_units();

}  // namespace tarn
