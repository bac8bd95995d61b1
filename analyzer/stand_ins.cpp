// Stand-ins; see stand_ins.h. Each comment names what replaces it.
#include "analyzer/stand_ins.h"

#include "analyzer/analyzer_context.h"
#include "analyzer/diagnostics.h"
#include "analyzer/entity_architecture.h"
#include "analyzer/parser_primitives.h"
#include "analyzer/scopes.h"
#include "analyzer/visibility.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/names.h"
#include "core/standard.h"

namespace tarn {

// ---------------------------------------------------------------- static evaluation
// Replaced by the static evaluation: nothing counts as static yet.
value_record* static_value_of(expr_node* expr) { return nullptr; }

}  // namespace tarn
