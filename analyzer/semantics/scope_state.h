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

struct scope_frame {
    struct index_entry {
        decl_node* node;
        std::int32_t next;  // next entry of the bucket, -1 at the end
    };

    decl_list* list = nullptr;
    decl_node* owner = nullptr;
    scope_frame* outer = nullptr;
    // First entry of each bucket; the buckets grow with the entries, so
    // that a region of many units keeps its chains short.
    std::vector<std::int32_t> heads = std::vector<std::int32_t>(scope_bucket_count, -1);
    std::int32_t bucket_mask = scope_bucket_count - 1;
    std::vector<index_entry> entries;
    std::int32_t built = 0;                   // entries made by build()
    bool in_sync = false;                     // the index covers the list...
    const decl_cell* synced_first = nullptr;  // ...while its front is this cell

    // Builds the index over `list`: walking from its front, every node goes
    // to the front of its bucket (so a bucket lists them earliest first).
    void build(decl_list* region, decl_node* region_owner, scope_frame* next_outer);
    // Puts the node of a cell just put at the front of the list at the front
    // of its bucket.
    void index(const decl_cell* cell);
    // Puts entry `e` at the front of its bucket; doubles the buckets when
    // the entries outnumber them.
    void link(std::int32_t e);
    std::int32_t head(int name) const { return heads[name & bucket_mask]; }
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

    scope_frame* take_frame();
    void give_back(scope_frame* frame);
};

ScopeState& scopes();

}  // namespace tarn
