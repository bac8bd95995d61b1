// Type relations: the type of any node or name, the strict compatibility
// test and the looser relatedness test of two types, and the context type
// stack through which enclosing rules tell inner ones the type they expect.
//
// Types are declaration nodes of kinds 1, 2, 4, 7 to 12 and 38; an array
// type is one of kind 11 or 38. error_type (the driver's placeholder) matches
// every type, so that one fault of the source is reported once.
#pragma once

#include "analyzer/semantics/type_context_state.h"

namespace tarn {

struct decl_node;

// Follows the base of subtypes (kind 4) to the first node that is none.
decl_node* base_type(decl_node* type);
// The base type; for an array type the base type of its innermost element.
decl_node* element_base_type(decl_node* type);

// Strict match: the base type of `a` on success, else error_type (reported
// as "C0050 : Type mismatch" when `report` is set).
decl_node* compatible_type(decl_node* a, decl_node* b, bool report);
bool is_compatible(decl_node* a, decl_node* b);
// Loose match (arrays by element type, universal types): `a` unchanged on
// success, else error_type (reported when asked).
decl_node* related_type(decl_node* a, decl_node* b, bool report);
bool is_related(decl_node* a, decl_node* b);

// True when a context expecting `context` accepts a value of type `value`
// (also through the elements of a record context).
bool type_accepts(decl_node* context, decl_node* value);
// The type a literal of class 131 (BOOLEAN), 263 (INTEGER) or 264 (REAL)
// takes in the current context.
decl_node* typeincontext(int literal_class);

// The type of a declaration or a name; error_type where there is none.
decl_node* ident_type(decl_node* node);
// The declaration a selected name denotes (other nodes unchanged).
decl_node* resolve_selected(decl_node* node);
// The innermost prefix of a chain of selected names.
decl_node* name_prefix(decl_node* node);

void push_context_type(decl_node* type);
decl_node* pop_context_type();
// The stack's cells, top first.
const context_cell* context_types();
// Pushes a type for the lifetime of the guard.
class ExpectedType {
public:
    explicit ExpectedType(decl_node* type) { push_context_type(type); }
    ~ExpectedType() { pop_context_type(); }
    ExpectedType(const ExpectedType&) = delete;
    ExpectedType& operator=(const ExpectedType&) = delete;
};
// Hides the expected types for the lifetime of the guard: the operand of a
// type conversion is typed without its context.
class NoExpectedType {
public:
    NoExpectedType();
    ~NoExpectedType();
    NoExpectedType(const NoExpectedType&) = delete;
    NoExpectedType& operator=(const NoExpectedType&) = delete;

private:
    context_cell* hidden_;
};

// The value of the current literal token.
double token_value();

}  // namespace tarn
