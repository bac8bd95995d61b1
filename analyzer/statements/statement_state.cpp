/*
 * Hands the statement rules their shared cells and bounds recursion: nesting level 1000 still
 * passes, level 1001 is fatal.
 */
#include "analyzer/statements/statement_state.h"

#include "analyzer/driver/analyzer_context.h"
#include "core/files.h"

namespace tarn {

StatementState& statements() { return analyzer().statements; }

NestingLevel::NestingLevel() {
    if (++statements().nesting > max_nesting)
        fatal("C0200 : Statements or expressions nested too deeply");
}

}  // namespace tarn
