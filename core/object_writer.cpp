// The object-file writer: unit table, MARK records, declaration records.
#include "core/object_writer.h"

#include <deque>
#include <vector>

#include "core/binio.h"
#include "core/code_stream.h"
#include "core/context.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/object_file.h"
#include "core/object_reader.h"

namespace tarn {

namespace {

// ---------------------------------------------------------------- fields

std::FILE* out() { return core().current_object; }

void put(std::int32_t value) { bput_int32(out(), value); }
void put_real(double value) { bprintf(out(), "%f\n", value); }
// A null pointer goes out as an empty text, so the record has this field either way.
void put_text(const char* text) { bprintf(out(), "%s\n", text ? text : ""); }

std::int32_t fresh_id() { return next_object_id(); }

bool is_written(const decl_node* node) { return node->flags & flag_written; }

// Asks for the records a writer is about to visit all at once: they lie far
// apart and long out of the cache, and visited one by one each would wait
// for the memory in turn. Null pointers are fine.
template <class... Records>
void fetch(const Records*... records) {
    (__builtin_prefetch(records), ...);
}

// A node field: the node is written first when it is not yet.
std::int32_t node_field(decl_node* node) {
    // A null node is stored as id 0. The id is read after dump_symbol because renumbering gives
    // the node a new one there. If dump_symbol stores nothing for the node's kind, the field takes
    // whatever id the node already carries.
    if (!node) return 0;
    if (!is_written(node)) dump_symbol(node);
    return node->object_id;
}

// A record field: the record is numbered and written first when it has no
// id yet.
template <class Record>
std::int32_t record_field(int tag, Record* record) {
    // The id is set before dump_object runs, so a record reached again through its own contents
    // already has an id and is not written twice. This holds for records that keep the id given
    // here; the lists that renumber their cells have field functions of their own.
    if (!record) return 0;
    if (record->object_id == 0) {
        record->object_id = fresh_id();
        dump_object(tag, record);
    }
    return record->object_id;
}

std::int32_t expr_field(expr_node* expr) { return record_field(tag_expression, expr); }
std::int32_t range_field(range_record* range) { return record_field(tag_range, range); }

// Item chains: the list writer renumbers every cell, so the field takes
// the first cell's final id.
std::int32_t items_field(item_cell* first) {
    // The id given here is provisional: it marks the chain as taken, and write_items then replaces
    // it. With ids handed out as 10, 11, 12 and a chain X, Y whose nodes are already written, X
    // first gets 10, Y is written as 11, X as 12, and the field returns 12.
    if (!first) return 0;
    if (first->object_id == 0) {
        first->object_id = fresh_id();
        write_items(first);
    }
    return first->object_id;
}

// Unlike items_field this can go through record_field, because write_interface_items keeps the
// first cell's id and numbers just the cells after it.
std::int32_t interface_field(item_cell* first) { return record_field(tag_interface_item, first); }

// Works like items_field: write_config_items renumbers the chain, so the id has to be read again
// after the call.
std::int32_t config_items_field(config_item* first) {
    if (!first) return 0;
    if (first->object_id == 0) {
        first->object_id = fresh_id();
        write_config_items(first);
    }
    return first->object_id;
}

// A region: the id of its first written cell, 0 for an empty list. Kinds
// whose region must exist get an empty header when they have none.
std::int32_t region_field(decl_list*& region, bool make_empty) {
    // The region is taken by reference so that the empty header made here stays in the caller's
    // payload.
    if (!region) {
        if (!make_empty) return 0;
        region = alloc_record<decl_list>();
    }
    // The header's own id marks the list as written. The field is the first cell's id, which
    // write_decl_list sets to 0 when neither that cell nor a later one was stored.
    if (region->object_id == 0) {
        region->object_id = fresh_id();
        write_decl_list(region);
    }
    return region->first ? region->first->object_id : 0;
}

// Starts a record whose remaining fields are not all integers or come from another writer. Nothing
// else may be written between the head and those fields, so records the fields refer to must be
// out before this call.
void put_record_head(int tag, std::int32_t id) {
    if (core().user_abort) [[unlikely]]
        check_user_abort();
    bput_int32s(out(), tag, id);
}

// A record of integer fields only, written in one go.
template <class... Fields>
void put_record(int tag, std::int32_t id, Fields... fields) {
    if (core().user_abort) [[unlikely]]
        check_user_abort();
    bput_int32s(out(), tag, id, static_cast<std::int32_t>(fields)...);
}

// The cells of a list, walked back to front by the list writers, which
// number the records last cell first. One stack per cell type serves all
// lists being written, nested ones above the outer ones, so that a list
// costs no allocation.
template <class Cell>
class CellStack {
public:
    // base_ is the height of the shared stack at construction and marks off this list's part of
    // it. It is initialised from cells_, so cells_ must stay declared before it.
    CellStack() : cells_(shared()), base_(cells_.size()) {}
    explicit CellStack(Cell* first) : CellStack() {
        for (Cell* cell = first; cell; cell = cell->next) cells_.push_back(cell);
    }
    // Cuts the stack back to where this list began, which also drops cells that were never taken.
    // Stacks of one cell type must therefore end in the reverse order of their creation, as scoped
    // locals do.
    ~CellStack() { cells_.resize(base_); }
    CellStack(const CellStack&) = delete;
    CellStack& operator=(const CellStack&) = delete;

