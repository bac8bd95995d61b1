// The code stream: the binary form of statements and of the names,
// expressions, ranges and choices inside them. Items are 4-byte integers,
// 8-byte reals and NUL-terminated texts with nothing between them; only the
// grammar tells what comes next, and -1 closes lists and stands for a
// missing item. The writers below write to core().code_stream: the
// analyzer's current code file, or the object file while the object writer
// stores expression and name records.
//
//   Name        -1 | 0 id | 32 name origin unit profile
//               | 16 value-kind Name(type) value | 21 suffix|-1 Name(prefix)
//               | 22 Name Expression... -1 | 23 Name Range
//               | 24 Name Name(attribute) Expression
//               | 34 actual-kind formal Name|Expression Name(type)
//               | 35 Name(type) { Expression Choices } -1
//               | 36 Name Names
//   Expression  -1 | op sign (op 0: Name | Expression Expression)
//   Range       Name(type) Expression(direction) kind bounds
//   Choices     { kind Name|Range|Expression|- } -1
//   Names       { Name } -1
#pragma once

#include <cstdint>

namespace tarn {

struct decl_node;
struct expr_node;
struct range_record;
struct item_cell;
struct choice_record;

// First integers of a Name.
enum name_tag : int {
    name_none = -1,
    name_local = 0,            // object id of a declaration of this file
    name_constant_value = 16,  // anonymous constant written with its value
    name_selected = 21,
    name_indexed = 22,
    name_slice = 23,
    name_attribute = 24,
    name_outside = 32,  // declaration loaded from another object file
    name_association = 34,
    name_aggregate = 35,
    name_call = 36,
};

// Statement opcodes; a statement record is opcode, line word, operands.
enum statement_opcode : int {
    op_wait = 1,
    op_assertion = 2,
    op_report = 3,
    op_signal_assignment = 4,
    op_waveform_element = 5,  // introduces a waveform element
    op_variable_assignment = 6,
    op_procedure_call = 7,
    op_if = 8,  // also introduces elsif / else parts
    op_case = 9,
    op_case_alternative = 10,
    op_next = 11,
    op_exit = 12,
    op_return = 13,
    op_null = 14,
    op_process = 16,
    op_loop = 17,
    op_generate = 18,
    op_block = 19,
    op_subprogram_body = 21,
    op_conditional_assignment = 23,
    op_selected_assignment = 24,
    op_instance = 31,
};

// Unit code records of the code section.
enum unit_code_tag : int {
    code_subprogram_body = 21,
    code_package_end = 22,
    code_entity = 25,
    code_architecture = 26,
    code_package = 27,
    code_package_body = 28,
    code_end = 29,
};

// Bits of the delay word of concurrent signal assignments.
constexpr int delay_guarded = 1;
constexpr int delay_transport = 2;
constexpr int delay_postponed = 4;

// The line word: the source line in the low 16 bits (the analyzer leaves
// the file name id in the high half 0).
constexpr std::int32_t line_word(int line) { return line & 0xFFFF; }

// One integer, real or text item.
void put_code_int(std::int32_t value);
void put_code_real(double value);
void put_code_text(const char* text);

void dump_name(decl_node* node);
void dump_name_list(item_cell* first);
void dump_expr(expr_node* expr);
void dump_range(range_record* range);
void dump_choices(choice_record* first);

}  // namespace tarn
