// Procedure call statements, sequential and concurrent, and the implicit
// sensitivity of a concurrent call: the implied process waits on the
// signals read by the actuals of the procedure's in and inout formals.
#pragma once

#include "core/token_set.h"

namespace tarn {

struct decl_node;
struct item_cell;

// The procedure's simple name, then the rest.
void procedure_call_statement(bool concurrent, const token_set* stop);
// [ ( actual_parameter_part ) ] ; once the procedure's name node is known.
// `prefix` is the unit, region or library a selected name named (the
// overload is then resolved in its region only), or none. A name already
// parsed with its arguments (kind 36) brings its own procedure and actuals.
void procedure_call_rest(decl_node* prefix, decl_node* name, bool concurrent,
                         const token_set* stop);

// The concurrent entries: a labelled call of an entity statement part, a
// call whose name the concurrent dispatch parsed, and a bare procedure name
// of an entity statement part.
void concurrent_procedure_call(const token_set* stop);
void concurrent_call_of_name(decl_node* name, const token_set* stop);
void concurrent_call_by_id(int name, const token_set* stop);

// The signals read by the actuals of the in and inout formals.
item_cell* call_sensitivity(item_cell* formals, item_cell* actuals);

}  // namespace tarn
