// Targets of assignments, the sequential signal and variable assignment
// statements, and the waveforms that the concurrent signal assignments
// share.
#pragma once

#include "core/token_set.h"

namespace tarn {

struct decl_node;

// A name or an aggregate, checked as a target; error_signal stands for a
// name that cannot be parsed.
decl_node* target(const token_set* stop);
void check_target(decl_node* target);

// At "<=" (or, for a formal of class variable, the variable form).
void signal_assignment_rest(decl_node* target, const token_set* stop);
// At ":=" (or "<=").
void variable_assignment_rest(decl_node* target, const token_set* stop);

// waveform_element { , waveform_element }, or `unaffected`.
void waveform(decl_node* target, const token_set* stop);
void waveform_element(decl_node* target, const token_set* stop);

// Pushes the target's types on the context type stack (an aggregate's
// single-operand elements first, depth first); returns how many were
// pushed, which pop_target_type takes off again.
int push_target_type(decl_node* target);
void pop_target_type(int pushed);

}  // namespace tarn
