// The open-region and use-visibility stacks: their frames with the hash
// index over a region, and the indexes of long lists no frame covers.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/memory.h"
#include "core/name_table.h"

namespace tarn {

constexpr int scope_bucket_count = 1024;
constexpr int no_expected_kind = id_anonymous;  // 126: no kind preferred

inline int scope_bucket(int name) { return name & (scope_bucket_count - 1); }

// A hash index over the nodes of a region: per bucket a chain of entries,
// the highest entry first.
struct frame_index {
    struct entry {
        decl_node* node;
        std::int32_t next;  // next entry of the bucket, -1 at the end
        std::int32_t name;  // the node's, read without touching the node
    };

    // First entry of each bucket; the buckets grow with the entries, so
    // that chains stay short in a region of many units and a small region
    // costs few buckets.
    std::vector<std::int32_t> heads;
    std::int32_t bucket_mask = 0;
    // Anonymous nodes (one per unit in the root region) chain apart, so
    // that no name shares a bucket with them.
    std::int32_t anonymous_head = -1;
    std::vector<entry> entries;
    std::int32_t built = 0;  // entries made by build()

    // Indexes `list` from its front: entry 0 is the front node.
    void build(const decl_list* list);
    // A node put at the front of the list after the build; doubles the
    // buckets when the entries outnumber them.
    void add(decl_node* node);
    std::int32_t head(int name) const {
        return name == id_anonymous ? anonymous_head : heads[name & bucket_mask];
    }

private:
    // Puts entry `e` at the front of its bucket.
    void link(std::int32_t e);
};

struct scope_frame {
    using index_entry = frame_index::entry;

    scope_frame() = default;
    scope_frame(const scope_frame&) = delete;  // `index` may point into it
    scope_frame& operator=(const scope_frame&) = delete;

    decl_list* list = nullptr;
    decl_node* owner = nullptr;
    scope_frame* outer = nullptr;
    // The index lookups read: `own`, or on the use stack one kept for a
    // long list, which is never changed, so that frames of the same
    // unchanged list share it.
    const frame_index* index = &own;
    frame_index own;
    std::shared_ptr<const frame_index> shared;
    bool in_sync = false;                     // the index covers the list...
    const decl_cell* synced_first = nullptr;  // ...while its front is this cell

    // Takes `region`, indexing it in `own`.
    void build(decl_list* region, decl_node* region_owner, scope_frame* next_outer);
    // Takes `region` with an index built over it before.
    void share(decl_list* region, decl_node* region_owner, scope_frame* next_outer,
               std::shared_ptr<const frame_index> built);
    // Puts the node of a cell just put at the front of the list at the front
    // of its bucket.
    void index_cell(const decl_cell* cell);
    std::int32_t head(int name) const { return index->head(name); }
    const index_entry& entry(std::int32_t e) const { return index->entries[e]; }
    // True while the index holds exactly the nodes of the list.
    bool covers_list() const { return in_sync && list && list->first == synced_first; }
    // Entry order as list order: a larger rank lies nearer the list's front.
    std::int32_t rank(std::int32_t e) const {
        std::int32_t built = index->built;
        return e >= built ? e : built - 1 - e;
    }
};

// An index of a long list pushed on the use stack, kept for the next push
// of the list while the list's front is the same cell.
struct shared_frame_index {
    const decl_list* list = nullptr;
    const decl_cell* first = nullptr;
    std::shared_ptr<const frame_index> index;
};

// What use_visible_decls gave for a package region while its front was the
// same cell.
struct use_visible_list {
    const decl_list* region = nullptr;
    const decl_cell* first = nullptr;
    bool copied = false;
    decl_list* list = nullptr;
};

// find_decl's index of a long list that no frame covers: per name, a chain
// of the list's nodes in list order. It follows cells put at the list's front
// and is rebuilt when the list changed otherwise.
struct list_index {
    struct entry {
        decl_node* node;
        std::int32_t next;  // the next node of the name in list order, -1 at the end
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

    scope_frame* open_top = nullptr;  // current region
    scope_frame* use_top = nullptr;
    int use_depth = 0;
    std::vector<int> saved_use_depths;  // save_use_scopes / restore_use_scopes
    int expected_kind = no_expected_kind;
    bool package_body = false;  // package-body-local flag on declare
    std::vector<std::unique_ptr<scope_frame>> free_frames;
    std::unordered_map<const decl_list*, list_index> list_indexes;
    std::vector<decl_node*> index_scratch;
    std::vector<shared_frame_index> shared_indexes;  // most recently used last
    std::vector<use_visible_list> use_visible_lists;   // most recently made last

    scope_frame* take_frame();
    void give_back(scope_frame* frame);
};

ScopeState& scopes();

}  // namespace tarn
