// Names: simple names, operator symbols, selected names (expanded names of
// units, packages and libraries, record elements, `all`), indexed names,
// slice names, attribute names and the signature that may follow a name.
// A name is a prefix and a loop over suffixes; each suffix makes a name node
// (name id 126) whose prefix is the node before it.
#pragma once

#include "core/token_set.h"

namespace tarn {

struct decl_node;
struct expr_node;

decl_node* name(const token_set* stop);
// A name whose first identifier (still the current token) the caller has
// looked up already: `prefix` is what it denotes.
decl_node* name_after_prefix(decl_node* prefix, const token_set* stop);
// The suffixes after `prefix`: "." suffix, "(" indexes or range ")", "'"
// attribute.
decl_node* name_part(decl_node* prefix, const token_set* stop);
decl_node* selected_suffixes(decl_node* prefix, const token_set* stop);
// suffix: simple name, character literal, operator symbol or `all`; `named`
// is set for all but `all` (whose id is 0).
int suffix(bool* named, const token_set* stop);
int simple_name(const token_set* stop);
// The selected name of a use clause or an entity aspect.
decl_node* selected_name(const token_set* stop);
// prefix ' attribute [ ( expression ) ], the "'" optional.
decl_node* attribute_name_after_prefix(decl_node* prefix, const token_set* stop);

// True for the units and regions a selected name selects from:
// architectures, entities, configurations, blocks, packages, loops,
// processes and libraries.
bool is_named_region(const decl_node* node);

// True for the object kinds: signal, variable, generic, constant, file.
bool is_object_kind(int kind);

// Predefined attributes that take no parenthesised parameter: BASE and the
// signal and block attributes TRANSACTION .. STRUCTURE.
bool takes_no_parameter(int attribute);

// "C0044 : %s is an undefined identifier" (no word) or "C0044 : %s is an
// undefined %s" for the identifier read last.
void report_undefined(const char* word);

// Turns an indexed name whose indexes do not fit the array into the call of
// a visible function of the prefix's name, when one matches `types`.
bool index_to_call(decl_node* indexed, decl_node* const* types, int count);

// The name id of the operator an operator symbol names (string literal
// number `literal`); `no_operator` when the text names no operator.
constexpr int no_operator = 500;
int operator_id(int literal);

}  // namespace tarn
