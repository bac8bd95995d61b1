/*
 * Keeps two stacks of regions, the open ones and those made visible by use, and declares and finds
 * nodes in their lists. New nodes go to the front of a list, so the node nearest the front wins a
 * lookup. A frame indexes its list when pushed and follows cells added through it; find_decl reads
 * that index while it covers the list, and otherwise walks the list or uses a separate index.
 * Front insertions show up by comparing the first cell, but a change further back is invisible to
 * that test and must go through unsync_frames.
 */
#include "analyzer/semantics/scopes.h"

#include <algorithm>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/syntax/diagnostics.h"
#include "core/files.h"

namespace tarn {

// ---------------------------------------------------------------- frames

namespace {

// Must be a power of two: a bucket is picked with name & (size - 1), and the doubling here and in
// add() keeps that mask valid.
constexpr std::size_t fewest_buckets = 64;

// Buckets for a build of `entries` entries: at least two per entry.
std::size_t buckets_for(std::size_t entries) {
    // For 40 entries the count goes from 64 to 128, the first size that is at least 80.
    std::size_t count = fewest_buckets;
    while (count < 2 * entries) count *= 2;
    return count;
}

}  // namespace

// A null list gives an empty index that still has its buckets, so head() and add() work on it.
// Cells without a node get no entry.
void frame_index::build(const decl_list* list) {
    entries.clear();
    for (const decl_cell* cell = list ? list->first : nullptr; cell; cell = cell->next)
        if (cell->node) entries.push_back({cell->node, -1, cell->node->name});
    built = static_cast<std::int32_t>(entries.size());
    heads.assign(buckets_for(entries.size()), -1);
    bucket_mask = static_cast<std::int32_t>(heads.size() - 1);
    anonymous_head = -1;
    // Linking from entry 0 up leaves the rearmost node of the list first in each chain, the
    // reverse of list order; scope_frame::rank turns entry numbers back into list order.
    for (std::int32_t e = 0; e < built; ++e) link(e);
}

// Needs an earlier build(), since the doubling starts from the existing bucket count. `built`
// stays as it was, which is how rank() tells added entries from built ones.
void frame_index::add(decl_node* node) {
    entries.push_back({node, -1, node->name});
    auto e = static_cast<std::int32_t>(entries.size() - 1);
    // The 65th entry, for example, takes 64 buckets to 128; anonymous entries count too, though
    // they use no bucket.
    if (entries.size() > heads.size()) {
        // Relinking in entry order keeps every bucket's order.
        heads.assign(heads.size() * 2, -1);
        bucket_mask = static_cast<std::int32_t>(heads.size() - 1);
        anonymous_head = -1;
        for (std::int32_t i = 0; i < e; ++i) link(i);
    }
    link(e);
}

void frame_index::link(std::int32_t e) {
    int name = entries[e].name;
    std::int32_t& first = name == id_anonymous ? anonymous_head : heads[name & bucket_mask];
    entries[e].next = first;
    first = e;
}

// Frames are recycled, so every field is set anew; `index` in particular may still point at the
// shared index of an earlier use.
void scope_frame::build(decl_list* region, decl_node* region_owner, scope_frame* next_outer) {
    own.build(region);
    index = &own;
    shared.reset();
    list = region;
    owner = region_owner;
    outer = next_outer;
    in_sync = region != nullptr;
    synced_first = region ? region->first : nullptr;
}

// `own` keeps whatever an earlier use left in it and is not read while `index` points elsewhere.
// `shared` keeps the index alive for the frame even after it is dropped from shared_indexes. The
// region must not be null.
void scope_frame::share(decl_list* region, decl_node* region_owner, scope_frame* next_outer,
                        std::shared_ptr<const frame_index> built) {
    shared = std::move(built);
    index = shared.get();
    list = region;
    owner = region_owner;
    outer = next_outer;
    in_sync = true;
    synced_first = region->first;
}

// Only for frames set up by build(), because it changes `own` and not a shared index.
void scope_frame::index_cell(const decl_cell* cell) {
    own.add(cell->node);
    // Still the whole list only when the cell went in front of what we knew.
    if (in_sync && cell->next == synced_first)
        synced_first = cell;
    else
        in_sync = false;
}

// Frames on the stacks are held by raw pointers and must be deleted here; those in free_frames
// belong to their unique_ptr.
ScopeState::~ScopeState() {
    while (open_top) {
        scope_frame* frame = open_top;
        open_top = frame->outer;
        delete frame;
    }
    while (use_top) {
        scope_frame* frame = use_top;
        use_top = frame->outer;
        delete frame;
    }
}

// Ownership passes to the caller, and a recycled frame still has its old contents, so build() or
// share() must follow before it is read.
scope_frame* ScopeState::take_frame() {
    if (free_frames.empty()) return new scope_frame;
    scope_frame* frame = free_frames.back().release();
    free_frames.pop_back();
    return frame;
}

// Lets go of a shared index at once, so that an idle frame does not keep it alive; the vectors in
// `own` keep their storage for the next build.
void ScopeState::give_back(scope_frame* frame) {
    frame->shared.reset();
    free_frames.emplace_back(frame);
}

ScopeState& scopes() { return analyzer().scopes; }

// ---------------------------------------------------------------- lists

decl_list* new_decl_list() { return alloc_record<decl_list>(); }

namespace {

// A list changed behind the indexes' backs: they no longer cover it.
void unsync_frames(const decl_list* list) {
    ScopeState& s = scopes();
    for (scope_frame* stack : {s.open_top, s.use_top})
        for (scope_frame* frame = stack; frame; frame = frame->outer)
            if (frame->list == list) frame->in_sync = false;
    auto found = s.list_indexes.find(list);
    if (found != s.list_indexes.end()) found->second.valid = false;
    auto& shared = s.shared_indexes;
    shared.erase(std::remove_if(shared.begin(), shared.end(),
                                [list](const shared_frame_index& x) { return x.list == list; }),
                 shared.end());
    auto& visible = s.use_visible_lists;
    visible.erase(std::remove_if(visible.begin(), visible.end(),
                                 [list](const use_visible_list& x) {
                                     // A list can be the source of a kept result or the result
                                     // itself; a change to either makes the record stale.
                                     return x.region == list || x.list == list;
                                 }),
                  visible.end());
}

}  // namespace

// Links b's cells in without copying them, so both lists share them afterwards. Either list may be
// null or empty.
decl_list* append_decls(decl_list* a, decl_list* b) {
    if (!a || !b || !b->first) return a;
    decl_cell** tail = &a->first;
    while (*tail) tail = &(*tail)->next;
    *tail = b->first;
    // When a was not empty its first cell is unchanged, so the front test alone would still take
    // the old indexes as complete.
    unsync_frames(a);
    return a;
}

namespace {

// Touches no index: the caller passes the cell to index_cell, or leaves it to the changed front to
// show that an index is behind.
decl_cell* prepend_cell(decl_list* list, decl_node* node) {
    decl_cell* cell = alloc_record<decl_cell>();
    cell->node = node;
    cell->next = list->first;
    list->first = cell;
    return cell;
}

bool list_holds(const decl_list* list, const decl_node* node) {
    if (!list) return false;
    for (const decl_cell* cell = list->first; cell; cell = cell->next)
        if (cell->node == node) return true;
    return false;
}

// `top` is the head of either stack, taken by reference; build() reads it as the outer frame
// before it is replaced.
void push_frame(scope_frame*& top, decl_list* list, decl_node* owner) {
    scope_frame* frame = scopes().take_frame();
    frame->build(list, owner, top);
    top = frame;
}

void pop_frame(scope_frame*& top) {
    scope_frame* frame = top;
    if (!frame) return;
    top = frame->outer;
    scopes().give_back(frame);
}

}  // namespace

// Only the innermost open frame over the list is updated. Any other frame over it sees a new first
// cell and stops covering the list, so lookups do not trust its index.
void add_decl(decl_list* list, decl_node* node) {
    for (scope_frame* frame = scopes().open_top; frame; frame = frame->outer) {
        if (frame->list == list) {
            frame->index_cell(prepend_cell(list, node));
            return;
        }
    }
    prepend_cell(list, node);
}

// ---------------------------------------------------------------- stacks

void push_scope(decl_list* list, decl_node* owner) { push_frame(scopes().open_top, list, owner); }

namespace {

// Lists of at least this many nodes keep their use-stack index for the
// next push; the same packages are made visible again by every unit.
constexpr std::size_t shared_index_entries = 32;
constexpr std::size_t shared_index_count = 8;

// A use frame over `list`: with the index kept from an earlier push while
// the list is unchanged, else with a new one that is kept if long.
void push_use_frame(decl_list* list, decl_node* owner) {
    ScopeState& s = scopes();
    scope_frame* frame = s.take_frame();
    auto& shared = s.shared_indexes;
    auto kept = std::find_if(shared.begin(), shared.end(),
                             [list](const shared_frame_index& x) { return x.list == list; });
    // The front test catches added cells; for changes further back unsync_frames has already
    // erased the record.
    if (kept != shared.end() && kept->first == list->first) {
        frame->share(list, owner, s.use_top, kept->index);
        // Moves the record to the end as most recently used: A, B, C with a hit on B becomes A, C,
        // B. This comes after share(), since `kept` then refers to another record.
        std::rotate(kept, kept + 1, shared.end());
        s.use_top = frame;
        return;
    }
    if (kept != shared.end()) shared.erase(kept);
    frame->build(list, owner, s.use_top);
    s.use_top = frame;
    if (frame->own.entries.size() < shared_index_entries) return;
    // The front record is the one unused for longest.
    if (shared.size() == shared_index_count) shared.erase(shared.begin());
    // Stores a copy, because `own` is overwritten when the frame is recycled.
    shared.push_back({list, list->first, std::make_shared<const frame_index>(frame->own)});
}

}  // namespace

// A null list pushes nothing and leaves use_depth alone, so the depth stays equal to the number of
// use frames.
void push_use_scope(decl_list* list, decl_node* owner) {
    if (!list) return;
    push_use_frame(list, owner);
    ++scopes().use_depth;
}

void pop_scope() { pop_frame(scopes().open_top); }

void pop_use_scope() {
    ScopeState& s = scopes();
    if (!s.use_top) return;
    pop_frame(s.use_top);
    --s.use_depth;
}

// Empties the use stack, then pops open frames down to the first one without an owner, which
// init_root_scope pushes as the bottom frame. Running out of frames before finding one is fatal.
void clear_scopes() {
    ScopeState& s = scopes();
    while (s.use_top) pop_use_scope();
    while (s.open_top && s.open_top->owner) pop_scope();
    if (!s.open_top) fatal("C0034 : Internal error: clear_scopes");
}

// Records only the depth, not the frames; saves nest, and each restore takes the latest.
void save_use_scopes() {
    ScopeState& s = scopes();
    s.saved_use_depths.push_back(s.use_depth);
}

// Can only pop: saved at depth 3 with two more pushed since, it pops from 5 back to 3. Without a
// saved depth it does nothing.
void restore_use_scopes() {
    ScopeState& s = scopes();
    if (s.saved_use_depths.empty()) return;
    int depth = s.saved_use_depths.back();
    s.saved_use_depths.pop_back();
    while (s.use_depth > depth) pop_use_scope();
}

decl_list* current_decls() {
    scope_frame* top = scopes().open_top;
    return top ? top->list : nullptr;
}

void top_scope(decl_list** list, decl_node** owner) {
    scope_frame* top = scopes().open_top;
    if (list) *list = top ? top->list : nullptr;
    if (owner) *owner = top ? top->owner : nullptr;
}

// Searches outwards for a subprogram that has the name and also declares `suffix` in its own
// region, so of several nested ones with the same name the innermost that fits is taken.
decl_node* enclosing_subprogram(int name, int suffix) {
    for (scope_frame* frame = scopes().open_top; frame; frame = frame->outer) {
        decl_node* owner = frame->owner;
        if (owner && owner->kind == kind_subprogram && owner->name == name && owner->payload &&
            find_decl(ident_scope(owner), suffix))
            return owner;
    }
    return nullptr;
}

// Compares nodes by address, walking whole lists, open regions before use-visible ones. Null means
// either not found or found in a frame that has no owner, such as the root.
decl_node* scope_owner_of(const decl_node* node) {
    ScopeState& s = scopes();
    for (scope_frame* frame = s.open_top; frame; frame = frame->outer)
        if (list_holds(frame->list, node)) return frame->owner;
    for (scope_frame* frame = s.use_top; frame; frame = frame->outer)
        if (list_holds(frame->list, node)) return frame->owner;
    return nullptr;
}

// ---------------------------------------------------------------- regions

decl_list* ident_scope(const decl_node* node) {
    if (!node) return nullptr;
    const payload_record* p = node->payload;
    switch (node->kind) {
    case kind_component: return p ? node->as<component_payload>()->component_scope : nullptr;
    case kind_subprogram: return p ? node->as<subprogram_payload>()->region : nullptr;
    case kind_architecture: return p ? node->as<architecture_payload>()->region : nullptr;
    case kind_entity: return p ? node->as<entity_payload>()->region : nullptr;
    case kind_configuration: return p ? node->as<configuration_payload>()->region : nullptr;
    case kind_block: return p ? node->as<block_payload>()->region : nullptr;
    case kind_generate: return p ? node->as<generate_payload>()->region : nullptr;
    case kind_package: return p ? node->as<package_payload>()->region : nullptr;
    case kind_loop: return p ? node->as<loop_payload>()->region : nullptr;
    case kind_process: return p ? node->as<process_payload>()->region : nullptr;
    case kind_library: return p ? node->as<region_payload>()->region : nullptr;
    default: fatal("C0034 : Internal error: ident_scope");
    }
}

namespace {

// The innermost frame whose index covers the whole list.
const scope_frame* covering_frame(const decl_list* list) {
    ScopeState& s = scopes();
    for (const scope_frame* stack : {s.open_top, s.use_top})
        for (const scope_frame* frame = stack; frame; frame = frame->outer)
            if (frame->list == list && frame->covers_list()) return frame;
    return nullptr;
}

// Brings a list index up to date: cells put at the front since the last
// look are added; any other change rebuilds it.
void update_list_index(list_index& ix, const decl_list* list) {
    if (ix.valid && list->first == ix.synced_first) return;
    // A buffer shared between calls to spare allocations; its contents matter only within one
    // call.
    std::vector<decl_node*>& added = scopes().index_scratch;
    added.clear();
    const decl_cell* cell = list->first;
    if (ix.valid)
        for (; cell && cell != ix.synced_first; cell = cell->next)
            if (cell->node) added.push_back(cell->node);
    // Reaching the end without meeting the old front means the list was changed otherwise. If the
    // list was empty at the last look, both are null here and the added cells suffice.
    if (!ix.valid || cell != ix.synced_first) {
        ix.heads.clear();
        ix.entries.clear();
        added.clear();
        for (cell = list->first; cell; cell = cell->next)
            if (cell->node) added.push_back(cell->node);
    }
    // Oldest first, each in front of its name's chain.
    for (auto it = added.rbegin(); it != added.rend(); ++it) {
        // With C and B put before A, `added` holds C, B; B is linked first and then C, so the
        // chain reads C, B, A like the list.
        std::int32_t& head = ix.heads.try_emplace((*it)->name, -1).first->second;
        ix.entries.push_back({*it, head});
        head = static_cast<std::int32_t>(ix.entries.size() - 1);
    }
    ix.synced_first = list->first;
    ix.valid = true;
}

decl_node* find_in_list_index(const decl_list* list, int name, int wanted) {
    // The first lookup creates an entry that is not yet valid, which makes update_list_index build
    // it in full.
    list_index& ix = scopes().list_indexes[list];
    update_list_index(ix, list);
    auto head = ix.heads.find(name);
    if (head == ix.heads.end()) return nullptr;
    decl_node* first = nullptr;
    for (std::int32_t i = head->second; i >= 0; i = ix.entries[i].next) {
        decl_node* node = ix.entries[i].node;
        // The chain goes by the name at indexing time; a node renamed since is passed over.
        if (node->name != name) continue;
        if (wanted == no_expected_kind || node->kind == wanted) return node;
        if (!first) first = node;
    }
    return first;
}

// Lists up to this length are walked; longer ones get a list index.
constexpr int short_list_cells = 32;

// find_decl over one bucket of a covering frame, in list order by rank.
decl_node* find_in_frame(const scope_frame* frame, int name, int wanted) {
    // The chain is not in list order, so it is walked to the end. For a list A, B at build and C
    // added later, it runs C, B, A with ranks 2, 0, 1, while the list reads C, A, B.
    decl_node* first = nullptr;
    decl_node* of_kind = nullptr;
    std::int32_t first_rank = -1;
    std::int32_t kind_rank = -1;
    for (std::int32_t i = frame->head(name); i >= 0; i = frame->entry(i).next) {
        const scope_frame::index_entry& e = frame->entry(i);
        // Different names can share a bucket: with 64 buckets, 5 and 69 both fall in bucket 5.
        if (e.name != name) continue;
        decl_node* node = e.node;
        std::int32_t rank = frame->rank(i);
        if (rank > first_rank) {
            first = node;
            first_rank = rank;
        }
        if (wanted != no_expected_kind && node->kind == wanted && rank > kind_rank) {
            of_kind = node;
            kind_rank = rank;
        }
    }
    // The expected kind is a preference, not a filter: without a node of that kind, the frontmost
    // of the name is returned.
    return of_kind ? of_kind : first;
}

}  // namespace

decl_node* find_decl(const decl_list* list, int name) {
    if (!list) return nullptr;
    int wanted = scopes().expected_kind;
    if (const scope_frame* frame = covering_frame(list)) return find_in_frame(frame, name, wanted);
    decl_node* first = nullptr;
    int walked = 0;
    for (const decl_cell* cell = list->first; cell; cell = cell->next) {
        // The 33rd cell switches to the index, which starts again from the front, so a `first`
        // found so far is not lost.
        if (++walked > short_list_cells) return find_in_list_index(list, name, wanted);
        decl_node* node = cell->node;
        if (!node || node->name != name) continue;
        if (wanted == no_expected_kind) return node;
        if (node->kind == wanted) return node;
        if (!first) first = node;
    }
    return first;
}

// ---------------------------------------------------------------- declaring

void add_to_scope(decl_node* node) {
    scope_frame* top = scopes().open_top;
    // Something must be open, with a list, before any declaration is made.
    if (!top || !top->list) fatal("C0034 : Internal error: add_to_scope");
    top->index_cell(prepend_cell(top->list, node));
}

namespace {

// The last node named `name` in the frame's bucket.
decl_node* bucket_candidate(const scope_frame* frame, int name) {
    // Chains run from the highest entry down, so the last match is the lowest entry: in a region
    // that was empty when pushed, the earliest declaration of the name.
    decl_node* found = nullptr;
    for (std::int32_t i = frame->head(name); i >= 0; i = frame->entry(i).next)
        if (frame->entry(i).name == name) found = frame->entry(i).node;
    return found;
}

// An entity may take the name of a library, and a primary or secondary unit clashes only with an
// earlier node of its own kind. The exceptions depend on the kind of the new declaration.
bool is_duplicate(int kind, const decl_node* earlier) {
    if (kind == kind_entity && earlier->kind == kind_library) return false;
    if ((kind == kind_secondary_unit || kind == kind_primary_unit) && earlier->kind != kind)
        return false;
    return true;
}

}  // namespace

decl_node* declare(int name, int kind) {
    ScopeState& s = scopes();
    // Anonymous nodes may repeat freely and skip the check.
    if (name != id_anonymous && s.open_top) {
        const scope_frame* top = s.open_top;
        decl_node* earlier = bucket_candidate(top, name);
        // An architecture body's names clash with its entity's; a region
        // opened inside the entity (a subprogram's) has names of its own.
        if (!earlier && top->owner && top->owner->kind == kind_architecture && top->outer &&
            top->outer->owner && top->outer->owner->kind == kind_entity)
            earlier = bucket_candidate(top->outer, name);
        if (earlier && is_duplicate(kind, earlier)) {
            print_error(format_message("C0039 : Duplicate definition of %s.", get_name(name)));
            // The node is returned but put in no list, so the caller can go on filling it while
            // lookups still find the earlier one.
            return new_named_node(name, kind);
        }
    }
    decl_node* node = new_named_node(name, kind);
    add_to_scope(node);
    // The mark by which drop_body_decls later finds the nodes to remove.
    if (s.package_body) node->flags |= flag_body_local;
    return node;
}

// Like declare, but without the duplicate check, so a region can hold several nodes of one name.
decl_node* declare_new(int name, int kind) {
    decl_node* node = new_named_node(name, kind);
    add_to_scope(node);
    if (scopes().package_body) node->flags |= flag_body_local;
    return node;
}

void drop_body_decls(decl_list* list) {
    if (!list) return;
    bool dropped = false;
    // `link` is the pointer that leads to the current cell, so the first cell is removed like any
    // other.
    decl_cell** link = &list->first;
    while (*link) {
        if ((*link)->node && ((*link)->node->flags & flag_body_local)) {
            *link = (*link)->next;
            dropped = true;
        } else {
            link = &(*link)->next;
        }
    }
    // Indexes stay usable when nothing was removed.
    if (dropped) unsync_frames(list);
}

namespace {

// Use clauses of every unit name the same few packages.
constexpr std::size_t use_visible_count = 8;

}  // namespace

// With keep_region the body-local nodes are dropped from a copy of the list; otherwise they are
// removed from the region itself. `region` must not be null.
decl_list* use_visible_decls(decl_list* region, bool keep_region) {
    auto& made = scopes().use_visible_lists;
    for (const use_visible_list& m : made)
        if (m.region == region && m.copied == keep_region && m.first == region->first)
            return m.list;
    decl_list* list = region;
    if (keep_region) {
        list = new_decl_list();
        list->first = copy_list(region->first);
    }
    drop_body_decls(list);
    if (made.size() == use_visible_count) made.erase(made.begin());
    // Recorded only after the drop, which may change the region's first cell and erases records of
    // a list it changes.
    made.push_back({region, region->first, keep_region, list});
    return list;
}

// ---------------------------------------------------------------- switches

int expected_kind() { return scopes().expected_kind; }
// Stays in force for every find_decl until set again; no_expected_kind turns the preference off.
void set_expected_kind(int kind) { scopes().expected_kind = kind; }

PackageBodyScope::PackageBodyScope() : previous_(scopes().package_body) {
    scopes().package_body = true;
}

// Restores the earlier value instead of clearing the flag, so these scopes can nest.
PackageBodyScope::~PackageBodyScope() { scopes().package_body = previous_; }

}  // namespace tarn