    // May move the shared vector's storage, which is why the class works with indexes and keeps no
    // pointer or iterator into it.
    void push(Cell* cell) { cells_.push_back(cell); }
    // The last cell not yet taken, or nullptr. The nodes lie far apart and
    // long out of the cache: the node of the cell four places on, and the
    // payload of the one two places on, are fetched while this one is
    // written.
    Cell* pop() {
        std::size_t size = cells_.size();
        if (size == base_) return nullptr;
        // The size tests keep the look-ahead inside this list: with exactly five cells left, size
        // - 5 is base_, the list's first cell. The node fetched here is the one whose payload
        // pointer is read two calls later, when the same cell sits at size - 3.
        if (size - base_ > 4) __builtin_prefetch(cells_[size - 5]->node);
        if (size - base_ > 2)
            if (decl_node* node = cells_[size - 3]->node) __builtin_prefetch(node->payload);
        Cell* cell = cells_.back();
        cells_.pop_back();
        return cell;
    }

private:
    // One vector per cell type, shared by the lists being written at that moment. Its capacity
    // stays after a list is done, so later lists reuse it.
    static std::vector<Cell*>& shared() {
        static std::vector<Cell*> cells;
        return cells;
    }
    std::vector<Cell*>& cells_;
    std::size_t base_;
};

// ---------------------------------------------------------------- MARK

void write_mark(decl_node* node) {
    // A MARK holds just enough to identify a declaration: id, name and kind. Subprograms add one
    // integer, their profile, since overloads share name and kind; the field is written as 0
    // without a payload so that the record keeps its length.
    put_record(tag_mark, node->object_id, node->name, node->kind);
    if (node->kind == kind_subprogram)
        put(node->payload ? node->as<subprogram_payload>()->profile : 0);
}

// Marks a predefined or outside declaration as written and stores its MARK.
void mark_declaration(decl_node* node) {
    // Without renumbering the node keeps the id it already has. Once flag_written is set,
    // node_field gives out that id and writes no symbol record for the node.
    if (core().renumbering) node->object_id = fresh_id();
    node->flags |= flag_written;
    write_mark(node);
}

// ---------------------------------------------------------------- payload records

void write_literals_or_elements(int tag, std::int32_t id, item_cell* items) {
    // The chain is written before the head of the record that names it, since both go to the same
    // stream.
    std::int32_t first = items_field(items);
    put_record(tag, id, first);
}

void write_value(int tag, value_record* v) {
    fetch(v->expr, v->type);
    // Expression, type and element records must be complete before this record starts. For
    // composites the first loop numbers and writes the elements, so that the second loop below can
    // store their ids; a null element is stored as 0.
    std::int32_t expr = expr_field(v->expr);
    std::int32_t type = node_field(v->type);
    bool composite = v->kind == value_record_kind || v->kind == value_composite_array;
    if (composite && v->elements)
        for (std::int32_t i = 0; i < v->integer; ++i) record_field(tag_constant, v->elements[i]);
    put_record(tag, v->object_id, v->kind, expr, type);
    switch (v->kind) {
    case value_integer: put(v->integer); break;
    case value_time:
    case value_real: put_real(v->real); break;
    case value_string: put_text(v->text); break;
    // For the array kinds v->integer is the element count. When the element pointer is null, that
    // many zeros are written, so the count still matches what follows it.
    case value_real_array:
    case value_time_array:
        put(v->integer);
        for (std::int32_t i = 0; i < v->integer; ++i) put_real(v->reals ? v->reals[i] : 0.0);
        break;
    case value_integer_array:
        put(v->integer);
        for (std::int32_t i = 0; i < v->integer; ++i) put(v->integers ? v->integers[i] : 0);
        break;
    case value_record_kind:
    case value_composite_array:
        put(v->integer);
        for (std::int32_t i = 0; i < v->integer; ++i)
            put(v->elements && v->elements[i] ? v->elements[i]->object_id : 0);
        break;
    default: break;
    }
}

// The pattern of the writers below: fields that may write other records are computed into locals
// first, then the record goes out in one piece. The locals also fix the order of the nested
// records and their ids, which C++ would leave open if the calls were arguments of put_record.
void write_subtype(subtype_payload* p) {
    fetch(p->base, p->constraint, p->resolution);
    std::int32_t base = node_field(p->base);
    std::int32_t constraint = range_field(p->constraint);
    std::int32_t resolution = node_field(p->resolution);
    put_record(tag_subtype, p->object_id, base, constraint, resolution);
}

// The real value sits between integer fields, so the record is put together by hand after the head
// instead of with put_record.
void write_unit(int tag, unit_payload* p) {
    std::int32_t type = node_field(p->unit_type);
    put_record_head(tag, p->object_id);
    put_real(p->unit_value);
    put(type);
}

void write_physical_type(physical_type_payload* p) {
    std::int32_t constraint = range_field(p->physical_range);
    std::int32_t primary = node_field(p->base_unit);
    put_record(tag_physical_type, p->object_id, constraint, primary);
}

void write_access_type(access_type_payload* p) {
    std::int32_t designated = node_field(p->designated);
    put_record(tag_access_type, p->object_id, designated);
}

void write_file_type(file_type_payload* p) {
    std::int32_t element = node_field(p->file_of);
    put_record(tag_file_type, p->object_id, element);
}

void write_array_type(int tag, array_type_payload* p) {
    fetch(p->element_type, p->base_array, p->indexes);
    std::int32_t element = node_field(p->element_type);
    std::int32_t base = node_field(p->base_array);
    std::int32_t indexes = items_field(p->indexes);
    put_record(tag, p->object_id, p->dimensions, element, base, indexes);
}

// Kinds 13 (variable-like and interface objects), 37 and 56.
void write_object(int tag, object_payload* p) {
    fetch(p->initial, p->object_type);
    std::int32_t initial = expr_field(p->initial);
    std::int32_t type = node_field(p->object_type);
    put_record(tag, p->object_id, type, initial);
}

void write_attribute(attribute_payload* p) {
    std::int32_t type = node_field(p->attribute_type);
    std::int32_t value = expr_field(p->attribute_value);
    std::int32_t names = items_field(p->entity_names);
    put_record(tag_attribute, p->object_id, p->entity_class, type, value, names);
}

void write_signal(signal_payload* p) {
    fetch(p->signal_type, p->default_value);
    std::int32_t type = node_field(p->signal_type);
    std::int32_t initial = expr_field(p->default_value);
    put_record(tag_signal, p->object_id, type, initial);
}

void write_file_object(file_object_payload* p) {
    std::int32_t type = node_field(p->file_type);
    // Outside VHDL-93 mode a file object without a file name expression is an internal error; in
    // that mode it is stored with expression id 0.
    if (!p->file_name_expr && !core().vhdl93_mode) fatal("C0034 : Internal error: dump_object");
    std::int32_t open = expr_field(p->file_name_expr);
    put_record(tag_file_object, p->object_id, type, open);
}

void write_name_record(decl_node* name);

void write_alias(alias_payload* p) {
    std::int32_t subtype = node_field(p->alias_subtype);
    decl_node* aliased = p->aliased_name;
    // The aliased name may be a name node, which is stored as a name record and not through
    // node_field. If it turns out to be a plain declaration, write_name_record stores it as a
    // symbol and may give it another id, so the id is read after the call.
    if (aliased && !is_written(aliased)) {
        if (core().renumbering) aliased->object_id = fresh_id();
        write_name_record(aliased);
    }
    put_record(tag_alias, p->object_id, subtype, aliased ? aliased->object_id : 0);
}

void write_component(component_payload* p) {
    std::int32_t region = region_field(p->component_scope, true);
    std::int32_t generics = interface_field(p->generics);
    std::int32_t ports = interface_field(p->ports);
    put_record(tag_component, p->object_id, region, generics, ports);
}

void write_subprogram(subprogram_payload* p) {
    std::int32_t region = region_field(p->region, true);
    std::int32_t parameters = interface_field(p->parameters);
    std::int32_t result = node_field(p->result_type);
    put_record(tag_subprogram, p->object_id, region, parameters, result, p->profile, p->level);
}

std::int32_t use_field(use_item* use) { return record_field(tag_use_item, use); }

void write_architecture(architecture_payload* p) {
    // With header_only set the declarations are left out and the region is stored as 0, while the
    // entity and the use clauses are still written.
    std::int32_t region = core().header_only ? 0 : region_field(p->region, false);
    std::int32_t entity = node_field(p->entity);
    std::int32_t uses = use_field(p->uses);
    put_record(tag_architecture, p->object_id, region, entity, uses, p->top_flag);
}

void write_entity(entity_payload* p) {
    std::int32_t region = core().header_only ? 0 : region_field(p->region, false);
    std::int32_t generics = interface_field(p->generics);
    std::int32_t ports = interface_field(p->ports);
    // Entity and architecture can name each other. The loop ends because a unit already in the
    // unit table counts as written, and one still on the current path gets a back-reference from
    // dump_symbol.
    std::int32_t last = node_field(p->last_architecture);
    std::int32_t uses = use_field(p->uses);
    put_record(tag_entity, p->object_id, region, generics, ports, last, uses);
}

void write_configuration(configuration_payload* p) {
    std::int32_t block = config_items_field(p->block_config);
    put_record(tag_configuration, p->object_id, block);
}

void write_block(block_payload* p) {
    std::int32_t generics = interface_field(p->generics);
    std::int32_t ports = interface_field(p->ports);
    std::int32_t generic_map = items_field(p->generic_map);
    std::int32_t port_map = items_field(p->port_map);
    std::int32_t region = region_field(p->region, true);
    put_record(tag_block, p->object_id, generics, ports, generic_map, port_map, region);
}

// Kinds 30, 40, 41, 42, 43, 53 and 54: a region and nothing else.
void write_region_holder(int tag, std::int32_t id, decl_list*& region) {
    // The region is passed by reference into the payload because region_field creates an empty one
    // there when it is missing.
    std::int32_t first = region_field(region, true);
    put_record(tag, id, first);
}

void write_package(package_payload* p) {
    std::int32_t region = region_field(p->region, false);
    std::int32_t uses = use_field(p->uses);
    std::int32_t body_uses = use_field(p->body_uses);
    put_record(tag_package, p->object_id, region, uses, body_uses);
}

void write_config_spec(config_spec_payload* p) {
    CoreContext& c = core();
    std::int32_t entity = 0, architecture = 0, generic_map = 0, port_map = 0;
    if (binding_record* b = p->binding) {
        // The bound units are written as headers only, unless the entity is
        // one the writer may store whole.
        if (b->entity && !(b->entity->flags & entity_flag::written_whole)) c.header_only = true;
        entity = node_field(b->entity);
        architecture = node_field(b->architecture);
        // Header-only mode must end before the maps are written: they can reach other units, whose
        // regions would otherwise be stored as 0.
        c.header_only = false;
        generic_map = items_field(b->generic_map);
        port_map = items_field(b->port_map);
    }
    std::int32_t component = node_field(p->component);
    put_record(tag_config_spec, p->object_id, entity, architecture, generic_map, port_map,
               component);
    // The instance labels follow the record as bare name ids without a count; the 0 after them
    // marks the end.
    for (label_cell* label = p->instances; label; label = label->next) put(label->name);
    put(0);
}

void write_association(association_payload* p) {
    fetch(p->actual_name, p->formal, p->actual_type, p->actual_expr);
    std::int32_t name = node_field(p->actual_name);
    std::int32_t formal = record_field(tag_formal, p->formal);
    std::int32_t type = node_field(p->actual_type);
    // The expression id exists for actual kind 2 alone and follows the fixed fields as one more
    // integer. The kind is the first field after the record's id, so it is known before that
    // point.
    std::int32_t expr = p->actual_kind == 2 ? expr_field(p->actual_expr) : 0;
    put_record(tag_association, p->object_id, p->actual_kind, name, formal, type);
    if (p->actual_kind == 2) put(expr);
}

void write_instance(instance_payload* p) {
    fetch(p->component, p->config_spec);
    std::int32_t component = node_field(p->component);
    std::int32_t spec = node_field(p->config_spec);
    put_record(tag_instance, p->object_id, component, spec, p->source_line);
}

// An interface list: the nodes and ids front to back, the records back to
// front, so that each record names the cell that follows it.
void write_interface_items(item_cell* first) {
    // The caller has already numbered the first cell. The walk stops at a cell that has an id, so
    // a tail that was numbered before is not written again, but the last record still links to it.
    // With A numbered 5 and new ids 6 and 7 for B and C, and their nodes already written, the
    // records go out as C (7, next 0), B (6, next 7), A (5, next 6).
    CellStack<item_cell> cells;
    for (item_cell* cell = first;;) {
        cells.push(cell);
        node_field(cell->node);
        item_cell* next = cell->next;
        if (!next || next->object_id != 0) break;
        next->object_id = fresh_id();
        cell = next;
    }
    while (item_cell* cell = cells.pop()) {
        put_record(tag_interface_item, cell->object_id, cell->value,
                   cell->node ? cell->node->object_id : 0, cell->next ? cell->next->object_id : 0);
    }
}

void write_range(range_record* r) {
    // The kind is checked before anything is written, so an unknown one ends the run without
    // leaving a partial range record.
    switch (r->kind) {
    case range_integer:
    case range_physical:
    case range_real:
    case range_expr: break;
    default: fatal("C0034 : Internal error: write_scope.range");
    }
    fetch(r->range_type, r->next_range, r->direction_expr, r->left_expr, r->right_expr);
    std::int32_t type = node_field(r->range_type);
    // The following ranges of the chain are written first, by recursion, because this record
    // stores the id of its successor.
    std::int32_t next = range_field(r->next_range);
    std::int32_t direction = expr_field(r->direction_expr);
    std::int32_t left = 0, right = 0;
    // The bounds are expression records here and must be out before the head. For the other kinds
    // the bounds are plain numbers written after the head: integers for range_integer, reals for
    // range_physical and range_real.
    if (r->kind == range_expr) {
        left = expr_field(r->left_expr);
        right = expr_field(r->right_expr);
    }
    put_record(tag_range, r->object_id, r->kind, type, next, direction);
    switch (r->kind) {
    case range_integer:
        put(r->left_int);
        put(r->right_int);
        break;
    case range_physical:
    case range_real:
        put_real(r->left_value);
        put_real(r->right_value);
        break;
    default:
        put(left);
        put(right);
        break;
    }
}

void write_formal(formal_record* f) { put_record(tag_formal, f->object_id, f->name); }

void write_expression(expr_node* e) {
    // Declarations the expression names are written first. Otherwise dump_expr could refer to a
    // symbol not yet in the file, and writing it at that point would put a record in the middle of
    // this one.
    dump_expr_refs(e);
    put_record_head(tag_expression, e->object_id);
    // dump_expr writes to the code stream; the switch sends its output to the object file until
    // the end of this function.
    CodeStreamSwitch to_object(out());
    dump_expr(e);
}

void write_name_record(decl_node* name) {
    // As for expressions, whatever the name refers to is written ahead of the record. When the
    // node is itself a declaration, this call stores it as a symbol.
    dump_name_refs(name);
    if (is_written(name)) return;  // the name was a declaration, now written
    put_record_head(tag_name, name->object_id);
    CodeStreamSwitch to_object(out());
    dump_name(name);
}

// The region of a library or package node named in a use clause.
decl_list* own_region(decl_node* node) {
    // Libraries and packages keep their region in different payload types, so the cast depends on
    // the kind. Other kinds, and nodes without a payload, give nullptr.
    if (!node || !node->payload) return nullptr;
    if (node->kind == kind_package) return node->as<package_payload>()->region;
    if (node->kind == kind_library) return node->as<region_payload>()->region;
    return nullptr;
}

void write_use_item(use_item* u) {
    // The library or package is stored with an empty region: a use clause
    // needs the unit, not its declarations.
    decl_node* package = u->package;
    std::int32_t package_id = 0;
    if (package) {
        decl_list* region = own_region(package);
        decl_cell* saved = region ? region->first : nullptr;
        // The list is emptied just while the node is written, and its first cell is put back
        // afterwards because the declarations are still needed in memory. If the package was
        // written before, node_field merely returns its id and the swap changes nothing.
        if (region) region->first = nullptr;
        package_id = node_field(package);
        if (region) region->first = saved;
    }
    std::int32_t next = use_field(u->next);
    put_record(tag_use_item, u->object_id, package_id, next);
}

// Walks the nodes of a name chain's prefixes to the innermost one.
decl_node* innermost_prefix(decl_node* name) {
    // For a.b.c this returns the node of a. A selected name without a payload ends the walk and is
    // returned itself.
    while (name && name->kind == kind_selected_name && name->payload)
        name = name->as<selected_name_payload>()->prefix;
    return name;
}

void range_refs(range_record* r) {
    // Writes what a range inside a name refers to, but no range record: the range itself is part
    // of the name's own record.
    if (!r) return;
    node_field(r->range_type);
    dump_expr_refs(r->direction_expr);
    if (r->kind == range_expr) {
        dump_expr_refs(r->left_expr);
        dump_expr_refs(r->right_expr);
    }
}

}  // namespace

// ---------------------------------------------------------------- operations

void dump_object(int kind, void* record) {
    // Payload kinds and record tags share this one switch, so their values must not overlap; the
    // compiler rejects a duplicate case. The writers read the id out of the record, so the caller
    // must have numbered it first. An unknown kind is fatal.
    switch (kind) {
    case kind_enum_type:
        return write_literals_or_elements(tag_enum_type,
                                          static_cast<enum_type_payload*>(record)->object_id,
                                          static_cast<enum_type_payload*>(record)->literals);
    case kind_record_type:
        return write_literals_or_elements(tag_record_type,
                                          static_cast<record_type_payload*>(record)->object_id,
                                          static_cast<record_type_payload*>(record)->elements);
    case kind_enum_literal:
    case kind_constant:
    case kind_generic_constant: return write_value(kind, static_cast<value_record*>(record));
    case kind_subtype: return write_subtype(static_cast<subtype_payload*>(record));
    case kind_secondary_unit:
    case kind_primary_unit: return write_unit(kind, static_cast<unit_payload*>(record));
    case kind_physical_type:
        return write_physical_type(static_cast<physical_type_payload*>(record));
    case kind_access_type: return write_access_type(static_cast<access_type_payload*>(record));
    case kind_file_type: return write_file_type(static_cast<file_type_payload*>(record));
    case kind_constrained_array:
    case kind_unconstrained_array:
        return write_array_type(kind, static_cast<array_type_payload*>(record));
    case kind_variable:
    case kind_allocated_object:
    case kind_record_element: return write_object(kind, static_cast<object_payload*>(record));
    case kind_attribute: return write_attribute(static_cast<attribute_payload*>(record));
    case kind_signal: return write_signal(static_cast<signal_payload*>(record));
    case kind_file_object: return write_file_object(static_cast<file_object_payload*>(record));
    case kind_alias: return write_alias(static_cast<alias_payload*>(record));
    case kind_component: return write_component(static_cast<component_payload*>(record));
    case kind_subprogram: return write_subprogram(static_cast<subprogram_payload*>(record));
    case kind_architecture: return write_architecture(static_cast<architecture_payload*>(record));
    case kind_entity: return write_entity(static_cast<entity_payload*>(record));
    case kind_configuration:
        return write_configuration(static_cast<configuration_payload*>(record));
    case kind_block: return write_block(static_cast<block_payload*>(record));
    // These payloads have a region and an id in common but are different types, so each case casts
    // to its own before passing the region on by reference.
    case kind_generate: {
        auto* p = static_cast<generate_payload*>(record);
        return write_region_holder(kind, p->object_id, p->region);
    }
    case kind_loop: {
        auto* p = static_cast<loop_payload*>(record);
        return write_region_holder(kind, p->object_id, p->region);
    }
    case kind_assertion_label:
    case kind_assignment_label: {
        auto* p = static_cast<statement_label_payload*>(record);
        return write_region_holder(kind, p->object_id, p->region);
    }
    case kind_process: {
        auto* p = static_cast<process_payload*>(record);
        return write_region_holder(kind, p->object_id, p->region);
    }
    case kind_region_holder:
    case kind_library: {
        auto* p = static_cast<region_payload*>(record);
        return write_region_holder(kind, p->object_id, p->region);
    }
    case kind_package: return write_package(static_cast<package_payload*>(record));
    case kind_config_spec: return write_config_spec(static_cast<config_spec_payload*>(record));
    case kind_association: return write_association(static_cast<association_payload*>(record));
    case kind_instance: return write_instance(static_cast<instance_payload*>(record));
    // From here on the records are not payloads of a kind. They arrive through record_field, which
    // has just given them an id.
    case tag_interface_item: return write_interface_items(static_cast<item_cell*>(record));
    case tag_range: return write_range(static_cast<range_record*>(record));
    case tag_item: return write_items(static_cast<item_cell*>(record));
    case tag_formal: return write_formal(static_cast<formal_record*>(record));
    case tag_expression: return write_expression(static_cast<expr_node*>(record));
    case tag_use_item: return write_use_item(static_cast<use_item*>(record));
    case tag_config_item: return write_config_items(static_cast<config_item*>(record));
    case tag_name: return write_name_record(static_cast<decl_node*>(record));
    default: fatal("C0034 : Internal error in dump_object");
    }
}

void dump_symbol(decl_node* node) {
    CoreContext& c = core();
    if (node->flags & flag_being_written) {
        // On the current path: announce it; its header follows its payload.
        put_record_head(tag_back_reference, node->object_id);
        node->flags = (node->flags | flag_written) & ~flag_being_written;
        return;
    }
    // Name nodes and other kinds without a symbol record return here unflagged. Callers that need
    // to know whether something was stored test flag_written afterwards, as write_decl_list does.
    if (!written_as_symbol(node->kind)) return;
    if (c.renumbering) node->object_id = fresh_id();
    // A predefined declaration is stored as a MARK alone, and its payload is not visited.
    if (node->flags & flag_predefined) {
        node->flags |= flag_written;
        write_mark(node);
        return;
    }
    // Set before the payload is visited so that cycles end. Example: access type T with id 20
    // designates D, and D leads back to T. The inner visit writes back-reference 20 and sets
    // flag_written, then come D's remaining records, T's payload and last T's symbol. A further
    // reference to T in between just takes the id 20.
    node->flags |= flag_being_written;
    // A payload with an id is already stored, for instance through another node, and is not
    // written again. List payloads may change their id while being written, so the symbol record
    // below reads it afterwards.
    if (node->payload && node->payload->object_id == 0) {
        node->payload->object_id = fresh_id();
        if (node->kind == tag_item)
            write_items(reinterpret_cast<item_cell*>(node->payload));
        else if (node->kind == tag_config_item)
            write_config_items(reinterpret_cast<config_item*>(node->payload));
        else
            dump_object(node->kind, node->payload);
    }
    node->flags = (node->flags | flag_written) & ~flag_being_written;
    // A declaration without an origin is given the default library. This changes the node itself,
    // so the value stays with it after the write.
    if (c.default_library != 0 && node->origin == 0) node->origin = c.default_library;
    // The order of the last two fields is unit, then origin; the unit table in write_units has
    // them the other way round.
    put_record(tag_symbol, node->object_id, node->name, node->kind,
               static_cast<std::int32_t>(node->flags), node->payload ? node->payload->object_id : 0,
               node->unit, node->origin);
}

void write_decl_list(decl_list* list) {
    // Cells are written last first, so each record can name its successor, whose id is already
    // known.
    CellStack<decl_cell> cells(list->first);
    std::int32_t previous = 0;
    while (decl_cell* cell = cells.pop()) {
        // The id is drawn before the node is written, and a skipped cell leaves it unused. With
        // cells A, N, B, where N is a name node and A and B are written already, and ids 10, 11,
        // 12: B is stored as 10 with next 0, N draws 11 but takes 10, and A is stored as 12 with
        // next 10.
        std::int32_t id = fresh_id();
        decl_node* node = cell->node;
        if (node && !is_written(node)) dump_symbol(node);
        if (!node || !is_written(node)) {
            // Nothing to store (a name node): the cell stands for its successor.
            cell->object_id = previous;
            continue;
        }
        cell->object_id = id;
        put_record(tag_decl_cell, id, node->object_id, previous);
        previous = id;
    }
}

void write_items(item_cell* first) {
    // Renumbers every cell whatever id it had, so a caller must read the first cell's id after
    // this call. An empty chain writes nothing.
    CellStack<item_cell> cells(first);
    std::int32_t previous = 0;
    while (item_cell* cell = cells.pop()) {
        cell->object_id = fresh_id();
        std::int32_t node = node_field(cell->node);
        put_record(tag_item, cell->object_id, cell->value, node, previous);
        previous = cell->object_id;
    }
}

void write_config_items(config_item* first) {
    CellStack<config_item> items(first);
    std::int32_t previous = 0;
    while (config_item* item = items.pop()) {
        item->object_id = fresh_id();
        std::int32_t node = node_field(item->node);
        std::int32_t range = range_field(item->index_range);
        std::int32_t nested = config_items_field(item->nested);
        std::int32_t region = 0;
        // An empty or missing region is stored as 0 and, unlike in region_field, no header is made
        // for it. A region that already has an id is not written again; its first cell's id is
        // reused.
        if (item->region && item->region->first) {
            if (item->region->object_id == 0) {
                item->region->object_id = fresh_id();
                write_decl_list(item->region);
            }
            region = item->region->first->object_id;
        }
        put_record(tag_config_item, item->object_id, node, range, nested, region, previous);
        previous = item->object_id;
    }
}

void dump_expr_refs(expr_node* expr) {
    // An op of 0 marks a leaf, whose operand is a name. The left side is visited by recursion and
    // the right side by the loop, so for a + (b + c) the recursion goes one level deep for a and
    // for b, and long right-leaning chains do not use up the stack.
    while (expr) {
        if (expr->op == 0) {
            dump_name_refs(expr->operand);
            return;
        }
        dump_expr_refs(expr->left);
        expr = expr->right;
    }
}

void dump_name_refs(decl_node* name) {
    if (!name) return;
    switch (name->kind) {
    case kind_selected_name: {
        // When the innermost prefix is a region owner, nothing is written for the selected name,
        // not even the prefix.
        decl_node* inner = innermost_prefix(name);
        if (inner && is_region_owner_kind(inner->kind)) return;
        dump_name_refs(name->as<selected_name_payload>()->prefix);
        return;
    }
    case kind_indexed_name: {
        auto* p = name->as<indexed_name_payload>();
        dump_name_refs(p->prefix);
        for (expr_cell* cell = p->indexes; cell; cell = cell->next) dump_expr_refs(cell->expr);
        return;
    }
    case kind_slice_name: {
        auto* p = name->as<slice_name_payload>();
        dump_name_refs(p->prefix);
        range_refs(p->range);
        return;
    }
    case kind_attribute_name: {
        auto* p = name->as<attribute_name_payload>();
        dump_name_refs(p->prefix);
        dump_name_refs(p->attribute);
        dump_expr_refs(p->parameter);
        return;
    }
    case kind_disconnect_spec: {
        auto* p = name->as<disconnect_payload>();
        for (decl_cell* cell = p->disconnect_signals; cell; cell = cell->next)
            dump_name_refs(cell->node);
        dump_name_refs(p->disconnect_type);
        dump_expr_refs(p->disconnect_after);
        return;
    }
    case kind_association: {
        auto* p = name->as<association_payload>();
        // The actual is a name for kind 0 and an expression for kinds 1 and 2. For another kind
        // neither the actual nor its type is visited.
        if (p->actual_kind == 0)
            dump_name_refs(p->actual_name);
        else if (p->actual_kind == 1 || p->actual_kind == 2)
            dump_expr_refs(p->actual_expr);
        else
            return;
        dump_name_refs(p->actual_type);
        return;
    }
    case kind_aggregate: {
        auto* p = name->as<aggregate_payload>();
        dump_name_refs(p->type);
        for (element_cell* e = p->elements; e; e = e->next) {
            // A choice that is neither a name, a range nor an expression contributes nothing. The
            // element's own expression and type are visited in every case.
            for (choice_record* choice = e->choices; choice; choice = choice->next) {
                if (choice->kind == choice_name) {
                    dump_name_refs(choice->name);
                } else if (choice->kind == choice_range && choice->range) {
                    dump_expr_refs(choice->range->direction_expr);
                    if (choice->range->kind == range_expr) {
                        dump_expr_refs(choice->range->left_expr);
                        dump_expr_refs(choice->range->right_expr);
                    }
                } else if (choice->kind == choice_expr) {
                    dump_expr_refs(choice->expr);
                }
            }
            dump_expr_refs(e->expr);
            dump_name_refs(e->type);
        }
        return;
    }
    case kind_call: {
        auto* p = name->as<call_payload>();
        dump_name_refs(p->subprogram);
        for (item_cell* cell = p->associations; cell; cell = cell->next) dump_name_refs(cell->node);
        return;
    }
    default:
        // Every kind without a case above ends here and is treated as a declaration. The test is
        // needed because dump_symbol does not look at flag_written itself and would store the node
        // a second time.
        if (!is_written(name)) dump_symbol(name);
        return;
    }
}

void write_units(decl_list* root, bool end_tag) {
    CoreContext& c = core();
    // With renumbering, ids start afresh for this file; they are handed out again in the order in
    // which the records are written.
    if (c.renumbering) c.object_counter = 1;

    // Decides which nodes enter the unit table. Anonymous units and the packages STANDARD and
    // TEXTIO are left out; the two packages are covered by MARK records instead.
    auto is_unit = [](const decl_node* n) {
        if (n->name == id_anonymous) return false;
        if (n->kind == kind_architecture || n->kind == kind_entity || n->kind == kind_configuration)
            return true;
        return n->kind == kind_package && n->name != id_standard && n->name != id_textio;
    };
    // Wider than is_unit: it goes by kind alone, so it also covers the anonymous units and the two
    // predefined packages.
    auto is_unit_kind = [](const decl_node* n) {
        return n->kind == kind_architecture || n->kind == kind_entity ||
               n->kind == kind_configuration || n->kind == kind_package;
    };
    // The root's nodes, taken once: its list is walked several times below,
    // and its cells lie far apart.
    std::vector<decl_node*> nodes;
    for (decl_cell* cell = root ? root->first : nullptr; cell; cell = cell->next)
        if (cell->node) nodes.push_back(cell->node);

    // Unit table.
    std::int32_t count = 0;
    for (decl_node* n : nodes)
        if (is_unit(n)) ++count;
    // The count comes before the entries. Both loops use is_unit, so the count matches the number
    // of entries that follow.
    put(count);
    for (decl_node* n : nodes) {
        if (!is_unit(n)) continue;
        // Units are flagged and numbered before any declaration record is written, so a reference
        // from one unit to another resolves to an id and does not pull in a symbol record.
        n->flags |= flag_written;
        if (c.renumbering) n->object_id = fresh_id();
        std::int32_t payload = 0;
        if (n->payload) {
            // The payload is numbered here but written in the last loop of this function. A
            // configuration keeps a payload id it already has; the other units get a new one.
            if (n->kind != kind_configuration || n->payload->object_id == 0)
                n->payload->object_id = fresh_id();
            payload = n->payload->object_id;
        }
        put(n->object_id);
        put(n->name);
        put(n->kind);
        put(static_cast<std::int32_t>(n->flags));
        put(payload);
        put(n->origin);
        put(n->unit);
    }

    // MARK records: the predefined packages, then the root's own predefined
    // declarations (universal types, library nodes aside).
    for (int package : {id_standard, id_textio}) {
        for (decl_node* n : nodes) {
            if (n->kind != kind_package || n->name != package) continue;
            // Without a payload or region there is nothing to mark. STANDARD is handled before
            // TEXTIO whatever their order in the root, and the first package of each name ends the
            // search.
            decl_list* region = n->payload ? n->as<package_payload>()->region : nullptr;
            for (decl_cell* d = region ? region->first : nullptr; d; d = d->next)
                if (d->node) mark_declaration(d->node);
            break;
        }
    }
    for (decl_node* n : nodes) {
        if (is_unit_kind(n) || n->kind == kind_library) continue;
        // Names below this limit are the built-in ones. The strict comparison leaves out the id
        // first_runtime_id - 1 too, and the work library's name is excluded by itself.
        if (n->name < first_runtime_id - 1 && n->name != id_work) mark_declaration(n);
    }

    // The units' payloads with everything they reach.
    for (decl_node* n : nodes) {
        if (!is_unit_kind(n) || !n->payload) continue;
        if (n->kind == kind_package && (n->name == id_standard || n->name == id_textio)) continue;
        // Units of the table got their payload id above; this covers those that have no entry,
        // such as anonymous ones. dump_object is called directly because the nodes of the table
        // are already flagged as written, and their header fields are in the table.
        if (n->payload->object_id == 0) n->payload->object_id = fresh_id();
        dump_object(n->kind, n->payload);
    }

    // Without the end tag the section stays open, so that write_completed or write_code_references
    // can add records before write_end_of_declarations closes it.
    if (end_tag) write_end_of_declarations();
}

void write_completed(decl_node* const* nodes, std::size_t count) {
    // dump_symbol does not check flag_written, so nodes that were stored in the meantime, perhaps
    // by an earlier turn of this loop, are skipped here.
    for (std::size_t i = 0; i < count; ++i)
        if (!(nodes[i]->flags & flag_written)) dump_symbol(nodes[i]);
}

void write_code_references() {
    std::deque<decl_node*>& nodes = core().code_references;
    // Writing a node's expressions may name more; they are taken in turn.
    // The nodes lie far apart: each is fetched a few places ahead.
    constexpr std::size_t lead = 8;
    // The queue can grow while a node is being written. The loop therefore reads the size anew on
    // each turn and uses an index, since adding to a deque invalidates its iterators.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (i + lead < nodes.size()) fetch(nodes[i + lead]);
        if (!(nodes[i]->flags & flag_written)) dump_symbol(nodes[i]);
    }
    // The queue and its companion record of referenced nodes are emptied together so that they
    // stay in step.
    nodes.clear();
    core().code_referenced.clear();
}

void write_end_of_declarations() { put(tag_end_declarations); }

}  // namespace tarn
