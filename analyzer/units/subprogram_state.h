// The package and subprogram nesting of the analysis.
#pragma once

#include <vector>

namespace tarn {

struct decl_node;

struct SubprogramState {
    bool in_package = false;   // a package declaration or body is analyzed
    bool wait_allowed = true;  // for bodies of the declarative part being parsed
    int depth = 1;             // nesting of subprogram bodies
    int next_profile = 1;      // profile of the next new subprogram
    // Subprograms of other object files given their bodies in this file (a
    // package body analysed apart from its package).
    std::vector<decl_node*> completed_outside;
    // Packages of other object files whose bodies this file holds.
    std::vector<decl_node*> bodies_apart;
};

SubprogramState& subprograms();

}  // namespace tarn
