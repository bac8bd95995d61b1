// Scopes and declarative regions.
//
// A region is a decl_list (newest declaration first). While the parser is
// inside a region a scope_frame for it lies on the open-region stack; regions
// made visible by use clauses (and package STANDARD) lie on the
// use-visibility stack. Each frame has a hash index over its list, sized to
// it, so one list may be pushed in several frames at once; use frames of a
// long list that has not changed share the index built at an earlier push.
// A frame also knows whether its index still covers the whole list (every
// change since the push went through it); find_decl then answers from one
// bucket.
#pragma once

#include "analyzer/semantics/scope_state.h"

namespace tarn {

decl_list* new_decl_list();
// Appends B's cells after A's last cell (shared, not copied); returns A.
decl_list* append_decls(decl_list* a, decl_list* b);
// Enters a node into a list: through the innermost open frame that holds the
// list, else at the front of the list only.
void add_decl(decl_list* list, decl_node* node);

void push_scope(decl_list* list, decl_node* owner);
void push_use_scope(decl_list* list, decl_node* owner);  // none is ignored
void pop_scope();
void pop_use_scope();
// Drops every use frame and every open frame above the root.
void clear_scopes();
void save_use_scopes();
void restore_use_scopes();

decl_list* current_decls();
void top_scope(decl_list** list, decl_node** owner);
decl_node* scope_owner_of(const decl_node* node);
// The innermost subprogram named `name` whose body is being analysed and
// declares `suffix`: the prefix of an expanded name. None otherwise.
decl_node* enclosing_subprogram(int name, int suffix);
// The region of a named entity by its kind; fatal for a kind without one.
decl_list* ident_scope(const decl_node* node);
// The node of `list` named `name`, preferring the expected kind.
decl_node* find_decl(const decl_list* list, int name);

void add_to_scope(decl_node* node);
// A new declaration in the current region with the duplicate check (C0039).
decl_node* declare(int name, int kind);
// A new declaration entered without any check.
decl_node* declare_new(int name, int kind);
// Unlinks the package-body-local declarations from a list.
void drop_body_decls(decl_list* list);
// The declarations of a package region that a use clause makes visible:
// without those local to the package body, dropped from the region itself
// or, when `keep_region`, from a copy. While the region is unchanged, the
// same list as the last time.
decl_list* use_visible_decls(decl_list* region, bool keep_region);

int expected_kind();
void set_expected_kind(int kind);

// Prefers `kind` in the lookups made while it lives; back to none after.
class ExpectedKind {
public:
    explicit ExpectedKind(int kind) { set_expected_kind(kind); }
    ~ExpectedKind() { set_expected_kind(no_expected_kind); }
    ExpectedKind(const ExpectedKind&) = delete;
    ExpectedKind& operator=(const ExpectedKind&) = delete;
};

// The package-body switch for the lifetime of the guard.
class PackageBodyScope {
public:
    PackageBodyScope();
    ~PackageBodyScope();
    PackageBodyScope(const PackageBodyScope&) = delete;
    PackageBodyScope& operator=(const PackageBodyScope&) = delete;

private:
    bool previous_;
};

// save_use_scopes on construction, restore_use_scopes on destruction.
class UseScopeMark {
public:
    UseScopeMark() { save_use_scopes(); }
    ~UseScopeMark() { restore_use_scopes(); }
    UseScopeMark(const UseScopeMark&) = delete;
    UseScopeMark& operator=(const UseScopeMark&) = delete;
};

}  // namespace tarn
