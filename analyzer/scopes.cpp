/*
 * Keeps two stacks of scope frames, one for the open declarative regions and one for regions made
 * visible by use clauses, and creates declarations in the innermost open region. A frame lays a
 * hash index over a declaration list it does not own, so adding to an open list means updating
 * both, as add_decl and add_to_scope do. Popped frames of either stack return to one pool and are
 * rebuilt on the next push. New cells go to the front of a list, so a plain walk meets the newest
 * declaration first.
 */
#include "analyzer/scopes.h"

#include <algorithm>

#include "analyzer/analyzer_context.h"
#include "analyzer/diagnostics.h"
#include "core/files.h"

namespace tarn {

// ---------------------------------------------------------------- frames

void scope_frame::build(decl_list* region, decl_node* region_owner, scope_frame* next_outer) {
    // A frame from the pool still holds its last contents, so all of it is reset before indexing.
    // A null region leaves an empty frame.
    list = region;
    owner = region_owner;
    outer = next_outer;
    std::fill(std::begin(heads), std::end(heads), -1);
    entries.clear();
    if (!region) return;
    for (const decl_cell* cell = region->first; cell; cell = cell->next)
        if (cell->node) index(cell->node);
}

void scope_frame::index(decl_node* node) {
    // Chains link entries by position, with -1 as the end, and a new entry becomes its bucket's
    // head. For two nodes of one bucket, list order c2, c1 gives entries 0 and 1 with the head at
    // 1, so the chain reads c1, c2. A node d added later becomes entry 2 and the chain reads d,
    // c1, c2.
    std::int32_t& first = heads[scope_bucket(node->name)];
    entries.push_back({node, first});
    first = static_cast<std::int32_t>(entries.size() - 1);
}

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

scope_frame* ScopeState::take_frame() {
    if (free_frames.empty()) return new scope_frame;
    scope_frame* frame = free_frames.back().release();
    free_frames.pop_back();
    return frame;
}

void ScopeState::give_back(scope_frame* frame) { free_frames.emplace_back(frame); }

ScopeState& scopes() { return analyzer().scopes; }

// ---------------------------------------------------------------- lists

decl_list* new_decl_list() { return alloc_record<decl_list>(); }

decl_list* append_decls(decl_list* a, decl_list* b) {
    // The cells of b are spliced in, not copied, so both lists share them afterwards. The lists
    // must not share cells beforehand, or the chain would loop. No frame index is updated.
    if (!a || !b || !b->first) return a;
    decl_cell** tail = &a->first;
    while (*tail) tail = &(*tail)->next;
    *tail = b->first;
    return a;
}

namespace {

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

decl_node* make_node(int name, int kind) {
    decl_node* node = new_node();
    node->name = name;
    node->kind = kind;
    alloc_payload(node);
    return node;
}

}  // namespace

void add_decl(decl_list* list, decl_node* node) {
    // If the list is open, its frame must index the node too, or lookups through that frame would
    // miss it. Otherwise the cell alone is enough, since a later push indexes the whole list.
    for (scope_frame* frame = scopes().open_top; frame; frame = frame->outer) {
        if (frame->list == list) {
            prepend_cell(list, node);
            frame->index(node);
            return;
        }
    }
    prepend_cell(list, node);
}

// ---------------------------------------------------------------- stacks

void push_scope(decl_list* list, decl_node* owner) { push_frame(scopes().open_top, list, owner); }

void push_use_scope(decl_list* list, decl_node* owner) {
    // A null list pushes nothing and must not count: restore_use_scopes relies on use_depth being
    // the number of frames on the use stack.
    if (!list) return;
    ScopeState& s = scopes();
    push_frame(s.use_top, list, owner);
    ++s.use_depth;
}

void pop_scope() { pop_frame(scopes().open_top); }

void pop_use_scope() {
    ScopeState& s = scopes();
    if (!s.use_top) return;
    pop_frame(s.use_top);
    --s.use_depth;
}

void clear_scopes() {
    // All use frames go, while open frames are popped only down to the first one without an owner,
    // which has to exist.
    ScopeState& s = scopes();
    while (s.use_top) pop_use_scope();
    while (s.open_top && s.open_top->owner) pop_scope();
    if (!s.open_top) fatal("C0034 : Internal error: clear_scopes");
}

void save_use_scopes() {
    ScopeState& s = scopes();
    s.saved_use_depths.push_back(s.use_depth);
}

void restore_use_scopes() {
    ScopeState& s = scopes();
    if (s.saved_use_depths.empty()) return;
    // With a saved depth of 2 and a current depth of 5, three frames are popped. If the stack is
    // already at or below the saved depth, nothing is pushed back.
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

decl_node* scope_owner_of(const decl_node* node) {
    // Nodes are compared by identity, open regions before use regions, innermost first. Null means
    // that no frame holds the node or that the frame holding it has no owner.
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
        case kind_component:
            return p ? node->as<component_payload>()->component_scope : nullptr;
        case kind_subprogram: return p ? node->as<subprogram_payload>()->region : nullptr;
        case kind_architecture: return p ? node->as<architecture_payload>()->region : nullptr;
        case kind_entity: return p ? node->as<entity_payload>()->region : nullptr;
        case kind_block: return p ? node->as<block_payload>()->region : nullptr;
        case kind_generate: return p ? node->as<generate_payload>()->region : nullptr;
        case kind_package: return p ? node->as<package_payload>()->region : nullptr;
        case kind_loop: return p ? node->as<loop_payload>()->region : nullptr;
        case kind_process: return p ? node->as<process_payload>()->region : nullptr;
        case kind_library: return p ? node->as<region_payload>()->region : nullptr;
        default: fatal("C0034 : Internal error: ident_scope");
    }
}

decl_node* find_decl(const decl_list* list, int name) {
    if (!list) return nullptr;
    // The expected kind is a preference, not a filter. If the list holds a newer signal x and an
    // older type x, expecting a type gives the older node, while expecting a kind that neither has
    // falls back to the newer one.
    int wanted = scopes().expected_kind;
    decl_node* first = nullptr;
    for (const decl_cell* cell = list->first; cell; cell = cell->next) {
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
    if (!top || !top->list) fatal("C0034 : Internal error: add_to_scope");
    prepend_cell(top->list, node);
    top->index(node);
}

namespace {

// The last node named `name` in the frame's bucket.
decl_node* bucket_candidate(const scope_frame* frame, int name) {
    // The walk goes on to the end of the chain. If the frame was built with nodes of this name,
    // the result is the one nearest the list's front at that time; otherwise it is the first one
    // added since.
    decl_node* found = nullptr;
    for (std::int32_t i = frame->head(name); i >= 0; i = frame->entries[i].next)
        if (frame->entries[i].node->name == name) found = frame->entries[i].node;
    return found;
}

bool is_duplicate(int kind, const decl_node* earlier) {
    if (kind == kind_entity && earlier->kind == kind_library) return false;
    if ((kind == kind_secondary_unit || kind == kind_primary_unit) && earlier->kind != kind)
        return false;
    return true;
}

}  // namespace

decl_node* declare(int name, int kind) {
    ScopeState& s = scopes();
    if (name != id_anonymous && s.open_top) {
        const scope_frame* top = s.open_top;
        decl_node* earlier = bucket_candidate(top, name);
        // A region directly inside an entity's region, such as an architecture's, may not reuse
        // the entity's names, so the entity's frame is searched as well.
        if (!earlier && top->outer && top->outer->owner && top->outer->owner->kind == kind_entity)
            earlier = bucket_candidate(top->outer, name);
        if (earlier && is_duplicate(kind, earlier)) {
            print_error(format_message("C0039 : Duplicate definition of %s.", get_name(name)));
            // The caller still gets a node of the wanted kind to work with, but it enters no list,
            // so lookups keep finding the earlier declaration.
            return make_node(name, kind);
        }
    }
    decl_node* node = make_node(name, kind);
    add_to_scope(node);
    if (s.package_body) node->flags |= flag_body_local;
    return node;
}

decl_node* declare_new(int name, int kind) {
    decl_node* node = make_node(name, kind);
    add_to_scope(node);
    if (scopes().package_body) node->flags |= flag_body_local;
    return node;
}

void drop_body_decls(decl_list* list) {
    if (!list) return;
    // Walking by link lets the first cell be removed like any other. Only the list changes: a
    // frame built over it earlier keeps its entries for the removed nodes.
    decl_cell** link = &list->first;
    while (*link) {
        if ((*link)->node && ((*link)->node->flags & flag_body_local))
            *link = (*link)->next;
        else
            link = &(*link)->next;
    }
}

// ---------------------------------------------------------------- switches

int expected_kind() { return scopes().expected_kind; }
void set_expected_kind(int kind) { scopes().expected_kind = kind; }

PackageBodyScope::PackageBodyScope() : previous_(scopes().package_body) {
    scopes().package_body = true;
}

// Restoring the previous value, not false, keeps the flag set when scopes nest.
PackageBodyScope::~PackageBodyScope() { scopes().package_body = previous_; }

}  // namespace tarn
