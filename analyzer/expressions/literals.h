// Literals: numeric and physical literals, character (enumeration)
// literals, string and bit-string literals and `null` become anonymous
// constants (kind 16, name id 126) holding a static value, so that a literal
// is an ordinary operand. Also the two smallest token rules, identifier and
// character literal.
#pragma once

#include <cstddef>

#include "core/token_set.h"

namespace tarn {

struct decl_node;

// The name id of the current identifier (consumed); -1 after a syntax error.
int identifier(const token_set* stop);
// The identifier of a declaration: its name id, or the anonymous name after
// a syntax error.
int declared_identifier(const token_set* stop);
// The name id of the current character literal (consumed); -1 after an
// error (no such token, or a code without a literal in this language mode).
int character_literal(const token_set* stop);

// A literal constant for the current literal token, or none for a token
// that begins no literal.
decl_node* literal(const token_set* stop);
decl_node* numeric_literal(const token_set* stop);
// The value of the current numeric token (consumed) and the type a literal
// of its class takes in the current context.
double abstract_literal(decl_node** type, const token_set* stop);
decl_node* string_literal(const token_set* stop);
decl_node* bit_string_literal(const token_set* stop);

// The constant of a one-dimensional array of the character literals of
// `text` (its first `length` characters); `element_type` none finds it from
// the characters and the context.
decl_node* string_to_array_constant(const char* text, std::size_t length, decl_node* element_type);
// Binds a string or bit-string literal constant again, to the array type
// `target` instead of the one its context gave; false for another node.
bool rebind_string_literal(decl_node* literal, decl_node* target);
// True when the enumeration type has a literal of that name id.
bool enum_has_literal(int name, const decl_node* type);

// The name id of an enumeration literal, or of the character or enumeration
// literal constant made of one; -1 for another node.
int enum_literal_name(const decl_node* literal);
// The literal constant of the enumeration type `type` named like the
// character or enumeration literal constant `literal` of another type, or
// none when `type` has no literal of that name.
decl_node* literal_of_type(const decl_node* literal, decl_node* type);

// A new literal constant (not entered in any region).
decl_node* new_literal_constant();

}  // namespace tarn
