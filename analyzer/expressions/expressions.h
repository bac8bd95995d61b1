// Expressions and operators: the precedence levels from logical operators
// down to factors, their trees and types, the checks of the predefined
// operators, and the replacement of an operation by a call when a visible
// user-defined operator function matches its operands.
//
// Every rule returns the tree and gives the expression's type through
// `type`. Operator numbers are the constant folder's.
#pragma once

#include "core/token_set.h"

namespace tarn {

struct decl_node;
struct expr_node;

// The complete expression, folded.
expr_node* expression(const token_set* stop, decl_node** type);
expr_node* relation(const token_set* stop, decl_node** type);
expr_node* shift_expression(const token_set* stop, decl_node** type);
expr_node* simple_expression(const token_set* stop, decl_node** type);
// The { adding_operator term } part after the first term.
expr_node* adding_operations(expr_node* first, decl_node* first_type, const token_set* stop,
                             decl_node** type);
expr_node* term(const token_set* stop, decl_node** type);
expr_node* factor(const token_set* stop, decl_node** type);

// The next factor takes this primary instead of parsing one, and the next
// simple expression takes no sign.
void set_preparsed_primary(expr_node* tree, decl_node* type);

// The operation the operator of name id `name` (an operator symbol called
// in prefix form) makes of one or two operands, as its infix form would;
// none when the operator takes no such number of operands.
expr_node* operator_operation(int name, expr_node* left, decl_node* left_type, expr_node* right,
                              decl_node* right_type, decl_node** type);
// The name id of the functions that overload an operator number.
int op2index(int op);
// The call of a visible user-defined function for the operation, or none.
decl_node* resolve_operator(expr_node* node, decl_node* left_type, decl_node* right_type);

}  // namespace tarn
