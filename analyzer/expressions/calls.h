// Calls, qualified expressions, type conversions and allocators: the
// primaries that begin with a subprogram or a type mark, or with `new`.
// A call is a node of kind 36 holding the called subprogram and its list of
// association nodes; an allocator a node of kind 37.
#pragma once

#include "core/token_set.h"

namespace tarn {

struct decl_list;
struct decl_node;
struct expr_node;

// The call of `subprogram` (found by its name; the overload is resolved
// here, among the declarations of `region` when given), with its actual
// parameter part when "(" follows; the subprogram itself when "'" follows.
decl_node* function_call(decl_list* region, decl_node* subprogram, const token_set* stop);
// An operator symbol called in prefix form, "+"(a, b), the string current:
// the call of a function overloading the operator, or the operation of the
// predefined operator on the actuals.
expr_node* operator_call(const token_set* stop, decl_node** type);
// Reads the function's identifier, then function_call.
decl_node* function_call_by_name(const token_set* stop);

// type_mark ' ( expression ) or type_mark ' aggregate, at the "(".
expr_node* qualified_expression(decl_node* mark, decl_node** type, const token_set* stop);
// type_mark ( expression ), at the "(".
expr_node* type_conversion(decl_node* mark, decl_node** type, const token_set* stop);
// new subtype_indication | new qualified_expression
decl_node* allocator(const token_set* stop);

// The aliased entity of an alias, else the node.
decl_node* alias_target(decl_node* node);
// A call of `function` with the one positional actual `expr` of `type`.
decl_node* single_argument_call(decl_node* function, expr_node* expr, decl_node* type);

}  // namespace tarn
