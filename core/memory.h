// Memory and declaration nodes: the zero-filling allocator, the chunk pool,
// the declaration node with its kinds, flags and payload records, the
// expression node, the range record, and the list cells shared by the
// analyzer, the elaborator and the object-file writer and reader.
//
// Every record here is a plain struct that is valid when zero-filled; all
// come from zalloc()/mem_alloc() and live until the program ends unless a
// caller frees them explicitly. Payload records begin with their object id in
// the object file (0 while they have none); the in-memory-only payloads of
// name nodes (kinds 21 to 24, 33, 35 and 36) carry that field unused.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "core/node_flags.h"

namespace tarn {

struct decl_node;
struct expr_node;
struct range_record;
struct decl_list;
struct decl_cell;
struct item_cell;
struct use_item;
struct config_item;
struct binding_record;
struct formal_record;
struct label_cell;
struct value_record;
struct library_entry;  // the analyzer's library record

// ---------------------------------------------------------------- node kinds
enum node_kind : int {
    kind_unresolved = 0,
    kind_universal_type = 1,
    kind_enum_type = 2,
    kind_enum_literal = 3,
    kind_subtype = 4,
    kind_secondary_unit = 5,
    kind_primary_unit = 6,
    kind_physical_type = 7,
    kind_record_type = 8,
    kind_access_type = 9,
    kind_file_type = 10,
    kind_constrained_array = 11,
    kind_incomplete_type = 12,
    kind_variable = 13,  // variable-like object, interface object
    kind_reserved = 14,
    kind_attribute = 15,
    kind_constant = 16,  // constant with a locally static value
    kind_signal = 17,
    kind_file_object = 18,
    kind_alias = 19,
    kind_component = 20,
    kind_selected_name = 21,
    kind_indexed_name = 22,
    kind_slice_name = 23,
    kind_attribute_name = 24,
    kind_subprogram = 25,
    kind_architecture = 26,
    kind_entity = 27,
    kind_configuration = 28,
    kind_block = 29,
    kind_generate = 30,
    kind_package = 31,
    kind_config_spec = 32,
    kind_disconnect_spec = 33,
    kind_association = 34,
    kind_aggregate = 35,
    kind_call = 36,
    kind_allocated_object = 37,
    kind_unconstrained_array = 38,
    kind_generic_constant = 39,
    kind_loop = 40,
    kind_assertion_label = 41,
    kind_assignment_label = 42,
    kind_process = 43,
    kind_instance = 44,
    kind_region_holder = 53,
    kind_library = 54,
    kind_record_element = 56,
    kind_placeholder = 63,
};
constexpr int node_kind_count = 66;  // kinds are 0 .. 65

// Kinds of type and subtype declarations.
constexpr bool is_type_kind(int kind) {
    switch (kind) {
    case kind_universal_type:
    case kind_enum_type:
    case kind_subtype:
    case kind_physical_type:
    case kind_record_type:
    case kind_access_type:
    case kind_file_type:
    case kind_constrained_array:
    case kind_incomplete_type:
    case kind_unconstrained_array: return true;
    default: return false;
    }
}

constexpr bool is_array_kind(int kind) {
    return kind == kind_constrained_array || kind == kind_unconstrained_array;
}

// Kinds of named entities whose selected names denote a declaration of their
// region (a design unit, a statement region or a library).
constexpr bool is_region_owner_kind(int kind) {
    switch (kind) {
    case kind_architecture:
    case kind_entity:
    case kind_configuration:
    case kind_block:
    case kind_package:
    case kind_loop:
    case kind_process:
    case kind_library: return true;
    default: return false;
    }
}

// True when `kind` is one of `kinds`.
constexpr bool kind_in(int kind, std::initializer_list<int> kinds) {
    for (int k : kinds)
        if (k == kind) return true;
    return false;
}

// ---------------------------------------------------------------- the node
// Payload records say which kinds carry them through a static member
// `fits(kind)`.
struct payload_record {
    std::int32_t object_id;
};

struct decl_node {
    std::int32_t object_id;
    std::int32_t name;  // name id; id_anonymous (126) for none
    std::int32_t kind;  // node_kind
    std::uint32_t flags;
    std::int32_t origin;      // name id of the object file it came from; 0 here
    std::int32_t unit;        // name id of the design unit declaring it
    payload_record* payload;  // the kind's payload, or none
    // Memory only: the elaborator's copy word, the node that replaces this
    // one or that it was copied into, or a resolved placeholder's
    // declaration; none otherwise.
    decl_node* copy;

