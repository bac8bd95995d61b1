// Inlining of subprogram calls (-si, pass 6): a procedure call statement
// gives way to a copy of the procedure's body, a function call to the
// expression of its body's return, the rest of the body going before the
// statement that holds the call. Formals named by actuals become the
// actuals; an actual expression is assigned to a local copy of its formal.
//
// A call stays a call when its subprogram has no body, is already being
// inlined (recursion), returns anywhere but at the end of its body (a
// function must end with its one return), takes an actual through a
// conversion function, or is met in a declaration; a function call whose
// inlined body would leave statements stays a call unless the statement
// holding it is a variable assignment, a procedure call or a return, where
// the statements can run right before it.
#pragma once

#include <utility>
#include <vector>

namespace tarn {
struct decl_node;
struct expr_node;
struct item_cell;
struct stmt_record;
}  // namespace tarn

namespace tarn::elab {

// Pass 6, the walker's hooks. True when the call was inlined; the
// procedure call statement is then gone, the function call's slot holds
// the returned expression.
bool inline_procedure_call(stmt_record* call);
bool inline_function_call(expr_node** slot);

// Copies the subprogram's declarations and body in, puts the body's
// statements before the statement that follows prev_stmt and returns the
// expression of its top-level return (none for a procedure). `site` gives
// the file and line of the statements it makes.
expr_node* inline_call(decl_node* subprogram, item_cell* associations, const stmt_record* site);
// What stands for each formal of an inlined call in the copy: the actual
// name or single operand (marked while the call is inlined), or a local
// copy of the formal, which is assigned the actual's expression.
struct FormalBinding {
    std::vector<std::pair<decl_node*, expr_node*>> assignments;  // copy := expression
    std::vector<decl_node*> standing;                            // actuals put in place
};
FormalBinding associate_formals(item_cell* formals, item_cell* actuals);
// A variable assignment target := value with the site's file and line,
// linked right after `after`.
stmt_record* insert_assignment(stmt_record* after, decl_node* target, expr_node* value,
                               const stmt_record* site);

}  // namespace tarn::elab
