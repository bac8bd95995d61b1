// Parser primitives: syntax errors with recovery, and the steps every
// recursive-descent rule is made of. Every rule takes its caller's stop set,
// builds a local one for each step (core/token_set.h LocalSet), and calls
// check_follow with its own stop set before it returns.
#pragma once

#include <cstdint>

#include "core/token_set.h"

namespace tarn {

// Reports "C0049 : Syntax error" (at most once per source line), skips
// tokens up to one in `stop` or END OF FILE, and prints the detail line
// "    Expecting [x] skipping input up to [y]." ("Not expecting" when
// `not_expecting` is set).
void syntax_error(const token_set* stop, bool not_expecting, int token);

// A syntax error when the current token is not in `stop`.
void check_follow(const token_set* stop);

// Accepts `token` when it is the current one; otherwise reports it missing.
void expect(int token, const token_set* stop);

// The current token's name id when it is a NAME, else -1; then
// expect(NAME, stop).
int accept_identifier(const token_set* stop);

// "end" keyword ";" closing a compound construct.
void end_of_statement(int keyword, const token_set* stop);

// "end" keyword [ simple name ] ";" closing a labelled statement; a simple
// name other than `label` reports `mismatch`.
void end_of_labelled(int keyword, int label, const char* mismatch, const token_set* stop);

// Value of the current literal token (not consumed); an INTEGER NUMBER whose
// magnitude exceeds 2147483648 reports "C0032 : Integer range overflow" and
// yields 1.0.
double integer_value();

// `others` or `all` in place of a specification's name list: accepted and
// recorded in `flags` as 1 or 2; false when neither is the current token.
bool others_or_all(std::uint32_t& flags);

}  // namespace tarn
