// The state of the constant evaluator and its function interpreter; one per
// elaborator run (ElabContext::evaluation).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarn {
struct decl_node;
struct value_record;
}  // namespace tarn

namespace tarn::elab {

// Calls nest at most this deep (depths 0 .. 15).
constexpr int max_call_depth = 16;
constexpr std::int64_t max_loop_passes = std::int64_t{1} << 24;

// The bindings of one running call, newest last: a later binding of a name
// hides an earlier one.
struct call_frame {
    decl_node* subprogram = nullptr;
    std::vector<std::pair<int, value_record*>> bindings;
    int height = 0;  // the deepest nesting of the calls it made
};

// A call's result and how deep its interpretation nested (1: no further
// call), so that a remembered result obeys the depth limit as a run would.
struct call_result {
    value_record* value;  // none: not constant
    int height;
};

struct EvalState {
    bool active = false;  // an evaluation is in progress (its recovery point is set)
    int depth = -1;       // call depth, -1 outside calls
    call_frame frames[max_call_depth];
    value_record* return_value = nullptr;
    int loop_depth = 0;
    int exit_target = 0;  // loop depth to leave; 0 none
    int next_target = 0;  // loop depth to continue; 0 none
    int aggregate_dimension = 0;
    // Loop passes of the evaluation in progress; past max_loop_passes it
    // gives up, so that no loop runs without end.
    std::int64_t loop_passes = 0;
    // Results of calls by callee and argument values: a body is interpreted
    // once per argument set.
    std::unordered_map<std::string, call_result> results;
    std::int64_t interpreted = 0;
};

}  // namespace tarn::elab
