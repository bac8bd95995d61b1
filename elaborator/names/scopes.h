// The elaborator's scopes and lookups: a stack of open regions searched from
// the top, declaration lists (newest first), declaring into the innermost
// region, the search for configuration specifications and for the
// architecture to elaborate, and the two printers of errors and warnings.
#pragma once

#include <string_view>

namespace tarn {
struct decl_list;
struct decl_node;
}  // namespace tarn

namespace tarn::elab {

// Clears the context text, makes the root frame and the placeholder nodes.
void init_scopes();
void push_scope(decl_list* list, decl_node* owner);
void pop_scope();
// Pops the top frame and appends its declarations to the new top's list.
void merge_scope();
// The region of a named entity by its kind; fatal for other kinds.
decl_list* ident_scope(decl_node* node);
// The list of the innermost frame owned by `owner`; none when no frame is.
decl_list* scope_of(decl_node* owner);
// The root frame's list.
decl_list* root_list();

decl_list* new_decl_list();
void add_decl(decl_list* list, decl_node* node);
void add_to_scope(decl_node* node);
// Links b's cells after a's; returns a.
decl_list* append_decls(decl_list* a, decl_list* b);
decl_node* find_decl(decl_list* list, int name);

decl_node* declare(int name, int kind);
decl_node* declare_new(int name, int kind);

decl_node* lookup_ident(int name);
decl_node* lookup_ident_kind(int name, int kind);
decl_node* lookup_subprogram(int name, int profile);
decl_node* lookup_defined(int name);
decl_node* resolve_selected(decl_node* node);
// The architecture to elaborate (or a configuration); -1: none named.
decl_node* find_architecture(int entity, int architecture);
decl_node* find_config_spec(int label, int component);

// "%s : Error %s." with the context text, else "Error %s."; counted.
void print_error(std::string_view message);
// The same with "Warning", counted while warnings are on.
void print_warning(std::string_view message);

}  // namespace tarn::elab
