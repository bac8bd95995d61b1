// Scopes and declarative regions.
//
// A region is a decl_list (newest declaration first). While the parser is
// inside a region a scope_frame for it lies on the open-region stack; regions
// made visible by use clauses (and package STANDARD) lie on the
// use-visibility stack. Each frame keeps its own 1024-bucket hash index over
// its list, so one list may be pushed in several frames at once. A frame also
// knows whether its index still covers the whole list (every change since
// the push went through it); find_decl then answers from one bucket.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/memory.h"
#include "core/name_table.h"

namespace tarn {

constexpr int scope_bucket_count = 1024;
constexpr int no_expected_kind = id_anonymous;   // 126: no kind preferred

inline int scope_bucket(int name) { return name & (scope_bucket_count - 1); }

struct scope_frame {
    struct index_entry {
        decl_node* node;
        std::int32_t next;      // next entry of the bucket, -1 at the end
    };

    decl_list* list = nullptr;
    decl_node* owner = nullptr;
    scope_frame* outer = nullptr;
    std::int32_t heads[scope_bucket_count];     // first entry of each bucket
    std::vector<index_entry> entries;
    std::int32_t built = 0;                     // entries made by build()
    bool in_sync = false;                       // the index covers the list...
    const decl_cell* synced_first = nullptr;    // ...while its front is this cell

    // Builds the index over `list`: walking from its front, every node goes
    // to the front of its bucket (so a bucket lists them earliest first).
    void build(decl_list* region, decl_node* region_owner, scope_frame* next_outer);
    // Puts the node of a cell just put at the front of the list at the front
    // of its bucket.
    void index(const decl_cell* cell);
    std::int32_t head(int name) const { return heads[scope_bucket(name)]; }
    // True while the index holds exactly the nodes of the list.
    bool covers_list() const { return in_sync && list && list->first == synced_first; }
    // Entry order as list order: a larger rank lies nearer the list's front.
    std::int32_t rank(std::int32_t entry) const {
        return entry >= built ? entry : built - 1 - entry;
    }
};

// find_decl's index of a long list that no frame covers: per name, a chain
// of the list's nodes in list order. It follows cells put at the list's front
// and is rebuilt when the list changed otherwise.
struct list_index {
    struct entry {
        decl_node* node;
        std::int32_t next;      // the next node of the name in list order, -1 at the end
    };

    const decl_cell* synced_first = nullptr;
    bool valid = false;
    std::unordered_map<int, std::int32_t> heads;
    std::vector<entry> entries;
};

struct ScopeState {
    ScopeState() = default;
    ~ScopeState();
    ScopeState(const ScopeState&) = delete;
    ScopeState& operator=(const ScopeState&) = delete;

    scope_frame* open_top = nullptr;            // current region
    scope_frame* use_top = nullptr;
    int use_depth = 0;
    std::vector<int> saved_use_depths;          // save_use_scopes / restore_use_scopes
    int expected_kind = no_expected_kind;
    bool package_body = false;                  // package-body-local flag on declare
    std::vector<std::unique_ptr<scope_frame>> free_frames;
    std::unordered_map<const decl_list*, list_index> list_indexes;
    std::vector<decl_node*> index_scratch;

    scope_frame* take_frame();
    void give_back(scope_frame* frame);
};

ScopeState& scopes();

decl_list* new_decl_list();
// Appends B's cells after A's last cell (shared, not copied); returns A.
decl_list* append_decls(decl_list* a, decl_list* b);
// Enters a node into a list: through the innermost open frame that holds the
// list, else at the front of the list only.
void add_decl(decl_list* list, decl_node* node);

void push_scope(decl_list* list, decl_node* owner);
void push_use_scope(decl_list* list, decl_node* owner);   // none is ignored
void pop_scope();
void pop_use_scope();
// Drops every use frame and every open frame above the root.
void clear_scopes();
void save_use_scopes();
void restore_use_scopes();

decl_list* current_decls();
void top_scope(decl_list** list, decl_node** owner);
decl_node* scope_owner_of(const decl_node* node);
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
