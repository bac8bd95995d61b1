/*
 * Holds the steps the recursive-descent rules share: accepting tokens, closing constructs and
 * recovering from syntax errors. On a mismatch expect hands over to syntax_error, which skips to a
 * token of the stop set or the end of the file, so the caller resumes at a token it can handle.
 * The scanner's current token is the only lookahead.
 */
#include "analyzer/syntax/parser_primitives.h"

#include <cmath>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/syntax/rule_support.h"
#include "core/name_table.h"

namespace tarn {

void syntax_error(const token_set* stop, bool not_expecting, int token) {
    Scanner& s = analyzer().scanner;
    if (s.syntax_error_flag) print_error("C0049 : Syntax error");
    while (s.current.kind != tok_eof && !set_member(stop, s.current.kind)) {
        s.last_token_line = s.line;
        s.next_token();
    }
    if (s.syntax_error_flag) {
        std::string detail = not_expecting ? "    Not expecting " : "    Expecting ";
        detail += token_display(token);
        detail += " skipping input up to ";
        detail += token_display(s.current.kind);
        detail += '.';
        print_line(detail);
    }
    // Cleared even when nothing was printed; until the flag is raised again, further errors still
    // skip tokens but stay silent.
    s.syntax_error_flag = false;
}

void check_follow(const token_set* stop) {
    int kind = analyzer().scanner.current.kind;
    if (!set_member(stop, kind)) syntax_error(stop, true, kind);
}

void expect(int token, const token_set* stop) {
    Scanner& s = analyzer().scanner;
    if (s.current.kind == token) {
        s.last_token_line = s.line;
        s.next_token();
    } else {
        // The wanted token is not consumed here, even when skipping stops right at it; it stays
        // current for the caller.
        syntax_error(stop, false, token);
    }
}

int accept_identifier(const token_set* stop) {
    const token& t = analyzer().scanner.current;
    // Read before expect, because t refers to the scanner's current token, which expect replaces.
    int id = t.kind == tok_name ? t.value : -1;
    expect(tok_name, stop);
    return id;
}

void end_of_statement(int keyword, const token_set* stop) {
    LocalSet tail;
    // Each step's set names what may still follow: if `end` is missing from "end if;", skipping
    // stops at `if` and the next expect carries on normally.
    stop_set(tail, stop, {}, {keyword, tok_semicolon});
    expect(kw_end, tail);
    LocalSet last;
    stop_set(last, stop, {}, {tok_semicolon});
    expect(keyword, last);
    expect(tok_semicolon, stop);
}

void end_of_labelled(int keyword, int label, const char* mismatch, const token_set* stop) {
    LocalSet tail;
    stop_set(tail, stop, {}, {keyword, tok_name, tok_semicolon});
    expect(kw_end, tail);
    LocalSet last;
    stop_set(last, stop, {}, {tok_name, tok_semicolon});
    expect(keyword, last);
    if (token_kind() == tok_name) {
        LocalSet local;
        stop_set(local, stop, {}, {tok_semicolon});
        if (accept_identifier(local) != label) print_error(mismatch);
    }
    expect(tok_semicolon, stop);
}

bool others_or_all(std::uint32_t& flags) {
    if (token_kind() == kw_others) {
        accept_token();
        flags |= spec_flag::others;
        return true;
    }
    if (token_kind() == kw_all) {
        accept_token();
        flags |= spec_flag::all;
        return true;
    }
    return false;
}

double integer_value() {
    const token& t = analyzer().scanner.current;
    // Only integer literals are limited: 2147483648 passes, 2147483649 is reported and becomes
    // 1.0, and a real of any size is returned unchanged.
    if (t.kind == tok_integer && std::fabs(t.number) > 2147483648.0) {
        print_error("C0032 : Integer range overflow");
        return 1.0;
    }
    return t.number;
}

}  // namespace tarn