    // The payload as the record of the node's kind; checks the kind in
    // debug builds.
    template <class P>
    P* as() const {
        if constexpr (!std::is_same_v<P, payload_record>) assert(P::fits(kind));
        return static_cast<P*>(payload);
    }
};

// ---------------------------------------------------------------- small records
// Operators of expression nodes (0: a leaf).
enum expr_op : int {
    op_leaf = 0,
    op_and = 1,
    op_or = 2,
    op_xor = 3,
    op_nand = 4,
    op_nor = 5,
    op_abs = 6,
    op_not = 7,
    op_pow = 8,
    op_mul = 9,
    op_div = 10,
    op_mod = 11,
    op_rem = 12,
    op_add = 13,
    op_sub = 14,
    op_cat = 15,
    op_eq = 16,
    op_ne = 17,
    op_lt = 18,
    op_le = 19,
    op_gt = 20,
    op_ge = 21,
    op_pending = 22,
    op_xnor = 23,
    op_rol = 24,
    op_ror = 25,
    op_sll = 26,
    op_srl = 27,
    op_sla = 28,
    op_sra = 29,
    op_to_integer = 30,
    op_to_real = 31,
};

// Operator and sign are narrow: expression nodes are among the most numerous
// records of a large design.
struct expr_node {
    std::int32_t object_id;
    std::int16_t op;    // expr_op
    std::int16_t sign;  // negation of the leaf or subtree
    expr_node* left;
    expr_node* right;
    decl_node* operand;  // leaf operand
};

enum range_kind : int {
    range_integer = 0,    // integer bounds
    range_physical = 1,   // physical bounds as reals and integers
    range_real = 2,       // real bounds
    range_real_expr = 5,  // real bounds with bound expressions
    range_expr = 7,       // bounds that are only expressions
};

struct range_record {
    std::int32_t object_id;
    std::int32_t kind;  // range_kind
    double left_value;
    double right_value;
    std::int32_t left_int;
    std::int32_t right_int;
    expr_node* left_expr;
    expr_node* right_expr;
    expr_node* direction_expr;  // shared constant: value 1 `to`, 0 `downto`
    decl_node* range_type;
    range_record* next_range;  // constraint of the next index
};

// Declarative region: a header and cells, newest declaration first.
struct decl_list {
    std::int32_t object_id;
    decl_cell* first;
};

struct decl_cell {
    std::int32_t object_id;
    decl_node* node;
    decl_cell* next;
};
static_assert(sizeof(decl_cell) == 3 * sizeof(void*),
              "declaration cells are among the most numerous records");

struct item_cell {
    std::int32_t object_id;
    std::int32_t value;  // integer carried with the item (0 when none)
    decl_node* node;
    item_cell* next;
};

struct use_item {
    std::int32_t object_id;
    decl_list* region;   // region made visible
    decl_node* owner;    // owner node of that region
    decl_node* package;  // library or package node
    use_item* next;
};

struct config_item {
    std::int32_t object_id;
    decl_node* node;  // block or configuration specification
    decl_list* region;
    range_record* index_range;
    config_item* nested;
    config_item* next;
};

struct binding_record {
    std::int32_t is_default;  // 1 for a default binding
    decl_node* entity;        // entity or configuration
    decl_node* architecture;
    item_cell* generic_map;
    item_cell* port_map;
};

struct formal_record {
    std::int32_t object_id;
    std::int32_t form;  // 0 formal name, 1 conversion function
    std::int32_t name;  // formal name id
    decl_node* conversion;
};

struct label_cell {
    std::int32_t name;
    label_cell* next;
};

// Expression list of an indexed name: expression, next.
struct expr_cell {
    expr_node* expr;
    expr_cell* next;
};

// Choices of aggregates, case statements and selected assignments.
enum choice_kind : int { choice_name = 0, choice_range = 1, choice_expr = 2, choice_others = 3 };

struct choice_record {
    std::int32_t kind;  // choice_kind
    decl_node* name;
    range_record* range;
    expr_node* expr;
    choice_record* next;
};

struct element_cell {
    choice_record* choices;  // none for a positional element
    expr_node* expr;
    decl_node* type;
    element_cell* next;
};

// ---------------------------------------------------------------- payloads
// Value kinds of value_record.
enum value_kind : int {
    value_integer = 0,
    value_time = 1,  // femtoseconds held in `real`
    value_real = 2,
    value_string = 3,
    value_real_array = 4,
    value_integer_array = 5,
    value_time_array = 6,
    value_not_static = 7,
    value_record_kind = 9,
    value_composite_array = 10,
    value_access = 11,
};

// Kinds 3 (enumeration literal), 16 (constant), 39 (generic constant), and
// the result of every static evaluation.
struct value_record : payload_record {
    static constexpr bool fits(int kind) {
        return kind_in(kind, {kind_enum_literal, kind_constant, kind_generic_constant});
    }
    std::int32_t kind;  // value_kind
    double real;
    // Value records are among the most numerous records: the element
    // storage of the kinds shares one word. Read the member of `kind` only.
    union {
        double* reals;            // kinds 4 and 6
        std::int32_t* integers;   // kind 5
        value_record** elements;  // kinds 9 and 10
        char* text;               // kind 3
    };
    std::int32_t integer;  // kind 0; element count of kinds 4, 5, 6, 9, 10
    // Kind 5 in memory only: made from a string or bit-string literal, whose
    // type an aggregate may still change.
    bool from_literal;
    decl_node* type;
    expr_node* expr;  // the declaring expression, or none
};
static_assert(sizeof(void*) != 8 || sizeof(value_record) == 48,
              "value records are among the most numerous records");

struct enum_type_payload : payload_record {  // 2
    static constexpr bool fits(int kind) { return kind == kind_enum_type; }
    item_cell* literals;
};

struct subtype_payload : payload_record {  // 4
    static constexpr bool fits(int kind) { return kind == kind_subtype; }
    decl_node* base;
    range_record* constraint;
    decl_node* resolution;
};

struct unit_payload : payload_record {  // 5, 6
    static constexpr bool fits(int kind) {
        return kind_in(kind, {kind_secondary_unit, kind_primary_unit});
    }
    double unit_value;  // value in primary units
    decl_node* unit_type;
};

struct physical_type_payload : payload_record {  // 7
    static constexpr bool fits(int kind) { return kind == kind_physical_type; }
    range_record* physical_range;
    decl_node* base_unit;
    item_cell* secondary_units;
};

struct record_type_payload : payload_record {  // 8
    static constexpr bool fits(int kind) { return kind == kind_record_type; }
    item_cell* elements;
};

struct access_type_payload : payload_record {  // 9
    static constexpr bool fits(int kind) { return kind == kind_access_type; }
    decl_node* designated;
};

struct file_type_payload : payload_record {  // 10
    static constexpr bool fits(int kind) { return kind == kind_file_type; }
    decl_node* file_of;
};

struct array_type_payload : payload_record {  // 11, 38
    static constexpr bool fits(int kind) {
        return kind_in(kind, {kind_constrained_array, kind_unconstrained_array});
    }
    std::int32_t dimensions;
    decl_node* element_type;
    decl_node* base_array;
    item_cell* indexes;
};

struct object_payload : payload_record {  // 13, 37, 56
    static constexpr bool fits(int kind) {
        return kind_in(kind, {kind_variable, kind_allocated_object, kind_record_element});
    }
    decl_node* object_type;  // the element subtype for 56
    expr_node* initial;
};

struct reserved_payload : payload_record {  // 14
    static constexpr bool fits(int kind) { return kind == kind_reserved; }
};

// Entity classes of attribute_payload::entity_class: the kind of the class's
// entities, and these two.
constexpr int entity_class_label = kind_assignment_label;
constexpr int entity_class_group = 62;

struct attribute_payload : payload_record {  // 15
    static constexpr bool fits(int kind) { return kind == kind_attribute; }
    std::int32_t entity_class;
    decl_node* attribute_type;
    item_cell* entity_names;
    expr_node* attribute_value;
};

struct signal_payload : payload_record {  // 17
    static constexpr bool fits(int kind) { return kind == kind_signal; }
    decl_node* signal_type;
    expr_node* default_value;
};

struct file_object_payload : payload_record {  // 18
    static constexpr bool fits(int kind) { return kind == kind_file_object; }
    expr_node* file_name_expr;
    decl_node* file_type;
};

struct alias_payload : payload_record {  // 19
    static constexpr bool fits(int kind) { return kind == kind_alias; }
    decl_node* alias_subtype;
    decl_node* aliased_name;
};

struct component_payload : payload_record {  // 20
    static constexpr bool fits(int kind) { return kind == kind_component; }
    decl_list* component_scope;
    item_cell* generics;
    item_cell* ports;
};

struct selected_name_payload : payload_record {  // 21
    static constexpr bool fits(int kind) { return kind == kind_selected_name; }
    decl_node* prefix;
    std::int32_t suffix;  // name id
};

struct indexed_name_payload : payload_record {  // 22
    static constexpr bool fits(int kind) { return kind == kind_indexed_name; }
    decl_node* prefix;
    expr_cell* indexes;
};

struct slice_name_payload : payload_record {  // 23
    static constexpr bool fits(int kind) { return kind == kind_slice_name; }
    decl_node* prefix;
    range_record* range;
    decl_node* slice_type;
};

struct attribute_name_payload : payload_record {  // 24
    static constexpr bool fits(int kind) { return kind == kind_attribute_name; }
    decl_node* prefix;
    decl_node* attribute;  // kind 15
    expr_node* parameter;
};

struct subprogram_payload : payload_record {  // 25
    static constexpr bool fits(int kind) { return kind == kind_subprogram; }
    std::int32_t level;  // nesting level
    decl_list* region;   // parameters and local declarations
    item_cell* parameters;
    decl_node* result_type;  // none for a procedure
    std::int32_t profile;    // a name id under subprogram_flag::foreign
};

struct architecture_payload : payload_record {  // 26
    static constexpr bool fits(int kind) { return kind == kind_architecture; }
    decl_node* entity;
    use_item* uses;
    decl_list* region;
    std::int32_t top_flag;
    std::int32_t no_instance;    // holds no component instantiation (BEHAVIOR)
    std::int32_t instance_only;  // holds only instances and passive processes (STRUCTURE)
};

struct entity_payload : payload_record {  // 27
    static constexpr bool fits(int kind) { return kind == kind_entity; }
    decl_list* region;
    use_item* uses;
    library_entry* libraries;  // libraries visible when it was analyzed
    item_cell* generics;
    item_cell* ports;
    decl_node* last_architecture;
    decl_node* name_constant;
};

struct configuration_payload : payload_record {  // 28
    static constexpr bool fits(int kind) { return kind == kind_configuration; }
    decl_list* region;
    config_item* block_config;
};

struct block_payload : payload_record {  // 29
    static constexpr bool fits(int kind) { return kind == kind_block; }
    item_cell* generics;
    item_cell* ports;
    item_cell* generic_map;
    item_cell* port_map;
    decl_list* region;
    std::int32_t no_instance;  // as in architecture_payload
    std::int32_t instance_only;
};

struct generate_payload : payload_record {  // 30
    static constexpr bool fits(int kind) { return kind == kind_generate; }
    decl_list* region;
    range_record* for_range;  // discrete range of a `for` scheme
};

struct package_payload : payload_record {  // 31
    static constexpr bool fits(int kind) { return kind == kind_package; }
    decl_list* region;
    use_item* uses;
    use_item* body_uses;
};

struct config_spec_payload : payload_record {  // 32
    static constexpr bool fits(int kind) { return kind == kind_config_spec; }
    label_cell* instances;
    decl_node* component;
    binding_record* binding;
};

struct disconnect_payload : payload_record {  // 33
    static constexpr bool fits(int kind) { return kind == kind_disconnect_spec; }
    decl_cell* disconnect_signals;  // signal names, last name first
    decl_node* disconnect_type;
    expr_node* disconnect_after;
};

struct association_payload : payload_record {  // 34
    static constexpr bool fits(int kind) { return kind == kind_association; }
    std::int32_t actual_kind;  // 0 name, 1 conversion function, 2 expression, 3 open
    expr_node* actual_expr;
    decl_node* actual_name;
    decl_node* conversion;
    decl_node* actual_type;
    formal_record* formal;
};

struct aggregate_payload : payload_record {  // 35
    static constexpr bool fits(int kind) { return kind == kind_aggregate; }
    decl_node* type;
    element_cell* elements;
};

struct call_payload : payload_record {  // 36
    static constexpr bool fits(int kind) { return kind == kind_call; }
    decl_node* subprogram;    // the called subprogram's name node
    item_cell* associations;  // nodes of kind 34
};

struct loop_payload : payload_record {  // 40
    static constexpr bool fits(int kind) { return kind == kind_loop; }
    decl_list* region;  // holds the loop parameter
    std::int32_t active;
};

struct statement_label_payload : payload_record {  // 41, 42
    static constexpr bool fits(int kind) {
        return kind_in(kind, {kind_assertion_label, kind_assignment_label});
    }
    decl_list* region;
};

struct process_payload : payload_record {  // 43
    static constexpr bool fits(int kind) { return kind == kind_process; }
    decl_list* region;
};

struct instance_payload : payload_record {  // 44
    static constexpr bool fits(int kind) { return kind == kind_instance; }
    item_cell* generic_map;
    item_cell* port_map;
    decl_node* config_spec;
    decl_node* component;
    std::int32_t source_line;
};

struct region_payload : payload_record {  // 53, 54 (library: its units)
    static constexpr bool fits(int kind) {
        return kind_in(kind, {kind_region_holder, kind_library});
    }
    decl_list* region;
};

// ---------------------------------------------------------------- allocation
// Zero-filled block; none for size 0; "Out of memory!" and exit 1 when
// memory is exhausted.
void* zalloc(std::size_t size);
// Prints "Out of memory!", lets the host remove partial output and exits
// with status 1.
[[noreturn]] void out_of_memory();
// Releases a block from zalloc (mem_alloc with the pool switch off).
void zfree(void* block);
// Zero-filled bytes from the chunk pool (never freed piece by piece).
void* pool_alloc(std::size_t size);
// pool_alloc when the pool switch is on, else zalloc.
void* mem_alloc(std::size_t size);
// A declaration cell, cut from cells of its own kind: a list's cells then lie
// side by side, and a walk of the list (the object writer's above all) does
// not wait for the memory at each step.
decl_cell* new_decl_cell();
template <class T>
T* alloc_record() {
    if constexpr (std::is_same_v<T, decl_cell>)
        return new_decl_cell();
    else
        return static_cast<T*>(mem_alloc(sizeof(T)));
}
// A NUL-terminated copy of `text` from mem_alloc (texts of value records).
char* new_text(const char* text);

// First chunk of the pool and the payload size table; once at start-up.
void init_pools();
// Bytes of the payload of a kind; 0 for kinds without payload.
std::size_t payload_size(int kind);

decl_node* new_node();
decl_node* new_anon_node(int kind);
// A new node of `kind` named `name`, with its payload.
decl_node* new_named_node(int name, int kind);
expr_node* new_expr();
// A new leaf holding `operand`.
expr_node* new_leaf(decl_node* operand);
// A new operation node `op` over its operands.
expr_node* new_operation(int op, expr_node* left, expr_node* right);
// Turns `node` into a leaf holding `operand`; returns it.
expr_node* into_leaf(expr_node* node, decl_node* operand);
// A static integer range with its direction constant and type.
range_record* new_integer_range(std::int32_t left, std::int32_t right, expr_node* direction,
                                decl_node* type);
void alloc_payload(decl_node* node);
void copy_payload(decl_node* node);
// Frees every cell with its node and the node's payload.
void free_node_list(item_cell* first);
// New cells with the same nodes in the same order (ids and bucket links 0).
decl_cell* copy_list(decl_cell* first);
// Reverses a chain of cells linked through `next` in place; returns the new
// first cell.
template <class Cell>
Cell* reverse_chain(Cell* first) {
    Cell* reversed = nullptr;
    while (first) {
        Cell* next = first->next;
        first->next = reversed;
        reversed = first;
        first = next;
    }
    return reversed;
}
decl_cell* reverse_list(decl_cell* first);

// Object counter, current origin and current unit (see CoreContext).
int next_object_id();

}  // namespace tarn
