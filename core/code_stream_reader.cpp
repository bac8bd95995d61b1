// Readers of the code stream: names, expressions, ranges, choices,
// waveforms, statement lists and code sections.
#include "core/code_stream_reader.h"

#include <cstring>
#include <string>

#include "core/binio.h"
#include "core/code_stream.h"
#include "core/context.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/object_reader.h"

namespace tarn {

namespace {

using namespace object_fields;

// Shared by all readers below: the placeholder table, the list of loaded units, the instance count
// and the names used for the file of a statement or unit.
ObjectReaderState& state() { return core().reader; }

// Highest operator code read_expression accepts; 0 marks a leaf.
constexpr int max_operator = 31;

// read_expr; `leaf_tag` receives the Name tag of a leaf's operand.
int read_expression(expr_node** to, std::int32_t* leaf_tag);

// ---------------------------------------------------------------- names

// One outside declaration: the same name, unit, origin and profile give the
// same placeholder node.
decl_node* placeholder(std::int32_t name, std::int32_t origin, std::int32_t unit,
                       std::int32_t profile) {
    ObjectReaderState& s = state();
    // read_units empties the table, so the buckets are made again by the first outside name that
    // follows.
    if (s.placeholders.empty()) s.placeholders.resize(ObjectReaderState::name_bucket_count);
    // The mask takes the low bits of the name id as the bucket number, which reaches every bucket
    // only if name_bucket_count is a power of two.
    auto& bucket =
        s.placeholders[static_cast<std::size_t>(name & (ObjectReaderState::name_bucket_count - 1))];
    // Searches the newest entries first. The kind is not compared, so a placeholder that
    // read_choices has relabelled is still found and shared.
    for (auto it = bucket.rbegin(); it != bucket.rend(); ++it) {
        decl_node* p = *it;
        if (p->name == name && p->unit == unit && p->origin == origin && p->object_id == profile)
            return p;
    }
    auto* node = alloc_record<decl_node>();
    node->kind = kind_placeholder;
    node->name = name;
    node->origin = origin;
    node->unit = unit;
    // A placeholder keeps the profile in object_id, where the search above compares it.
    node->object_id = profile;
    bucket.push_back(node);
    return node;
}

// An anonymous constant written with its value.
decl_node* read_constant_value() {
    decl_node* node = new_anon_node(kind_constant);
    auto* v = node->as<value_record>();
    // The kind must be known first, as it alone tells how many bytes follow the type.
    v->kind = get_int();
    read_name(&v->type);
    switch (v->kind) {
    case value_integer: v->integer = get_int(); break;
    // Times are stored like reals, in 8 bytes, not as integers.
    case value_time:
    case value_real: v->real = get_real(); break;
    case value_string: v->text = get_text(); break;
    case value_real_array:
    case value_time_array:
    case value_integer_array: read_value_elements(v); break;
    // For other kinds nothing is taken from the stream after the type.
    default: break;
    }
    return node;
}

decl_node* read_selected() {
    decl_node* node = new_anon_node(kind_selected_name);
    auto* p = node->as<selected_name_payload>();
    p->suffix = get_int();
    read_name(&p->prefix);
    // A suffix below 1, such as the -1 for none, is no name id: it is kept as read and the flag
    // stays clear. Others are ids of the file and must go through map_name.
    if (p->suffix >= 1) {
        p->suffix = map_name(p->suffix);
        node->flags |= selected_name_flag::has_suffix;
    }
    return node;
}

decl_node* read_indexed() {
    decl_node* node = new_anon_node(kind_indexed_name);
    auto* p = node->as<indexed_name_payload>();
    read_name(&p->prefix);
    // tail points at the link to fill next, so indexes are appended in stream order without a
    // special case for the first.
    expr_cell** tail = &p->indexes;
    for (;;) {
        auto* cell = alloc_record<expr_cell>();
        if (!read_expr(&cell->expr)) break;  // the spare cell is left unused
        *tail = cell;
        tail = &cell->next;
    }
    return node;
}

decl_node* read_slice() {
    decl_node* node = new_anon_node(kind_slice_name);
    auto* p = node->as<slice_name_payload>();
    read_name(&p->prefix);
    read_range(&p->range);
    return node;
}

decl_node* read_attribute_name() {
    decl_node* node = new_anon_node(kind_attribute_name);
    auto* p = node->as<attribute_name_payload>();
    read_name(&p->prefix);
    read_name(&p->attribute);
    // The parameter is always present in the stream; -1 stands for none and leaves a null pointer.
    read_expr(&p->parameter);
    return node;
}

bool is_one_of(const decl_node* node, std::initializer_list<int> kinds) {
    if (!node) return false;
    for (int kind : kinds)
        if (node->kind == kind) return true;
    return false;
}

// The call an actual stands for, when it is one.
const decl_node* called(const association_payload* a) {
    // The call may be wrapped in an expression leaf (op 0) or named directly. Anything else,
    // including a call inside an operator, gives null.
    if (a->actual_kind == 2 && a->actual_expr && a->actual_expr->op == 0 &&
        is_one_of(a->actual_expr->operand, {kind_call}))
        return a->actual_expr->operand;
    if (a->actual_kind == 0 && is_one_of(a->actual_name, {kind_call})) return a->actual_name;
    return nullptr;
}

decl_node* read_association() {
    decl_node* node = new_anon_node(kind_association);
    auto* p = node->as<association_payload>();
    p->actual_kind = get_int();
    std::int32_t formal = get_int();
    // A formal of 0 means none was written. No conversion name follows then, so reading one would
    // put the stream out of step.
    if (formal != 0) {
        p->formal = alloc_record<formal_record>();
        p->formal->name = map_name(formal);
        read_name(&p->formal->conversion);
    }
    switch (p->actual_kind) {
    case 1:
    case 2:
        read_expr(&p->actual_expr);
        read_name(&p->actual_type);
        break;
    case 0:
        read_name(&p->actual_name);
        read_name(&p->actual_type);
        break;
    // Other actual kinds carry neither an actual nor its type.
    default: break;
    }
    // A conversion function applied to a signal-like actual.
    if (const decl_node* call = called(p)) {
        // The flag needs a call with exactly one association whose actual is directly a signal,
        // variable, indexed name or slice. f(s) qualifies; f(s, t) and f(g(s)) do not.
        const item_cell* args = call->as<call_payload>()->associations;
        if (args && !args->next && args->node && args->node->kind == kind_association) {
            const auto* inner = args->node->as<association_payload>();
            if (inner->actual_kind == 0 &&
                is_one_of(inner->actual_name,
                          {kind_signal, kind_variable, kind_indexed_name, kind_slice_name}))
                node->flags |= association_flag::actual_conversion;
        }
    }
    if (p->formal && p->formal->conversion) node->flags |= association_flag::formal_conversion;
    return node;
}

decl_node* read_aggregate() {
    decl_node* node = new_anon_node(kind_aggregate);
    auto* p = node->as<aggregate_payload>();
    read_name(&p->type);
    element_cell** tail = &p->elements;
    for (;;) {
        // Allocated before it is known whether an element follows; at the closing -1 the cell is
        // simply not linked.
        auto* cell = alloc_record<element_cell>();
        std::int32_t leaf = 0;
        if (!read_expression(&cell->expr, &leaf)) break;
        // An element without a value is written as an empty leaf.
        if (cell->expr->op == 0 && leaf == name_none) cell->expr = nullptr;
        read_choices(&cell->choices, true);
        *tail = cell;
        tail = &cell->next;
    }
    return node;
}

decl_node* read_call() {
    decl_node* node = new_anon_node(kind_call);
    auto* p = node->as<call_payload>();
    read_name(&p->subprogram);
    read_name_list(&p->associations);
    return node;
}

// Reads one Name of any form and returns its tag, so that callers can tell a missing name (-1)
// from a reference that is null only for now. The forms call back into read_name, so names nest
// freely.
std::int32_t read_name_form(decl_node** to, bool may_forward) {
    ReadDepth depth;
    std::int32_t tag = get_int();
    switch (tag) {
    case name_none: *to = nullptr; break;
    case name_local: {
        std::int32_t id = get_int();
        // A forward reference may be completed later through the address of the slot, so the slot
        // must stay in place; the readers pass fields of allocated records. Without may_forward
        // the caller gets only the pointer resolve_node returns now.
        if (may_forward)
            resolve_node_into(id, to);
        else
            *to = resolve_node(id);
        break;
    }
    case name_constant_value: *to = read_constant_value(); break;
    case name_selected: *to = read_selected(); break;
    case name_indexed: *to = read_indexed(); break;
    case name_slice: *to = read_slice(); break;
    case name_attribute: *to = read_attribute_name(); break;
    case name_outside: {
        std::int32_t name, origin, unit, profile;
        // Name, origin and unit are name ids of the file and get mapped; the profile is used as it
        // stands. All four are read before the lookup because they form its key together.
        bscanf("%d,%d,%d,%d\n", &name, &origin, &unit, &profile);
        *to = placeholder(map_name(name), map_name(origin), map_name(unit), profile);
        break;
    }
    case name_association: *to = read_association(); break;
    case name_aggregate: *to = read_aggregate(); break;
    case name_call: *to = read_call(); break;
    default: invalid_object();
    }
    return tag;
}

// ---------------------------------------------------------------- statements

// The region of a node of `kind` (none for another kind, e.g. a placeholder
// of a declaration of another file).
decl_list* region_of(decl_node* node, int kind) {
    // The kind test must come before the payload is used, since the kind decides which record the
    // payload is.
    if (!node || node->kind != kind || !node->payload) return nullptr;
    switch (kind) {
    case kind_subprogram: return node->as<subprogram_payload>()->region;
    case kind_entity: return node->as<entity_payload>()->region;
    case kind_architecture: return node->as<architecture_payload>()->region;
    case kind_package: return node->as<package_payload>()->region;
    case kind_process: return node->as<process_payload>()->region;
    case kind_block: return node->as<block_payload>()->region;
    default: return nullptr;
    }
}

void reverse_region(decl_list* region) {
    // Reverses the list in place, so a second call on the same region restores the old order.
    // Callers do it once the node is read and before they read the body.
    if (region) region->first = reverse_list(region->first);
}

template <class T>
T* operands(stmt_record* record) {
    // T must be the operand type that belongs to the record's opcode; nothing in the record itself
    // tells the type.
    T* o = alloc_record<T>();
    record->operands = o;
    return o;
}

void read_if(stmt_record* r) {
    auto* branch = operands<if_branch>(r);
    read_expr(&branch->condition);
    branch->statements = read_stmt();
    // After each part comes an integer: op_if opens another part, any other value ends the
    // statement and is used up. With an elsif and an else the stream runs: condition, statements,
    // 8, condition, statements, 8, -1, statements, end mark. The -1 leaves the else part with a
    // null condition.
    while (get_int() == op_if) {
        auto* next = alloc_record<if_branch>();
        read_expr(&next->condition);
        next->statements = read_stmt();
        branch->next = next;
        branch = next;
    }
}

void read_case(stmt_record* r) {
    auto* o = operands<case_operands>(r);
    read_expr(&o->selector);
    read_name(&o->selector_type);
    case_alternative** tail = &o->alternatives;
    // Any value but -1 opens an alternative; its choices come before its statements.
    while (get_int() != -1) {
        auto* alternative = alloc_record<case_alternative>();
        read_choices(&alternative->choices, false);
        alternative->statements = read_stmt();
        *tail = alternative;
        tail = &alternative->next;
    }
}

void read_loop(stmt_record* r) {
    auto* o = operands<loop_operands>(r);
    read_name(&o->node);
    read_expr(&o->condition);
    read_name(&o->parameter);
    read_name(&o->subtype);
    // The range is not stored with the loop but taken from the constraint of its subtype. A
    // missing subtype, or one that is only a placeholder, leaves the range unset.
    if (o->subtype && o->subtype->kind == kind_subtype && o->subtype->payload)
        o->range = o->subtype->as<subtype_payload>()->constraint;
    o->body = read_stmt();
}

void read_block(stmt_record* r) {
    auto* o = operands<block_operands>(r);
    read_name(&o->block);
    read_name(&o->node);
    if (decl_list* region = region_of(o->block, kind_block)) {
        // Done before the body is read, so that nested statements meet the region in its final
        // order.
        reverse_region(region);
        // Under this flag the processes declared directly in the block have their regions reversed
        // as well. A process that also has an op_process record in the body is reversed again
        // there, which restores its order.
        if (o->block->flags & block_flag::reverse_process_regions) reverse_process_regions(region);
    }
    o->body = read_stmt();
}

// Puts a code unit in front of the loaded-unit list.
void push_unit(code_unit* unit) {
    // Newest first: the last unit read becomes the head of the list.
    ObjectReaderState& s = state();
    unit->next = s.loaded_units;
    s.loaded_units = unit;
}

void read_body(stmt_record* r) {
    auto* o = operands<subprogram_body_operands>(r);
    read_name(&o->subprogram);
    reverse_region(region_of(o->subprogram, kind_subprogram));
    o->body = read_stmt();
    // A nested body is both an operand of its statement and a unit of its own; the two share one
    // statement list. Bodies inside this one were pushed while it was read, so they stand behind
    // it.
    auto* unit = alloc_record<code_unit>();
    unit->node = o->subprogram;
    unit->statements = o->body;
    push_unit(unit);
}

// Reads the instance's maps into the instance node; the record itself is
// not kept.
void read_instance() {
    decl_node* instance = nullptr;
    read_name(&instance);
    // The maps are stored in the instance's payload, so a missing node, a placeholder or a node
    // without payload cannot be accepted.
    if (!instance || instance->kind != kind_instance || !instance->payload) invalid_object();
    auto* p = instance->as<instance_payload>();
    read_name_list(&p->generic_map);
    read_name_list(&p->port_map);
    ++state().instance_count;
}

// Reads the operands that follow opcode and line word. The order of the calls in each case is the
// order of the items in the stream; swapping two of them would misread everything after.
void read_operands(stmt_record* r) {
    switch (r->opcode) {
    case op_wait: {
        auto* o = operands<wait_operands>(r);
        read_name_list(&o->sensitivity);
        read_expr(&o->condition);
        read_expr(&o->timeout);
        break;
    }
    case op_assertion: {
        auto* o = operands<assertion_operands>(r);
        read_expr(&o->condition);
        read_expr(&o->report);
        read_expr(&o->severity);
        break;
    }
    case op_report: {
        auto* o = operands<report_operands>(r);
        read_expr(&o->report);
        read_expr(&o->severity);
        break;
    }
    case op_signal_assignment: {
        auto* o = operands<signal_assignment_operands>(r);
        o->delay = get_int();
        read_expr(&o->reject);
        read_waveform(&o->waveform);
        // The target comes last in all three kinds of signal assignment, after the waveforms.
        read_name(&o->target);
        break;
    }
    case op_variable_assignment:
    case op_next:
    case op_exit:
    case op_return: {
        // Four opcodes share one layout, a name and an expression; either may be -1 and is then
        // null.
        auto* o = operands<node_expr_operands>(r);
        read_name(&o->node);
        read_expr(&o->expr);
        break;
    }
    case op_procedure_call: {
        auto* o = operands<call_operands>(r);
        read_name(&o->procedure);
        read_name_list(&o->associations);
        break;
    }
    case op_if: read_if(r); break;
    case op_case: read_case(r); break;
    case op_null:
    // No operands are stored, and the record's operands are not set.
    case 30: break;
    case op_process: {
        auto* o = operands<process_operands>(r);
        read_name(&o->process);
        read_name_list(&o->sensitivity);
        // The region belongs to the process node, so it can be reversed only after the name is
        // read; the body follows.
        reverse_region(region_of(o->process, kind_process));
        o->body = read_stmt();
        break;
    }
    case op_loop:
    case op_generate: read_loop(r); break;
    case op_block: read_block(r); break;
    case op_subprogram_body: read_body(r); break;
    case op_conditional_assignment: {
        auto* o = operands<conditional_assignment_operands>(r);
        o->delay = get_int();
        read_expr(&o->reject);
        read_conditional_waveforms(&o->waveforms);
        read_name(&o->target);
        break;
    }
    case op_selected_assignment: {
        auto* o = operands<selected_assignment_operands>(r);
        o->delay = get_int();
        read_expr(&o->reject);
        read_expr(&o->selector);
        read_name(&o->selector_type);
        read_selected_waveforms(&o->waveforms);
        read_name(&o->target);
        break;
    }
    case 34: {
        auto* o = operands<node_pair_operands>(r);
        read_name(&o->first);
        read_name(&o->second);
        read_name_list(&o->names);
        // The block takes over the same list, not a copy: a change through one is seen through the
        // other.
        if (o->first && o->first->kind == kind_block && o->first->payload)
            o->first->as<block_payload>()->port_map = o->names;
        break;
    }
    case 35: {
        auto* o = operands<instance_block_operands>(r);
        read_name(&o->node);
        // This block is not declared in the stream but built here, with a new region of its own.
        // Both maps precede its name, which is mapped like any other name id.
        decl_node* block = new_anon_node(kind_block);
        auto* p = block->as<block_payload>();
        p->region = alloc_record<decl_list>();
        read_name_list(&p->generic_map);
        read_name_list(&p->port_map);
        block->name = map_name(get_int());
        o->block = block;
        break;
    }
    // The stream holds no record lengths, so an unknown opcode cannot be skipped and reading has
    // to stop.
    default: fatal("C0034 : Internal error in read_stmt");
    }
}

}  // namespace

// ---------------------------------------------------------------- operations

std::int32_t read_name(decl_node** to) { return read_name_form(to, true); }

std::int32_t read_name_no_forward(decl_node** to) { return read_name_form(to, false); }

// Returns 0 for a missing expression (-1) and 1 otherwise; read_indexed uses the 0 as the end of
// its list.
int read_expr(expr_node** to) {
    std::int32_t leaf_tag;
    return read_expression(to, &leaf_tag);
}

namespace {

int read_expression(expr_node** to, std::int32_t* leaf_tag) {
    ReadDepth depth;
    // Reads operators in prefix order. The integers 5 0 0 0 0 12 -1 give a node with op 5 and sign
    // 0, whose left operand is a leaf (op 0, sign 0) naming local object 12 and whose right
    // operand is null.
    std::int32_t op = get_int();
    if (op == -1) {
        *to = nullptr;
        return 0;
    }
    // Checked before a node is made; a value outside 0 to 31 means the stream is out of step or
    // damaged.
    if (op < 0 || op > max_operator) invalid_object();
    expr_node* e = new_expr();
    *to = e;
    e->op = op;
    e->sign = get_int();
    if (op == 0) {
        *leaf_tag = read_name(&e->operand);
    } else {
        // Both operands are always read; one that is absent is written as -1. leaf_tag is left
        // untouched here, so callers must set it beforehand if they look at it.
        read_expr(&e->left);
        read_expr(&e->right);
    }
    return 1;
}

}  // namespace

void read_range(range_record** to) {
    auto* r = alloc_record<range_record>();
    *to = r;
    read_name(&r->range_type);
    read_expr(&r->direction_expr);
    // The kind selects the form of the bounds: 4-byte integers, 8-byte values, expressions, or
    // values followed by expressions. Other kinds have no bounds in the stream.
    r->kind = get_int();
    switch (r->kind) {
    case range_integer:
        r->left_int = get_int();
        r->right_int = get_int();
        break;
    case range_physical:
    case range_real:
        r->left_value = get_real();
        r->right_value = get_real();
        break;
    case range_real_expr:
        r->left_value = get_real();
        r->right_value = get_real();
        read_expr(&r->left_expr);
        read_expr(&r->right_expr);
        break;
    case range_expr:
        read_expr(&r->left_expr);
        read_expr(&r->right_expr);
        break;
    default: break;
    }
}

void read_name_list(item_cell** to) {
    *to = nullptr;
    item_cell** tail = to;
    for (;;) {
        // A new cell is linked only after its name proves to be present, so the final spare one
        // never enters the list.
        auto* cell = alloc_record<item_cell>();
        // Only -1 ends the list: a reference completed later reads as none
        // for now.
        if (read_name(&cell->node) == name_none) return;
        *tail = cell;
        tail = &cell->next;
    }
}

void read_choices(choice_record** first, bool relabel) {
    *first = nullptr;
    choice_record** tail = first;
    // The kind doubles as the end mark. A kind other than name, range or expression has nothing
    // after it and still makes a choice record.
    for (std::int32_t kind = get_int(); kind != -1; kind = get_int()) {
        auto* choice = alloc_record<choice_record>();
        choice->kind = kind;
        switch (kind) {
        case choice_name: read_name(&choice->name); break;
        case choice_range: read_range(&choice->range); break;
        case choice_expr: read_expr(&choice->expr); break;
        default: break;
        }
        *tail = choice;
        tail = &choice->next;
    }
    // A record element of a record type of another file.
    choice_record* c = *first;
    // Only the first choice is looked at, and only for aggregates. Equal outside references share
    // one placeholder, so the new kind shows in all of them.
    if (relabel && c && c->kind == choice_name && c->name && c->name->kind == kind_placeholder) {
        // The kind is set before alloc_payload, which is given nothing but the node to go by.
        c->name->kind = kind_variable;
        if (!c->name->payload) alloc_payload(c->name);
    }
}

void read_waveform(waveform_element** to) {
    *to = nullptr;
    // The first integer is only tested for -1; later ones must be op_waveform_element to go on.
    // Two elements read as 5 value after 5 value after -1, and the closing integer is used up.
    if (get_int() == -1) return;
    waveform_element** tail = to;
    do {
        auto* element = alloc_record<waveform_element>();
        *tail = element;
        tail = &element->next;
        read_expr(&element->value);
        read_expr(&element->after);
    } while (get_int() == op_waveform_element);
}

void read_conditional_waveforms(conditional_waveform** to) {
    *to = nullptr;
    if (get_int() == -1) return;
    conditional_waveform** tail = to;
    do {
        auto* w = alloc_record<conditional_waveform>();
        *tail = w;
        tail = &w->next;
        // The inner waveform uses up its own end mark first, so the integer tested at the bottom
        // of the loop belongs to the outer list.
        read_waveform(&w->waveform);
        read_expr(&w->condition);
    } while (get_int() == op_waveform_element);
}

void read_selected_waveforms(selected_waveform** to) {
    *to = nullptr;
    if (get_int() == -1) return;
    selected_waveform** tail = to;
    do {
        auto* w = alloc_record<selected_waveform>();
        *tail = w;
        tail = &w->next;
        read_waveform(&w->waveform);
        // Here choices take the place of the condition; they end with their own -1 before the next
        // introducer is read.
        read_choices(&w->choices, false);
    } while (get_int() == op_waveform_element);
}

stmt_record* read_stmt() {
    ReadDepth depth;
    ObjectReaderState& s = state();
    // The returned head is an empty record and never null: the first statement is head->next, and
    // a list without statements is the head alone.
    auto* head = alloc_record<stmt_record>();
    stmt_record* last = head;
    for (std::int32_t opcode = get_int(); opcode != -1; opcode = get_int()) {
        std::int32_t line = get_int();
        // The instance's line word is already read, but no record is linked: the maps go into the
        // instance node instead.
        if (opcode == op_instance) {
            read_instance();
            continue;
        }
        auto* r = alloc_record<stmt_record>();
        r->opcode = opcode;
        r->file = s.source_file >= 0
                      ? s.source_file
                      : map_name(static_cast<std::int32_t>(static_cast<std::uint32_t>(line) >> 16));
        r->line = line & 0xFFFF;
        read_operands(r);
        last->next = r;
        last = r;
    }
    return head;
}

void read_units(code_unit** list) {
    ObjectReaderState& s = state();
    // These three start afresh for each code section, so placeholders are shared within one
    // section but not with the one before.
    s.instance_count = 0;
    s.placeholders.clear();
    s.loaded_units = nullptr;
    for (std::int32_t tag = get_int(); tag != code_end; tag = get_int()) {
        // This tag has no operands and makes no unit.
        if (tag == code_package_end) continue;
        auto* unit = alloc_record<code_unit>();
        unit->file = s.object_name;
        switch (tag) {
        case code_subprogram_body:
            // The integer after the tag is not used but has to be read to reach the name.
            get_int();
            read_name(&unit->node);
            reverse_region(region_of(unit->node, kind_subprogram));
            // Set before the statements are read; the node can be null, so it is tested first.
            if (unit->node) unit->node->flags |= subprogram_flag::body_read;
            unit->statements = read_stmt();
            break;
        case code_entity:
            read_name(&unit->node);
            reverse_region(region_of(unit->node, kind_entity));
            unit->statements = read_stmt();
            break;
        case code_architecture:
            read_name(&unit->node);
            reverse_region(region_of(unit->node, kind_architecture));
            unit->statements = read_stmt();
            break;
        case code_package:
            read_name(&unit->node);
            reverse_region(region_of(unit->node, kind_package));
            break;
        // A package body record holds only its name here: no region is reversed and no statements
        // follow.
        case code_package_body: read_name(&unit->node); break;
        default: fatal("C0034 : Internal error in read_units");
        }
        // Pushed after its statements, so the unit stands in front of the subprogram bodies nested
        // in it.
        push_unit(unit);
    }
    // The new units go behind those the caller's list already holds. Within the section they stay
    // newest first: reading A and then B appends B, A.
    code_unit** tail = list;
    while (*tail) tail = &(*tail)->next;
    *tail = s.loaded_units;
}

void reverse_process_regions(decl_list* region) {
    if (!region) return;
    // Looks only at the region's own cells, not into nested blocks; cells of other kinds give no
    // region and are passed over.
    for (decl_cell* cell = region->first; cell; cell = cell->next)
        reverse_region(region_of(cell->node, kind_process));
}

}  // namespace tarn
