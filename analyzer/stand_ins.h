// Stand-ins for operations whose real versions come with later work. Each
// does the least that keeps tarnc right for design files of entities and
// architectures without declarations or statements; delete each one when
// its real version lands (and move its declaration to the real header).
#pragma once

#include <string>

#include "core/token_set.h"

namespace tarn {

struct decl_list;
struct decl_node;
struct expr_node;
struct item_cell;
struct use_item;
struct value_record;

// ------------------------------------------------ assertion defaults
// Default report and severity expressions of assertions.
void init_assertion_defaults();

// ------------------------------------------------ library index
// Library index update after an error-free analysis with -O.
void update_library_index(const std::string& index_name, const std::string& object_path,
                          decl_list* root);

// ------------------------------------------------ type relations
struct context_cell {
    decl_node* type;
    context_cell* next;
};
decl_node* element_base_type(decl_node* type);
bool is_compatible(decl_node* a, decl_node* b);
bool is_related(decl_node* a, decl_node* b);
bool type_accepts(decl_node* context, decl_node* type);
decl_node* ident_type(decl_node* node);
decl_node* resolve_selected(decl_node* node);
decl_node* name_prefix(decl_node* node);
void push_context_type(decl_node* type);
decl_node* pop_context_type();
const context_cell* context_types();     // top first

// ------------------------------------------------ signals read by expressions
// The object a name denotes (its innermost prefix).
decl_node* name_object(decl_node* name);

// ------------------------------------------------ design libraries
struct library_entry {
    int name;
    decl_list* units;
    library_entry* next;
};
library_entry* get_libraries();
void empty_visible_libraries();
void append_library(library_entry* list);
library_entry* open_library(int name);
void apply_use_clauses(use_item* uses);
decl_node* find_work_unit(int unit);
use_item*& global_use_list();
use_item* use_clause(const token_set* stop);
void add_use_clause(const token_set* stop);

// ------------------------------------------------ names
decl_node* name(const token_set* stop);
void report_undefined(const char* word);

// ------------------------------------------------ interface lists
item_cell* interface_list(int default_kind, const token_set* stop);

// ------------------------------------------------ declarations and statements
void declarative_item(const token_set* stop);
void concurrent_statement(const token_set* stop);
// False when the process is not passive.
bool process_statement(int label, const token_set* stop);
void concurrent_assertion(int label, const token_set* stop);
// A concurrent procedure call at its name; procedure_call_rest after it.
void concurrent_procedure_call(int label, const token_set* stop);
void procedure_call_rest(int name, const token_set* stop);

// ------------------------------------------------ static evaluation
// The static value of an expression, or none when it is not static.
value_record* static_value_of(expr_node* expr);
// True when a type is, or has an element that is, an unconstrained array.
bool contains_unconstrained(decl_node* type);

// ------------------------------------------------ component binding
// Binds the component instances of an architecture; false when one stays
// unbound.
bool bind_components(decl_node* architecture);

// ------------------------------------------------ configurations and packages
void configuration_declaration(const token_set* stop);
void package_declaration(use_item* uses, const token_set* stop);
void package_body(use_item* uses, const token_set* stop);

}  // namespace tarn
