// Concurrent statements of architecture bodies, blocks and generate
// statements: the dispatch with its label and `postponed`, concurrent
// assertions (implied processes), conditional and selected signal
// assignments with their options, and the dispatch to procedure calls,
// processes, blocks, generate statements and component instantiations.
#pragma once

#include "core/token_set.h"

namespace tarn {

struct decl_node;

void concurrent_statement_part(const token_set* stop);
void concurrent_statement(const token_set* stop);

// [ label : ] assert ...; the label already read for the first form.
void labelled_concurrent_assertion(int label, const token_set* stop);
void concurrent_assertion_statement(const token_set* stop);

// target <= options conditional_waveforms ;
void conditional_signal_assignment(const token_set* stop);
// "<=" options conditional_waveforms ; after a parsed target.
void concurrent_assignment_of_target(int label, decl_node* target, const token_set* stop);
void conditional_assignment_rest(decl_node* target, const token_set* stop);
void conditional_waveforms(decl_node* target, const token_set* stop);
// with expression select target <= options selected_waveforms ;
void selected_signal_assignment(const token_set* stop);
// [ guarded ] [ transport ]; writes the delay word and the reject time.
void assignment_options(decl_node* target, const token_set* stop);

}  // namespace tarn
