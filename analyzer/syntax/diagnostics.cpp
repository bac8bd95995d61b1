/*
 * Prints the analyzer's messages to the stream held in Diagnostics. A positioned message first
 * raises its count, then goes through one formatter that adds path and line once a source is open;
 * plain and progress lines carry no position and leave the counts alone. Display texts of tokens
 * come from a fixed table, with the name table as fallback.
 */
#include "analyzer/syntax/diagnostics.h"

#include "analyzer/driver/analyzer_context.h"
#include "core/name_table.h"

namespace tarn {

namespace {

// The text may lack a terminating NUL, so its length is passed as the precision of %.*s.
void print_positioned(const char* what, int line, std::string_view text) {
    Diagnostics& d = analyzer().diagnostics;
    if (d.source_path)
        std::fprintf(d.out, "%s(%d): %s %.*s\n", d.source_path->c_str(), line, what,
                     static_cast<int>(text.size()), text.data());
    else
        std::fprintf(d.out, "%s %.*s\n", what, static_cast<int>(text.size()), text.data());
}

}  // namespace

void print_error(std::string_view text) {
    AnalyzerContext& a = analyzer();
    ++a.diagnostics.error_count;
    print_positioned("Error", a.scanner.line, text);
}

void print_constraint(std::string_view text) {
    AnalyzerContext& a = analyzer();
    ++a.diagnostics.error_count;
    print_positioned("Constraint", a.scanner.last_token_line, text);
}

void print_warning(std::string_view text) {
    AnalyzerContext& a = analyzer();
    ++a.diagnostics.warning_count;
    print_positioned("Warning", a.scanner.last_token_line, text);
}

void print_line(std::string_view text) {
    std::FILE* out = analyzer().diagnostics.out;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fputc('\n', out);
}

void print_progress(const std::string& line) {
    print_line(line);
    Diagnostics& d = analyzer().diagnostics;
    // Must follow print_line, so that the line is already in the stream when the flusher is told
    // about it.
    d.progress.printed(d.out);
}

std::string token_display(int token) {
    if (token == tok_char) return "a character";
    const char* text;
    switch (token) {
    case tok_lparen: text = "("; break;
    case tok_rparen: text = ")"; break;
    case tok_comma: text = ","; break;
    case tok_star: text = "*"; break;
    case tok_bar: text = "|"; break;
    case tok_semicolon: text = ";"; break;
    case tok_eq: text = "="; break;
    case tok_colon: text = ":"; break;
    case tok_lt: text = "<"; break;
    case tok_gt: text = ">"; break;
    case tok_dot: text = "."; break;
    case tok_ampersand: text = "&"; break;
    case tok_tick: text = "'"; break;
    case tok_plus: text = "+"; break;
    case tok_minus: text = "-"; break;
    case tok_slash: text = "/"; break;
    case tok_real: text = "REAL NUMBER"; break;
    case tok_integer: text = "INTEGER NUMBER"; break;
    case tok_name: text = "NAME"; break;
    case tok_arrow: text = "=>"; break;
    case tok_double_star: text = "**"; break;
    case tok_assign: text = ":="; break;
    case tok_unknown: text = "UNKNOWN"; break;
    case tok_eof: text = "END OF FILE"; break;
    case tok_ne: text = "/="; break;
    case tok_ge: text = ">="; break;
    case tok_le: text = "<="; break;
    case tok_box: text = "<>"; break;
    case tok_bit_string_b:
    case tok_bit_string_o:
    case tok_bit_string_x:
    case tok_string: text = "STRING"; break;
    case tok_comment: text = "COMMENT"; break;
    case id_range_attribute: text = "range"; break;
    // Keywords land here: their token kinds double as name ids, so get_name yields their spelling.
    default: text = get_name(token); break;
    }
    std::string shown = "[";
    shown += text;
    shown += ']';
    return shown;
}

void print_token(int token) {
    std::string shown = token_display(token);
    std::fwrite(shown.data(), 1, shown.size(), analyzer().diagnostics.out);
}

}  // namespace tarn
