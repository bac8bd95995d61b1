// Sequential statements of process and subprogram bodies: the statement
// sequence and its dispatch, and the wait, assertion, report, if, case,
// loop, next, exit, return and null statements. Each rule checks its
// statement while it parses it and writes the statement's code record into
// the current code stream; operands marked "counted" in the rules are
// written only while no error has been counted.
#pragma once

#include "core/token_set.h"

namespace tarn {

struct decl_node;
struct range_record;
struct expr_node;
struct item_cell;

// `wait_allowed`: a wait statement may appear here (a process without a
// sensitivity list, a procedure body).
void sequence_of_statements(bool wait_allowed, const token_set* stop);
// False when the statement was a signal assignment.
bool sequential_statement(bool wait_allowed, const token_set* stop);

void wait_statement(const token_set* stop);
// name { , name }: signals or attribute names, newest first.
item_cell* sensitivity_list(const token_set* stop);
// A BOOLEAN expression.
expr_node* condition(const token_set* stop);
// The sequential form, or (`concurrent`) the implied process of a
// concurrent assertion.
void assertion_statement(bool concurrent, const token_set* stop);
void report_statement(const token_set* stop);
void if_statement(bool wait_allowed, const token_set* stop);
void case_statement(bool wait_allowed, const token_set* stop);
decl_node* loop_statement(bool wait_allowed, const token_set* stop);
// The condition of a while loop or an if generate statement, written with
// the parameter fields of a for scheme empty.
void condition_scheme(const token_set* stop);
// identifier in discrete_range, of a loop or a generate statement: declares
// the parameter, of the range's type, and the anonymous subtype of the range
// on `base` (the range's type when none), writes both; returns the range.
range_record* parameter_specification(decl_node* base, const token_set* stop);
void next_statement(const token_set* stop);
void exit_statement(const token_set* stop);
void return_statement(const token_set* stop);
void null_statement(const token_set* stop);
int label_identifier(const token_set* stop);

// The line word of the statement record being written: the line of the
// last accepted token.
int statement_line();
// True while no error has been counted: the operands marked counted may
// be written.
bool writing_operands();

}  // namespace tarn
