// The package and subprogram nesting of the analysis.
#pragma once

namespace tarn {

struct SubprogramState {
    bool in_package = false;   // a package declaration or body is analyzed
    bool wait_allowed = true;  // for bodies of the declarative part being parsed
    int depth = 1;             // nesting of subprogram bodies
    int next_profile = 1;      // profile of the next new subprogram
};

SubprogramState& subprograms();

}  // namespace tarn
