// The object-file reader: name map, object-id table, unit table and
// declaration records.
#include "core/object_reader.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "core/binio.h"
#include "core/code_stream_reader.h"
#include "core/context.h"
#include "core/files.h"
#include "core/host.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/object_file.h"
#include "core/standard.h"
#include "core/static_eval.h"

namespace tarn {

// -1 ends a bucket's chain. Zero would not do, since 0 is the index of the first name entry.
ObjectReaderState::ObjectReaderState() { name_heads.fill(-1); }
ObjectReaderState::~ObjectReaderState() = default;

using namespace object_fields;

namespace {

ObjectReaderState& state() { return core().reader; }

// ---------------------------------------------------------------- object-id table

constexpr std::int32_t id_limit = ObjectReaderState::page_count * ObjectReaderState::page_size;

// The entry of an id (none for 0); ids outside the pages are invalid. A
// page is made only for an id being defined: an id of a page never made
// reads as free.
object_entry* entry_of(std::int32_t id, bool defining = false) {
    // Lookups in a page never made share this one entry. It is reset each time it is handed out,
    // so a caller may look at its state but must not store into it or keep the pointer.
    static object_entry free_entry{};
    if (id == 0) return nullptr;
    // Tested before the casts below, where a negative id would turn into a huge index.
    if (id < 0 || id >= id_limit) invalid_object();
    // The quotient picks the page and the remainder the slot: were page_size 256, id 600 would be
    // slot 88 of page 2. The reference matters, as a page made below has to land in the table
    // itself.
    auto& page = state().pages[static_cast<std::size_t>(id) / ObjectReaderState::page_size];
    if (!page) {
        if (!defining) {
            free_entry = object_entry{};
            return &free_entry;
        }
        page = std::make_unique<object_entry[]>(ObjectReaderState::page_size);
    }
    return &page[static_cast<std::size_t>(id) % ObjectReaderState::page_size];
}

// Each id is defined once. An announced entry is not free either, so read_symbol completes one in
// place instead of calling this again.
void define(std::int32_t id, void* record, std::uint8_t tag,
            std::uint8_t entry_state = entry_defined) {
    object_entry* e = entry_of(id, true);
    if (!e) fatal("C0034 : Internal error: read_object");
    if (e->state != entry_free) fatal("C0034 : Internal error: overwrite");
    *e = object_entry{record, tag, entry_state};
}

// A node field: none for 0 and for an id no record defines (the writer
// refers to name nodes it never stores); anything but a node is invalid.
decl_node* node_ref(std::int32_t id) {
    // An announced entry already carries the node tag, so its still empty node is returned. This
    // lets records point at a node whose symbol record comes later.
    object_entry* e = entry_of(id);
    if (!e || e->state == entry_free) return nullptr;
    if (e->tag != object_entry_node) invalid_object();
    return static_cast<decl_node*>(e->record);
}

// A record field: the record must have been defined before, with one of
// the given tags.
template <class T>
T* record_ref(std::int32_t id, std::initializer_list<int> tags) {
    // The stored tag is the only type check before the cast, so T must be the type that
    // read_record makes for every tag in the list. Id 0 gives none, but unlike in node_ref an
    // undefined id is invalid.
    object_entry* e = entry_of(id);
    if (!e) return nullptr;
    if (e->state == entry_free || e->tag == object_entry_node) invalid_object();
    for (int tag : tags)
        if (e->tag == tag) return static_cast<T*>(e->record);
    invalid_object();
}

item_cell* items_ref(std::int32_t id) {
    // Both tags are accepted because read_record builds an item_cell for either.
    return record_ref<item_cell>(id, {tag_item, tag_interface_item});
}
expr_node* expr_ref(std::int32_t id) { return record_ref<expr_node>(id, {tag_expression}); }
range_record* range_ref(std::int32_t id) { return record_ref<range_record>(id, {tag_range}); }
use_item* use_ref(std::int32_t id) { return record_ref<use_item>(id, {tag_use_item}); }
config_item* config_ref(std::int32_t id) { return record_ref<config_item>(id, {tag_config_item}); }

// A region field: a new header whose first cell is the cell read.
decl_list* region_ref(std::int32_t id) {
    // The header is made even for id 0, so a region field is never null, only empty. Two fields
    // with the same id get separate headers over the same cells.
    auto* list = alloc_record<decl_list>();
    list->first = record_ref<decl_cell>(id, {tag_decl_cell});
    return list;
}

std::int32_t map_origin(std::int32_t stored) {
    // With mapping off, a stored 0 means the origin now being loaded; any other value still goes
    // through the name map.
    if (!state().origin_mapping && stored == 0) return core().current_origin;
    return map_name(stored);
}

// ---------------------------------------------------------------- payload records

template <class P>
P* new_payload(int tag) {
    // The size comes from the tag and not from P, so the two must belong together.
    return static_cast<P*>(mem_alloc(payload_size(tag)));
}

void* read_value(int tag) {
    // Three fields common to all values come first, then data that depends on kind. A kind without
    // a case below has no further data, and the next record starts right after the type.
    auto* v = new_payload<value_record>(tag);
    v->kind = get_int();
    v->expr = expr_ref(get_int());
    v->type = node_ref(get_int());
    switch (v->kind) {
    case value_integer: v->integer = get_int(); break;
    case value_time:
        v->real = get_real();
        // Times are stored as reals only; the integer form is derived here and takes no field in
        // the file.
        v->integer = real_to_integer(v->real);
        break;
    case value_real: v->real = get_real(); break;
    case value_string: v->text = get_text(); break;
    case value_real_array:
    case value_time_array:
    case value_integer_array: read_value_elements(v); break;
    case value_record_kind:
    case value_composite_array:
        v->integer = get_int();
        // Each element is a 4-byte id. The count is checked before it sizes the allocation, so a
        // negative or absurd one never reaches zalloc.
        check_count(v->integer, 4);
        v->elements = static_cast<value_record**>(
            zalloc(sizeof(value_record*) * static_cast<std::size_t>(v->integer)));
        // An element must be a value record defined earlier, hence a composite cannot contain
        // itself. Id 0 leaves a null element.
        for (std::int32_t i = 0; i < v->integer; ++i)
            v->elements[i] = record_ref<value_record>(
                get_int(), {kind_enum_literal, kind_constant, kind_generic_constant});
        break;
    default: break;
    }
    return v;
}

void* read_range_record() {
    auto* r = alloc_record<range_record>();
    r->kind = get_int();
    r->range_type = node_ref(get_int());
    r->next_range = range_ref(get_int());
    r->direction_expr = expr_ref(get_int());
    switch (r->kind) {
    case range_integer:
        r->left_int = get_int();
        r->right_int = get_int();
        break;
    case range_physical:
        r->left_value = get_real();
        r->right_value = get_real();
        // Both forms are kept for physical ranges; the integers are computed from the reals, while
        // range_real fills the reals alone.
        r->left_int = real_to_integer(r->left_value);
        r->right_int = real_to_integer(r->right_value);
        break;
    case range_real:
        r->left_value = get_real();
        r->right_value = get_real();
        break;
    case range_expr:
        r->left_expr = expr_ref(get_int());
        r->right_expr = expr_ref(get_int());
        break;
    default: break;
    }
    return r;
}

void* read_config_spec() {
    auto* p = new_payload<config_spec_payload>(kind_config_spec);
    auto* binding = alloc_record<binding_record>();
    // The binding's four fields and the component come before the labels, which have no count and
    // end at a 0.
    binding->entity = node_ref(get_int());
    binding->architecture = node_ref(get_int());
    binding->generic_map = items_ref(get_int());
    binding->port_map = items_ref(get_int());
    p->binding = binding;
    p->component = node_ref(get_int());
    // Labels up to 0, each put in front: the chain ends up reversed.
    for (std::int32_t label = get_int(); label != 0; label = get_int()) {
        auto* cell = alloc_record<label_cell>();
        cell->name = map_name(label);
        // Labels 5, 8, 0 in the file give the chain 8, 5.
        cell->next = p->instances;
        p->instances = cell;
    }
    return p;
}

void* read_association() {
    auto* p = new_payload<association_payload>(kind_association);
    p->actual_kind = get_int();
    p->actual_name = node_ref(get_int());
    p->formal = record_ref<formal_record>(get_int(), {tag_formal});
    p->actual_type = node_ref(get_int());
    // The expression id is in the file only for actual_kind 2. Reading it for another kind would
    // swallow the next record's tag and shift everything after it.
    if (p->actual_kind == 2) p->actual_expr = expr_ref(get_int());
    return p;
}

// The payload or auxiliary record of `tag` with its fields, made but not
// yet defined under its id.
void* read_record(int tag) {
    // The order of the get calls is the file format: swapping two lines, or adding a field on this
    // side alone, misreads the rest of the file. Each get has its own statement, which keeps that
    // order fixed.
    switch (tag) {
    case kind_enum_type: {
        auto* p = new_payload<enum_type_payload>(tag);
        p->literals = items_ref(get_int());
        return p;
    }
    case kind_enum_literal:
    case kind_constant:
    case kind_generic_constant: return read_value(tag);
    case kind_subtype: {
        auto* p = new_payload<subtype_payload>(tag);
        p->base = node_ref(get_int());
        p->constraint = range_ref(get_int());
        p->resolution = node_ref(get_int());
        return p;
    }
    case kind_secondary_unit:
    case kind_primary_unit: {
        auto* p = new_payload<unit_payload>(tag);
        p->unit_value = get_real();
        p->unit_type = node_ref(get_int());
        return p;
    }
    case kind_physical_type: {
        auto* p = new_payload<physical_type_payload>(tag);
        p->physical_range = range_ref(get_int());
        p->base_unit = node_ref(get_int());
        return p;
    }
    case kind_record_type: {
        auto* p = new_payload<record_type_payload>(tag);
        p->elements = items_ref(get_int());
        return p;
    }
    case kind_access_type: {
        auto* p = new_payload<access_type_payload>(tag);
        p->designated = node_ref(get_int());
        return p;
    }
    case kind_file_type: {
        auto* p = new_payload<file_type_payload>(tag);
        p->file_of = node_ref(get_int());
        return p;
    }
    case kind_constrained_array:
    case kind_unconstrained_array: {
        auto* p = new_payload<array_type_payload>(tag);
        p->dimensions = get_int();
        p->element_type = node_ref(get_int());
        p->base_array = node_ref(get_int());
        p->indexes = items_ref(get_int());
        return p;
    }
    case kind_variable:
    case kind_allocated_object:
    case kind_record_element: {
        auto* p = new_payload<object_payload>(tag);
        p->object_type = node_ref(get_int());
        p->initial = expr_ref(get_int());
        return p;
    }
    case kind_attribute: {
        auto* p = new_payload<attribute_payload>(tag);
        p->entity_class = get_int();
        p->attribute_type = node_ref(get_int());
        p->attribute_value = expr_ref(get_int());
        p->entity_names = items_ref(get_int());
        return p;
    }
    case kind_signal: {
        auto* p = new_payload<signal_payload>(tag);
        p->signal_type = node_ref(get_int());
        p->default_value = expr_ref(get_int());
        return p;
    }
    case kind_file_object: {
        auto* p = new_payload<file_object_payload>(tag);
        p->file_type = node_ref(get_int());
        p->file_name_expr = expr_ref(get_int());
        return p;
    }
    case kind_alias: {
        auto* p = new_payload<alias_payload>(tag);
        p->alias_subtype = node_ref(get_int());
        p->aliased_name = node_ref(get_int());
        return p;
    }
    case kind_component: {
        auto* p = new_payload<component_payload>(tag);
        p->component_scope = region_ref(get_int());
        p->generics = items_ref(get_int());
        p->ports = items_ref(get_int());
        return p;
    }
    case kind_subprogram: {
        auto* p = new_payload<subprogram_payload>(tag);
        p->region = region_ref(get_int());
        p->parameters = items_ref(get_int());
        p->result_type = node_ref(get_int());
        // Taken over raw here. For a foreign subprogram it is a file name id, which read_symbol
        // maps once the node's flags are known.
        p->profile = get_int();
        p->level = get_int();
        return p;
    }
    case kind_architecture: {
        auto* p = new_payload<architecture_payload>(tag);
        p->region = region_ref(get_int());
        p->entity = node_ref(get_int());
        p->uses = use_ref(get_int());
        p->top_flag = get_int();
        return p;
    }
    case kind_entity: {
        auto* p = new_payload<entity_payload>(tag);
        p->region = region_ref(get_int());
        p->generics = items_ref(get_int());
        p->ports = items_ref(get_int());
        p->last_architecture = node_ref(get_int());
        p->uses = use_ref(get_int());
        return p;
    }
    case kind_configuration: {
        auto* p = new_payload<configuration_payload>(tag);
        p->block_config = config_ref(get_int());
        return p;
    }
    case kind_block: {
        auto* p = new_payload<block_payload>(tag);
        p->generics = items_ref(get_int());
        p->ports = items_ref(get_int());
        p->generic_map = items_ref(get_int());
        p->port_map = items_ref(get_int());
        p->region = region_ref(get_int());
        return p;
    }
    case kind_generate: {
        auto* p = new_payload<generate_payload>(tag);
        p->region = region_ref(get_int());
        return p;
    }
    case kind_loop: {
        auto* p = new_payload<loop_payload>(tag);
        p->region = region_ref(get_int());
        return p;
    }
    case kind_assertion_label:
    case kind_assignment_label: {
        auto* p = new_payload<statement_label_payload>(tag);
        p->region = region_ref(get_int());
        return p;
    }
    case kind_process: {
        auto* p = new_payload<process_payload>(tag);
        p->region = region_ref(get_int());
        return p;
    }
    case kind_region_holder:
    case kind_library: {
        auto* p = new_payload<region_payload>(tag);
        p->region = region_ref(get_int());
        return p;
    }
    case kind_package: {
        auto* p = new_payload<package_payload>(tag);
        p->region = region_ref(get_int());
        p->uses = use_ref(get_int());
        p->body_uses = use_ref(get_int());
        return p;
    }
    case kind_config_spec: return read_config_spec();
    case kind_association: return read_association();
    case kind_instance: {
        auto* p = new_payload<instance_payload>(tag);
        p->component = node_ref(get_int());
        p->config_spec = node_ref(get_int());
        p->source_line = get_int();
        return p;
    }
    case tag_decl_cell: {
        auto* cell = alloc_record<decl_cell>();
        cell->node = node_ref(get_int());
        // The next cell must already be defined, so a list is stored from its tail to its head,
        // and a loop in it cannot be expressed.
        cell->next = record_ref<decl_cell>(get_int(), {tag_decl_cell});
        return cell;
    }
    case tag_interface_item:
    case tag_item: {
        auto* cell = alloc_record<item_cell>();
        cell->value = get_int();
        cell->node = node_ref(get_int());
        // As with declaration cells, the rest of the list has to come earlier in the file.
        cell->next = items_ref(get_int());
        return cell;
    }
    case tag_range: return read_range_record();
    case tag_formal: {
        auto* f = alloc_record<formal_record>();
        f->name = map_name(get_int());
        return f;
    }
    case tag_use_item: {
        auto* u = alloc_record<use_item>();
        u->package = node_ref(get_int());
        u->next = use_ref(get_int());
        return u;
    }
    case tag_config_item: {
        auto* item = alloc_record<config_item>();
        item->node = node_ref(get_int());
        item->index_range = range_ref(get_int());
        // Nested and following items are both looked up as defined records, so the configuration
        // tree is stored leaves first.
        item->nested = config_ref(get_int());
        item->region = region_ref(get_int());
        item->next = config_ref(get_int());
        return item;
    }
    default: fatal("C0034 : Internal error in read_object");
    }
}

// Accepts 2 to 65 except the numbers listed, which have no record form. Tag 60 is among them
// because it ends the section and is consumed by the loop in load_object.
bool has_reader(int tag) {
    if (tag < 2 || tag > 65) return false;
    switch (tag) {
    case 14:
    case 21:
    case 22:
    case 23:
    case 24:
    case 33:
    case 35:
    case 36:
    case 52:
    case 58:
    case 59:
    case 60:
    case 61:
    case 62:
    case 63: return false;
    default: return true;
    }
}

// The payload of a node of `kind`: defined before, with the kind as tag.
payload_record* payload_ref(std::int32_t id, int kind) {
    // No payload is allowed at this point; ensure_payload then supplies a zero-filled one.
    if (id == 0) return nullptr;
    // A kind that has no payload must not name one.
    if (payload_size(kind) == 0) invalid_object();
    // Asking for the kind as tag keeps, say, a signal node from receiving a subtype's payload,
    // which as<> would then misread.
    return record_ref<payload_record>(id, {kind});
}

// A node of a kind with a payload gets one, zero-filled, when the file
// gives it none, so that every node of such a kind can be read alike.
void ensure_payload(decl_node* node) {
    if (!node->payload) alloc_payload(node);
}

// Completes a node that a back reference announced, or makes a new one. The fields are stored the
// same way in both cases.
void read_symbol(std::int32_t id) {
    ObjectReaderState& s = state();
    object_entry* e = entry_of(id);
    decl_node* node;
    // Other records may already point at the announced node, so it must be filled in place and not
    // replaced. It joined loaded_nodes when it was announced. The entry cannot be null, as
    // read_object has refused id 0.
    if (e->state == entry_announced) {
        node = static_cast<decl_node*>(e->record);
        e->state = entry_defined;
    } else {
        node = new_node();
        // An id that is already defined ends here with the overwrite error.
        define(id, node, object_entry_node);
        s.loaded_nodes.push_back(node);
    }
    std::int32_t name, kind, flags, payload, unit, origin;
    // All six fields are read before any is checked or mapped. Unit precedes origin here, whereas
    // the unit table stores origin first.
    name = get_int();
    kind = get_int();
    flags = get_int();
    payload = get_int();
    unit = get_int();
    origin = get_int();
    // Checked before use, because the kind selects the payload's size and its expected tag.
    if (kind < 0 || kind >= node_kind_count || !written_as_symbol(kind)) invalid_object();
    node->kind = kind;
    // The two flags the writer uses to track its progress are dropped, so they do not carry over
    // into this run.
    node->flags = static_cast<std::uint32_t>(flags) & ~(flag_written | flag_being_written);
    node->origin = map_origin(origin);
    node->unit = map_name(unit);
    node->name = map_name(name);
    node->payload = payload_ref(payload, kind);
    ensure_payload(node);
    // This has to follow ensure_payload: the payload must exist before its profile can be mapped.
    if (kind == kind_subprogram && (node->flags & subprogram_flag::foreign)) {
        auto* p = node->as<subprogram_payload>();
        p->profile = map_name(p->profile);
    }
}

// Binds the id to a declaration the host already has instead of making one. Such a node does not
// enter loaded_nodes, so check_type_chains treats it as outside the file.
void read_mark(std::int32_t id) {
    std::int32_t name = get_int();
    std::int32_t kind = get_int();
    CoreHost* host = core().host;
    decl_node* found;
    if (kind == kind_subprogram) {
        // Only a subprogram mark has this third field, which tells apart subprograms of the same
        // name.
        found = host->lookup_subprogram(name, get_int());
    } else {
        // A declaration of the stored kind is preferred; failing that, whatever the name denotes
        // is taken.
        found = host->lookup_ident_kind(name, kind);
        if (!found) found = host->lookup_ident(name);
        if (!found) fatal("C0034: Internal error: read_obect");
    }
    define(id, found, object_entry_node);
}

// ---------------------------------------------------------------- after the records

// Fills the references to declarations that were read after them; a name
// record or an id that nothing defines reads as none.
void complete_forward_refs() {
    // Works through the slots that resolve_node_into queued. It writes through saved addresses, so
    // a record holding such a slot must not be moved or freed before this has run.
    ObjectReaderState& s = state();
    for (const ObjectReaderState::forward_ref& ref : s.forward_refs) {
        object_entry* e = entry_of(ref.id);
        // Skipping leaves the null that resolve_node_into put into the slot.
        if (e->state == entry_free || e->state == entry_name) continue;
        if (e->tag != object_entry_node) invalid_object();
        *ref.slot = static_cast<decl_node*>(e->record);
    }
    s.forward_refs.clear();
}

// Subtypes lead to their base, arrays to their element type and (when
// constrained) to their base array; these chains are walked without bound
// elsewhere, so a loaded one that leads back to itself is invalid.
void check_type_chains() {
    // A depth-first walk with three marks: meeting an on_path node again means a cycle. If subtype
    // A has base B and B has base A, both are on_path when A turns up the second time, and the
    // file is rejected. The explicit stack keeps long chains off the call stack.
    ObjectReaderState& s = state();
    enum : std::uint8_t { unvisited, on_path, done };
    std::unordered_map<decl_node*, std::uint8_t> color;
    color.reserve(s.loaded_nodes.size() * 2);
    // Only nodes of this file are entered. A link to any other node is not found in the map, and
    // the walk stops there.
    for (decl_node* n : s.loaded_nodes) color.emplace(n, unvisited);

    auto successors = [](decl_node* n, decl_node* out[2]) -> int {
        int count = 0;
        // A node that was announced but never completed by a symbol record can still lack a
        // payload.
        if (!n->payload) return 0;
        if (n->kind == kind_subtype) {
            out[count++] = n->as<subtype_payload>()->base;
        } else if (n->kind == kind_constrained_array || n->kind == kind_unconstrained_array) {
            out[count++] = n->as<array_type_payload>()->element_type;
            if (n->kind == kind_constrained_array)
                out[count++] = n->as<array_type_payload>()->base_array;
        }
        return count;
    };

    struct frame {
        decl_node* node;
        decl_node* next[2];
        int count;
        int at;
    };
    std::vector<frame> stack;
    for (decl_node* start : s.loaded_nodes) {
        if (color[start] != unvisited) continue;
        color[start] = on_path;
        stack.push_back(frame{start, {}, 0, 0});
        stack.back().count = successors(start, stack.back().next);
        while (!stack.empty()) {
            frame& f = stack.back();
            if (f.at == f.count) {
                // Marked done only after all its links were followed. Two arrays sharing one
                // element type therefore meet a done node, not a false cycle.
                color[f.node] = done;
                stack.pop_back();
                continue;
            }
            // The position is advanced and the link copied out now, because the push_back below
            // may move the stack and leave f dangling.
            decl_node* next = f.next[f.at++];
            auto it = next ? color.find(next) : color.end();
            if (it == color.end() || it->second == done) continue;  // outside the file, or seen
            if (it->second == on_path) invalid_object();
            it->second = on_path;
            frame child{next, {}, 0, 0};
            child.count = successors(next, child.next);
            stack.push_back(child);
        }
    }
}

// Gives -1 for a stream that is no regular file or cannot be examined; check_count then skips its
// comparison with the file's length.
long file_size(std::FILE* file) {
    struct stat st;
    if (!file || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long>(st.st_size);
}

}  // namespace

// ---------------------------------------------------------------- shared helpers

std::int32_t object_fields::get_int() { return bget_int32(core().current_object); }

double object_fields::get_real() {
    double value;
    bscanf("%f\n", &value);
    return value;
}

char* object_fields::get_text() {
    std::string text;
    bscanf("%s\n", &text);
    // The copy outlives the local string; the extra byte holds the NUL.
    auto* copy = static_cast<char*>(zalloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// The caller must have set kind, which chooses between 4-byte integers and 8-byte reals. The
// integer field holds the element count for these kinds, not a value.
void read_value_elements(value_record* v) {
    v->integer = get_int();
    auto count = static_cast<std::size_t>(v->integer);
    if (v->kind == value_integer_array) {
        check_count(v->integer, 4);
        v->integers = static_cast<std::int32_t*>(zalloc(sizeof(std::int32_t) * count));
        for (std::int32_t i = 0; i < v->integer; ++i) v->integers[i] = get_int();
    } else {
        check_count(v->integer, 8);
        v->reals = static_cast<double*>(zalloc(sizeof(double) * count));
        for (std::int32_t i = 0; i < v->integer; ++i) v->reals[i] = get_real();
    }
}

// Callers depend on this not returning: record_ref, for one, ends with this call and has no return
// value after it.
void invalid_object() { fatal("C0179 : Invalid object file"); }

void check_count(std::int32_t count, int element_bytes) {
    // Refused first, since callers cast the count to size_t, where -1 would become enormous.
    if (count < 0) invalid_object();
    // A small count costs little even when the file ends early (a short
    // read follows); only a large one is held against the rest of the file.
    constexpr long long small = 4096;
    // 1024 elements of 4 bytes make 4096 and pass at once; 1025 make 4100 and are compared with
    // the bytes left. The product is formed in long long, so a large count cannot overflow it.
    if (static_cast<long long>(count) * element_bytes <= small) return;
    long end = state().file_end;
    // With the length unknown, only the sign has been checked.
    if (end < 0) return;
    long at = std::ftell(core().current_object);
    if (at < 0) return;
    if (static_cast<long long>(count) * element_bytes > static_cast<long long>(end - at))
        invalid_object();
}

// Stores into a slot instead of returning, so that a node defined later can still be filled in by
// complete_forward_refs. An announced node is not free and is stored right away.
void resolve_node_into(std::int32_t id, decl_node** slot) {
    object_entry* e = entry_of(id);
    if (!e) {
        *slot = nullptr;
        return;
    }
    if (e->state == entry_free) {
        // While declarations load, a later record may still define the id
        // (an expression naming an id never defined reads as none); in the
        // code section every record has been read.
        if (!state().loading) invalid_object();
        *slot = nullptr;
        // The address is kept, not the value: the slot must stay where it is until the declaration
        // records have been read.
        state().forward_refs.push_back({id, slot});
        return;
    }
    if (e->tag != object_entry_node) invalid_object();
    *slot = static_cast<decl_node*>(e->record);
}

// Unlike resolve_node_into, this queues nothing: an id undefined now gives none and stays so.
decl_node* resolve_node(std::int32_t id) { return node_ref(id); }

ReadDepth::ReadDepth() {
    // Bounds recursion on nested input. If the limit is hit here the destructor does not run, as
    // construction never finished; load_object sets the depth back to 0 for the next file.
    if (++state().depth > max_read_depth) invalid_object();
}

ReadDepth::~ReadDepth() { --state().depth; }

// The old setting is saved before it is cleared, so nested guards restore the outer one's state
// and not simply true.
OriginMappingOff::OriginMappingOff() : previous_(state().origin_mapping) {
    state().origin_mapping = false;
}

OriginMappingOff::~OriginMappingOff() { state().origin_mapping = previous_; }

// ---------------------------------------------------------------- operations

std::int32_t map_name(std::int32_t file_id) {
    // Turns a name id of the file into this run's id. The mask picks a bucket: with 256 buckets,
    // id 600 would go to 88. It works only while the bucket count is a power of two.
    const ObjectReaderState& s = state();
    if (file_id < 0) invalid_object();
    for (std::int32_t i = s.name_heads[static_cast<std::size_t>(
             file_id & (ObjectReaderState::name_bucket_count - 1))];
         i >= 0; i = s.names[static_cast<std::size_t>(i)].next)
        if (s.names[static_cast<std::size_t>(i)].file_id == file_id)
            return s.names[static_cast<std::size_t>(i)].run_id;
    // A fixed id missing from the file's table stands for itself. A higher id has no meaning
    // outside its file, so a missing one is fatal.
    if (file_id < first_runtime_id - 1) return file_id;
    fatal("C0034 : Internal error: map_name");
}

// Drops the lookup tables but not the nodes and records their entries point to, which the loaded
// declarations go on using.
void free_maps() {
    ObjectReaderState& s = state();
    s.names.clear();
    s.names.shrink_to_fit();
    // Must go together with clearing names, because the heads are indexes into that vector.
    s.name_heads.fill(-1);
    for (auto& page : s.pages) page.reset();
    s.forward_refs.clear();
    s.loaded_nodes.clear();
}

// The caller has already consumed the tag; the id follows it, then the fields.
void read_object(int tag) {
    check_user_abort();
    std::int32_t id = get_int();
    if (id == 0) fatal("C0034 : Internal error: read_object");
    if (!has_reader(tag)) fatal("C0034 : Internal error in read_object");
    entry_of(id);  // range check before anything is made
    switch (tag) {
    // Announces a node before its contents, which lets two declarations refer to each other
    // although records are read only once. A later symbol record with this id fills it.
    case tag_back_reference: {
        decl_node* node = new_node();
        define(id, node, object_entry_node, entry_announced);
        state().loaded_nodes.push_back(node);
        return;
    }
    case tag_symbol: return read_symbol(id);
    case tag_mark: return read_mark(id);
    case tag_expression: {
        expr_node* expr = nullptr;
        read_expr(&expr);
        // Entered after the expression is complete and under its own tag, so only expr_ref accepts
        // the id.
        return define(id, expr, tag_expression);
    }
    case tag_name: {
        decl_node* name = nullptr;
        read_name_no_forward(&name);
        // The node tag lets node_ref return a name, while the separate state makes
        // complete_forward_refs pass over it.
        return define(id, name, object_entry_node, entry_name);
    }
    default: {
        // Defined after its fields, so that no record refers to itself.
        void* record = read_record(tag);
        // The narrowing loses nothing, as has_reader lets no tag above 65 through.
        return define(id, record, static_cast<std::uint8_t>(tag));
    }
    }
}

void check_user_abort() {
    if (core().user_abort) fatal("User requested abort");
}

// The ids below 500 are fixed for the whole tool chain: such an entry keeps
// its id, and a text this run's table lacks is entered under it.
static std::int32_t run_id_of(std::int32_t file_id, const std::string& text) {
    // Other ids depend on the run that wrote the file, so the text decides: file id 812 may well
    // become another number here.
    if (file_id >= first_runtime_id - 1) return lookup_name(text);
    NameTable& names = core().names();
    // If the id is already taken, the table's own text stays and the one from the file is not
    // used.
    if (!names.has_id(file_id)) names.add_name(name_kind_name, text, file_id);
    return file_id;
}

// Reads the body from the name table up to the end of the declarations; the stream must stand at
// that table, where open_object leaves it. The order is binding: names before anything mapped,
// units before the records that refer to them, payload links and checks after the last record.
// Returns the list of units.
decl_list* load_object() {
    CoreContext& c = core();
    ObjectReaderState& s = state();
    CoreHost* host = c.host;
    decl_node* textio = c.standard.textio_package;
    // The scope stays pushed while records are read, which is when read_mark asks the host for
    // declarations, and is popped at the end. Without a textio package the region is null.
    host->push_scope(textio ? textio->as<package_payload>()->region : nullptr, textio);

    free_maps();
    // While this is set, resolve_node_into queues an undefined id instead of rejecting it.
    s.loading = true;
    s.depth = 0;
    s.file_end = file_size(c.current_object);

    // Name table.
    std::int32_t count = get_int();
    // An entry takes at least 5 bytes: a 4-byte id and the end of its text.
    check_count(count, 5);
    s.names.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t file_id = get_int();
        std::string text;
        bscanf("%s\n", &text);
        if (file_id < 0) invalid_object();
        auto* kept = static_cast<char*>(zalloc(text.size() + 1));
        std::memcpy(kept, text.c_str(), text.size() + 1);
        s.names.push_back({run_id_of(file_id, text), file_id, kept, -1});
    }
    // Links the entries into buckets before the unit table makes the first map_name call. Each
    // goes to the front, so if a file id occurs twice the later entry is found.
    for (std::size_t i = 0; i < s.names.size(); ++i) {
        auto& head = s.name_heads[static_cast<std::size_t>(
            s.names[i].file_id & (ObjectReaderState::name_bucket_count - 1))];
        s.names[i].next = head;
        head = static_cast<std::int32_t>(i);
    }

    // Unit table.
    std::int32_t units = get_int();
    // 28 bytes are the seven 4-byte fields read per unit below.
    check_count(units, 28);
    // A unit's payload record comes later, among the declarations, so its id is set aside here and
    // looked up after they are read.
    std::vector<std::pair<decl_node*, std::int32_t>> payloads;
    payloads.reserve(static_cast<std::size_t>(units));
    auto* list = alloc_record<decl_list>();
    for (std::int32_t i = 0; i < units; ++i) {
        decl_node* node = new_node();
        std::int32_t id = get_int();
        // Defined now so that the records can refer to units directly.
        define(id, node, object_entry_node);
        std::int32_t name = get_int();
        std::int32_t kind = get_int();
        std::int32_t flags = get_int();
        std::int32_t payload = get_int();
        std::int32_t origin = get_int();
        std::int32_t unit = get_int();
        // Only these four kinds may stand in the unit table.
        if (kind != kind_architecture && kind != kind_entity && kind != kind_configuration &&
            kind != kind_package)
            invalid_object();
        node->kind = kind;
        node->flags = static_cast<std::uint32_t>(flags) & ~flag_written;
        // With mapping off, the stored origin is ignored whatever its value, while map_origin
        // replaces only a 0.
        node->origin = s.origin_mapping ? map_name(origin) : c.current_origin;
        node->name = map_name(name);
        node->unit = map_name(unit);
        payloads.emplace_back(node, payload);
        s.loaded_nodes.push_back(node);
        auto* cell = alloc_record<decl_cell>();
        cell->node = node;
        cell->next = list->first;
        // Units go in at the front: A, B in the file gives the list B, A.
        list->first = cell;
    }

    // Declaration records.
    for (std::int32_t tag = get_int(); tag != tag_end_declarations; tag = get_int())
        read_object(tag);

    // Has to wait for the last record, when every id that will be defined has been.
    complete_forward_refs();
    for (auto& [node, id] : payloads) {
        object_entry* e = entry_of(id);
        // The tag must equal the unit's kind because the payload is cast by kind. A unit without a
        // payload is invalid, whereas read_symbol would fill in an empty one.
        if (!e || e->state == entry_free || e->tag != node->kind || !e->record) invalid_object();
        node->payload = static_cast<payload_record*>(e->record);
    }
    // Runs last, when the fields it follows have their final values.
    check_type_chains();

    // From here an undefined id is an error in resolve_node_into. The maps are kept, so the code
    // section can still resolve its ids.
    s.loading = false;
    host->pop_scope();
    return list;
}

}  // namespace tarn
