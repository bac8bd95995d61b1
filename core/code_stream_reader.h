// The code-stream reader: names, expressions, ranges, choices, waveforms and
// statement lists of the code-stream form (core/code_stream.h) back into
// memory, and whole code sections into code units. Items are read from the
// current object file; name ids are translated with map_name and object ids
// through the object-id table of the object-file reader, which must have
// read the declarations of the same file first.
//
// References to declarations of other object files (Name tag 32) become
// placeholder nodes (kind 63), one per distinct declaration: equal name,
// unit, origin and profile give the same node.
#pragma once

#include <cstdint>

namespace tarn {

struct choice_record;
struct decl_list;
struct decl_node;
struct expr_node;
struct item_cell;
struct range_record;

// ---------------------------------------------------------------- statements
struct waveform_element {
    expr_node* value;  // none for `null`
    expr_node* after;  // none without `after`
    waveform_element* next;
};

struct conditional_waveform {
    waveform_element* waveform;
    expr_node* condition;  // none for the last one without `when`
    conditional_waveform* next;
};

struct selected_waveform {
    waveform_element* waveform;
    choice_record* choices;
    selected_waveform* next;
};

struct stmt_record;

// Operand records, by opcode.
struct wait_operands {  // 1
    item_cell* sensitivity;
    expr_node* condition;
    expr_node* timeout;
};
struct assertion_operands {  // 2
    expr_node* condition;
    expr_node* report;
    expr_node* severity;
};
struct report_operands {  // 3
    expr_node* report;
    expr_node* severity;
};
struct signal_assignment_operands {  // 4
    std::int32_t delay;
    expr_node* reject;
    decl_node* target;
    waveform_element* waveform;
};
struct node_expr_operands {  // 6 target, 11 and 12 loop, 13 type
    decl_node* node;
    expr_node* expr;
};
struct call_operands {  // 7
    decl_node* procedure;
    item_cell* associations;
};
struct if_branch {         // 8: one per branch
    expr_node* condition;  // none for `else`
    stmt_record* statements;
    if_branch* next;
};
struct case_alternative {
    choice_record* choices;
    stmt_record* statements;
    case_alternative* next;
};
struct case_operands {  // 9
    expr_node* selector;
    decl_node* selector_type;
    case_alternative* alternatives;
};
struct process_operands {  // 16
    decl_node* process;
    item_cell* sensitivity;
    stmt_record* body;
};
struct loop_operands {  // 17 loop, 18 generate
    decl_node* node;
    expr_node* condition;
    decl_node* parameter;
    range_record* range;  // the constraint of `subtype`
    decl_node* subtype;
    stmt_record* body;
};
struct block_operands {  // 19
    decl_node* block;
    decl_node* node;
    stmt_record* body;
};
struct subprogram_body_operands {  // 21
    decl_node* subprogram;
    stmt_record* body;
};
struct conditional_assignment_operands {  // 23
    std::int32_t delay;
    expr_node* reject;
    decl_node* target;
    conditional_waveform* waveforms;
};
struct selected_assignment_operands {  // 24
    std::int32_t delay;
    expr_node* selector;
    expr_node* reject;
    decl_node* target;
    decl_node* selector_type;
    selected_waveform* waveforms;
};
struct node_pair_operands {  // 34 (design images)
    decl_node* first;
    decl_node* second;
    item_cell* names;  // also the port map of a block `first`
};
struct instance_block_operands {  // 35 (design images)
    decl_node* node;
    decl_node* block;     // new anonymous block with both maps
    decl_node* instance;  // the instance it stands for, while elaborating; none when read
};

struct stmt_record {
    std::int32_t opcode;
    std::int32_t file;  // name id of the source file
    std::int32_t line;
    void* operands;  // record of the opcode; none for 14 and 30
    stmt_record* next;

    template <class T>
    T* as() const {
        return static_cast<T*>(operands);
    }
};

// A design unit, package, package body or subprogram body of a code section.
struct code_unit {
    std::int32_t file;  // name id of the object file; 0 for a body met as statement
    decl_node* node;
    stmt_record* statements;  // list head; none for packages
    code_unit* next;
};

// ---------------------------------------------------------------- readers
// Each reads one item sequence; `tag`-returning readers give the first
// integer read (-1 for none).
std::int32_t read_name(decl_node** to);
// The same for a name record of the declaration section, which defines its
// own id with the node read: a reference to a declaration not read yet
// reads as none instead of being completed later.
std::int32_t read_name_no_forward(decl_node** to);
// 1 when an expression was read, 0 for -1.
int read_expr(expr_node** to);
void read_range(range_record** to);
void read_name_list(item_cell** to);
// Fills the choices of an aggregate element or a case alternative (`first`
// receives the chain). With `relabel`, a first choice that reads as a
// placeholder becomes an interface object (a record element of another file).
void read_choices(choice_record** first, bool relabel);
void read_waveform(waveform_element** to);
void read_conditional_waveforms(conditional_waveform** to);
void read_selected_waveforms(selected_waveform** to);
// A statement list up to and including its closing -1; returns its head.
stmt_record* read_stmt();
// A whole code section up to the tag 29; its units follow `*list`.
void read_units(code_unit** list);
// Reverses the region of every process of a block's region.
void reverse_process_regions(decl_list* region);

}  // namespace tarn
