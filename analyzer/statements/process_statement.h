// Process statements: label, postponed, sensitivity list, declarative part
// and statement part, the check that a process without a sensitivity list
// waits somewhere, and its passivity (no signal assignment directly in its
// statement part).
#pragma once

#include "core/token_set.h"

namespace tarn {

// [ label : ] process ...; returns the passive indicator.
bool process_statement_with_label(const token_set* stop);
// process ... end process [ label ] ; with `label` (id 126 for none)
// already read; returns the passive indicator.
bool process_statement(int label, const token_set* stop);

void process_declarative_part(bool wait_allowed, const token_set* stop);
void process_declarative_item(bool wait_allowed, const token_set* stop);
// The passive indicator of the statements.
bool process_statement_part(bool wait_allowed, const token_set* stop);

}  // namespace tarn
