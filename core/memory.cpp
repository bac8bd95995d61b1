// Zero-filling allocation, the chunk pool, and declaration nodes.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/host.h"
#include "core/memory.h"

namespace tarn {

namespace {

constexpr std::size_t chunk_size = 4000;

// Kinds without an entry, such as kind_universal_type and kind_incomplete_type, keep the 0 from
// value initialisation, which the payload functions take as "no payload". A new kind with a
// payload needs its line here, or its nodes get a null payload.
constexpr std::array<std::size_t, node_kind_count> make_payload_sizes() {
    std::array<std::size_t, node_kind_count> s{};
    s[kind_enum_type] = sizeof(enum_type_payload);
    s[kind_enum_literal] = sizeof(value_record);
    s[kind_subtype] = sizeof(subtype_payload);
    s[kind_secondary_unit] = sizeof(unit_payload);
    s[kind_primary_unit] = sizeof(unit_payload);
    s[kind_physical_type] = sizeof(physical_type_payload);
    s[kind_record_type] = sizeof(record_type_payload);
    s[kind_access_type] = sizeof(access_type_payload);
    s[kind_file_type] = sizeof(file_type_payload);
    s[kind_constrained_array] = sizeof(array_type_payload);
    s[kind_variable] = sizeof(object_payload);
    s[kind_reserved] = sizeof(reserved_payload);
    s[kind_attribute] = sizeof(attribute_payload);
    s[kind_constant] = sizeof(value_record);
    s[kind_signal] = sizeof(signal_payload);
    s[kind_file_object] = sizeof(file_object_payload);
    s[kind_alias] = sizeof(alias_payload);
    s[kind_component] = sizeof(component_payload);
    s[kind_selected_name] = sizeof(selected_name_payload);
    s[kind_indexed_name] = sizeof(indexed_name_payload);
    s[kind_slice_name] = sizeof(slice_name_payload);
    s[kind_attribute_name] = sizeof(attribute_name_payload);
    s[kind_subprogram] = sizeof(subprogram_payload);
    s[kind_architecture] = sizeof(architecture_payload);
    s[kind_entity] = sizeof(entity_payload);
    s[kind_configuration] = sizeof(configuration_payload);
    s[kind_block] = sizeof(block_payload);
    s[kind_generate] = sizeof(generate_payload);
    s[kind_package] = sizeof(package_payload);
    s[kind_config_spec] = sizeof(config_spec_payload);
    s[kind_disconnect_spec] = sizeof(disconnect_payload);
    s[kind_association] = sizeof(association_payload);
    s[kind_aggregate] = sizeof(aggregate_payload);
    s[kind_call] = sizeof(call_payload);
    s[kind_allocated_object] = sizeof(object_payload);
    s[kind_unconstrained_array] = sizeof(array_type_payload);
    s[kind_generic_constant] = sizeof(value_record);
    s[kind_loop] = sizeof(loop_payload);
    s[kind_assertion_label] = sizeof(statement_label_payload);
    s[kind_assignment_label] = sizeof(statement_label_payload);
    s[kind_process] = sizeof(process_payload);
    s[kind_instance] = sizeof(instance_payload);
    s[kind_region_holder] = sizeof(region_payload);
    s[kind_library] = sizeof(region_payload);
    s[kind_record_element] = sizeof(object_payload);
    return s;
}

constexpr std::array<std::size_t, node_kind_count> payload_sizes = make_payload_sizes();

// Fresh memory from the chunk source. A sweep still going on may be
// clearing start bits of the block the chunk is cut from: it ends first.
pool_chunk fresh_chunk(CoreContext& c, std::size_t size) {
    finish_sweep();
    pool_chunk chunk = c.chunk_source.take(size);
    // Both counters grow by the size of the chunk received, not by the size requested.
    c.collector.fresh_bytes += chunk.size;
    c.collector.pool_bytes += chunk.size;
    return chunk;
}

}  // namespace

void* zalloc(std::size_t size) {
    if (size == 0) return nullptr;
    void* block = std::calloc(1, size);
    if (!block) out_of_memory();
    return block;
}

void out_of_memory() {
    std::fputs("Out of memory!\n", stdout);
    std::fflush(stdout);
    // The message is flushed before the host is called, so it is out whatever the host does.
    // Memory can run out before a core is installed or a host is set, hence both tests.
    if (CoreContext* c = installed_core(); c && c->host) c->host->out_of_memory();
    std::exit(1);
}

void zfree(void* block) { std::free(block); }

namespace {

// The next chunk to cut a record of `size` bytes from: memory the collector
// reclaimed first, then fresh memory.
void next_chunk(CoreContext& c, pool_chunk& chunk, std::size_t size) {
    // The old chunk is given up before its descriptor is overwritten; what was left at its end is
    // no longer cut from through this descriptor.
    leave_chunk(chunk);
    // One byte more than the record is requested because cut_record refuses a record that would
    // end exactly at the chunk's end.
    if (!take_reclaimed_chunk(size + 1, chunk)) chunk = fresh_chunk(c, chunk_size);
}

// Cuts a record by advancing `used` within the given chunk, and moves to another chunk when the
// rest is too small. The caller keeps size at or below chunk_size, since a fresh chunk is
// requested with just that many bytes.
void* cut_record(CoreContext& c, pool_chunk& chunk, std::size_t size) {
    if (!chunk.base) next_chunk(c, chunk, size);
    // Rounds up to the next granule, which must be a power of two for the mask to work. With a
    // granule of 8, a used count of 13 would give (13 + 7) & ~7 = 16.
    std::size_t start = (chunk.used + pool_granule - 1) & ~(pool_granule - 1);
    if (start + size >= chunk.size) {
        next_chunk(c, chunk, size);
        // The new chunk is cut from its beginning without a second size test, which is why a
        // record of exactly chunk_size bytes can still be placed in a fresh chunk.
        start = 0;
    }
    unsigned char* block = chunk.base + start;
    chunk.used = start + size;
    mark_record_start(chunk, block);
    // Chunks are zero-filled: fresh pages are, and so are the runs the
    // collector reclaims.
    pool_unpoison(block, size);
    return block;
}

}  // namespace

void* pool_alloc(std::size_t size) {
    CoreContext& c = core();
    // Exactly 4000 bytes still go through the shared chunk; 4001 take this path. The shared chunk
    // is left untouched, so later small records go on filling it.
    if (size > chunk_size) {
        // A large record gets fresh memory of its own, zero-filled.
        pool_chunk own = fresh_chunk(c, size);
        mark_record_start(own, own.base);
        return own.base;
    }
    return cut_record(c, c.pool, size);
}

void* mem_alloc(std::size_t size) { return core().pool_switch ? pool_alloc(size) : zalloc(size); }

decl_cell* new_decl_cell() {
    CoreContext& c = core();
    if (!c.pool_switch) return static_cast<decl_cell*>(zalloc(sizeof(decl_cell)));
    // cell_pool is separate from the general pool, so other records never come between the cells.
    // Its first chunk is taken here on demand, as init_pools prepares only the general pool.
    return static_cast<decl_cell*>(cut_record(c, c.cell_pool, sizeof(decl_cell)));
}

void init_pools() {
    CoreContext& c = core();
    // The test makes a repeated call harmless: a chunk already in use is kept.
    if (!c.pool.base) next_chunk(c, c.pool, 0);
}

std::size_t payload_size(int kind) {
    if (kind < 0 || kind >= node_kind_count) return 0;
    return payload_sizes[static_cast<std::size_t>(kind)];
}

// Returns the current value and then advances it. new_node draws from the same counter, so ids
// taken here and node ids do not collide.
int next_object_id() { return core().object_counter++; }

// The node takes its origin and unit from the core's current values, so these must be set before
// the call. Its kind stays 0 and its payload null until the caller fills them in.
decl_node* new_node() {
    CoreContext& c = core();
    auto* node = alloc_record<decl_node>();
    node->object_id = c.object_counter++;
    node->origin = c.current_origin;
    node->unit = c.current_unit;
    return node;
}

decl_node* new_named_node(int name, int kind) {
    decl_node* node = new_node();
    node->name = name;
    // The kind must be set before alloc_payload, which reads it from the node to find the size.
    node->kind = kind;
    alloc_payload(node);
    return node;
}

decl_node* new_anon_node(int kind) { return new_named_node(id_anonymous, kind); }

expr_node* new_expr() { return alloc_record<expr_node>(); }

// The operator needs no assignment: zero-filled memory already reads as op_leaf with no sign and
// no children.
expr_node* new_leaf(decl_node* operand) {
    expr_node* e = new_expr();
    e->operand = operand;
    return e;
}

expr_node* new_operation(int op, expr_node* left, expr_node* right) {
    expr_node* e = new_expr();
    e->op = op;
    e->left = left;
    e->right = right;
    return e;
}

// Rewrites the node in place, so every pointer to it now sees the leaf, and its object id stays.
// The old sign is dropped, so a negation has to be contained in the operand already.
expr_node* into_leaf(expr_node* node, decl_node* operand) {
    node->op = 0;
    node->sign = 0;
    node->left = nullptr;
    node->right = nullptr;
    node->operand = operand;
    return node;
}

range_record* new_integer_range(std::int32_t left, std::int32_t right, expr_node* direction,
                                decl_node* type) {
    // The real bounds, the bound expressions and next_range stay zero; a caller building a range
    // for several indexes links next_range itself. The direction node is stored as passed, not
    // copied.
    auto* r = alloc_record<range_record>();
    r->kind = range_integer;
    r->left_int = left;
    r->right_int = right;
    r->direction_expr = direction;
    r->range_type = type;
    return r;
}

void alloc_payload(decl_node* node) {
    std::size_t size = payload_size(node->kind);
    // For a kind without payload the pointer is left as it was, not cleared.
    if (size) node->payload = static_cast<payload_record*>(mem_alloc(size));
}

// Gives a node its own payload, for instance after the node was copied bytewise and shares one
// with its source. The copy is shallow: lists and nodes it points to stay shared, and the
// payload's object id is carried over. The old payload is not freed, and a null one is replaced by
// a zero-filled record.
void copy_payload(decl_node* node) {
    std::size_t size = payload_size(node->kind);
    if (!size) return;
    void* copy = mem_alloc(size);
    if (node->payload) std::memcpy(copy, node->payload, size);
    node->payload = static_cast<payload_record*>(copy);
}

void free_node_list(item_cell* first) {
    // Records cut from the chunk pool cannot be freed one by one.
    if (core().pool_switch) return;
    while (first) {
        // The link is read before the cell is released, and the payload before the node that
        // points to it. Each node may occur only once in the list, or it would be freed twice;
        // lists hanging from a payload are not released.
        item_cell* next = first->next;
        if (first->node) {
            zfree(first->node->payload);
            zfree(first->node);
        }
        zfree(first);
        first = next;
    }
}

decl_cell* copy_list(decl_cell* first) {
    decl_cell* head = nullptr;
    // `tail` points at the link to fill next, first `head` and then the last copy's `next`, so
    // order is kept without a special first case. An empty list gives null.
    decl_cell** tail = &head;
    for (decl_cell* cell = first; cell; cell = cell->next) {
        auto* copy = alloc_record<decl_cell>();
        copy->node = cell->node;
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

decl_cell* reverse_list(decl_cell* first) { return reverse_chain(first); }

// The length includes the terminator, so "abc" takes 4 bytes and an empty text still gets 1.
// `text` must not be null.
char* new_text(const char* text) {
    std::size_t n = std::strlen(text) + 1;
    return static_cast<char*>(std::memcpy(mem_alloc(n), text, n));
}

}  // namespace tarn
