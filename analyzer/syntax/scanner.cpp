#include "analyzer/syntax/scanner.h"

#include <array>
#include <cmath>
#include <string_view>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/syntax/diagnostics.h"
#include "core/files.h"
#include "core/name_table.h"

namespace tarn {

namespace {

constexpr std::size_t buffer_size = 1 << 16;

// Character classes are ASCII only.
constexpr bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Letters, digits and the underline, by table: the identifier loop's test.
constexpr auto word_chars = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = is_letter(c) || is_digit(c) || c == '_';
    return table;
}();
inline bool is_word_char(int c) { return c >= 0 && word_chars[static_cast<unsigned>(c)]; }

// Value of a hexadecimal digit, -1 for any other character.
inline int hex_value(int c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

constexpr std::int32_t int32_max = 2147483647;

}  // namespace

Scanner::Scanner() : buffer_(new unsigned char[buffer_size]) {}

Scanner::~Scanner() = default;

void Scanner::attach(std::FILE* source) {
    source_ = source;
    pos_ = end_ = 0;
    at_end_ = false;
}

bool Scanner::refill() {
    if (!source_) return false;
    end_ = std::fread(buffer_.get(), 1, buffer_size, source_);
    pos_ = 0;
    return end_ > 0;
}

// The byte after the current character, not consumed; -1 at end of file.
int Scanner::peek_byte() {
    if (pos_ < end_) return buffer_[pos_];
    return refill() ? buffer_[pos_] : -1;
}

void Scanner::too_long() { fatal("C0200 : String too long"); }

// A new line, the end of the buffer or of the file.
void Scanner::next_char_slow() {
    if (ch_ == '\n') {
        ++line;
        syntax_error_flag = true;
    }
    if (at_end_) {
        ch_ = eof_char;
        return;
    }
    int b = read_byte();
    if (b < 0 || b == 26 || b == eof_char) {
        ch_ = eof_char;
        at_end_ = true;
    } else {
        ch_ = b;
    }
}

// Called at the second '-' of a comment. Bytes are taken as they are: a
// control-Z inside a comment does not end the file.
void Scanner::skip_line() {
    while (ch_ != '\n') {
        int b = read_byte();
        if (b < 0) {
            ch_ = eof_char;
            at_end_ = true;
            break;
        }
        ch_ = b;
    }
    ++last_token_line;
    syntax_error_flag = true;
}

// Scans straight into the token the parser or the ring reads next: a copy
// of a token just written field by field stalls on the narrower stores.
void Scanner::scan_token(token& t) {
    int previous = previous_kind_;
    t.value = 0;
    t.number = 0.0;
    for (;;) {
        while (is_space(ch_)) next_char();
        int c = ch_;
        switch (c) {
        case '"':
        case '%':  // the replacement of the quotation mark
            t.kind = tok_string;
            t.value = scan_string();
            break;
        case '&':
            t.kind = tok_ampersand;
            next_char();
            break;
        case '(':
            t.kind = tok_lparen;
            next_char();
            break;
        case ')':
            t.kind = tok_rparen;
            next_char();
            break;
        case '+':
            t.kind = tok_plus;
            next_char();
            break;
        case ',':
            t.kind = tok_comma;
            next_char();
            break;
        case '.':
            t.kind = tok_dot;
            next_char();
            break;
        case ';':
            t.kind = tok_semicolon;
            next_char();
            break;
        case '[':
            t.kind = tok_lbracket;
            next_char();
            break;
        case ']':
            t.kind = tok_rbracket;
            next_char();
            break;
        case '|':
        case '!':  // the replacement of the vertical line
            t.kind = tok_bar;
            next_char();
            break;
        case '*':
            next_char();
            if (ch_ == '*') {
                t.kind = tok_double_star;
                next_char();
            } else
                t.kind = tok_star;
            break;
        case '-':
            next_char();
            if (ch_ == '-') {
                skip_line();
                continue;  // the kind remembered above stays
            }
            t.kind = tok_minus;
            break;
        case '/':
            next_char();
            if (ch_ == '=') {
                t.kind = tok_ne;
                next_char();
            } else
                t.kind = tok_slash;
            break;
        case ':':
            next_char();
            if (ch_ == '=') {
                t.kind = tok_assign;
                next_char();
            } else
                t.kind = tok_colon;
            break;
        case '=':
            next_char();
            if (ch_ == '>') {
                t.kind = tok_arrow;
                next_char();
            } else
                t.kind = tok_eq;
            break;
        case '>':
            next_char();
            if (ch_ == '=') {
                t.kind = tok_ge;
                next_char();
            } else
                t.kind = tok_gt;
            break;
        case '<':
            next_char();
            if (ch_ == '=') {
                t.kind = tok_le;
                next_char();
            } else if (ch_ == '>') {
                t.kind = tok_box;
                next_char();
            } else
                t.kind = tok_lt;
            break;
        case '\'':
            next_char();
            // A character literal needs a closing apostrophe two characters
            // on and must not follow a NAME (x'length, a'b'c are ticks).
            if (ch_ != eof_char && peek_byte() == '\'' && previous != tok_name) {
                t.kind = tok_char;
                t.value = static_cast<signed char>(ch_);
                next_char();
                next_char();
            } else {
                t.kind = tok_tick;
            }
            break;
        case '\\':
            if (vhdl93_mode()) {
                scan_extended_identifier(t);
            } else {
                t.kind = tok_unknown;
                next_char();
            }
            break;
        case eof_char:
            t.kind = tok_eof;  // not consumed
            break;
        default:
            if (is_digit(c)) {
                scan_number(t);
            } else if (is_letter(c)) {
                int lower = c | 0x20;
                const int next = peek_byte();
                if ((lower == 'b' || lower == 'o' || lower == 'x') && (next == '"' || next == '%')) {
                    t.kind = lower == 'b'   ? tok_bit_string_b
                             : lower == 'o' ? tok_bit_string_o
                                            : tok_bit_string_x;
                    next_char();
                    t.value = scan_string();
                } else {
                    scan_identifier(t);
                    if (t.kind == kw_range && previous == tok_tick) {
                        t.kind = tok_name;
                        t.value = id_range_attribute;
                    }
                }
            } else {
                t.kind = tok_unknown;
                next_char();
            }
            break;
        }
        break;
    }
    previous_kind_ = t.kind;
}

// The usual identifier ends inside the buffer and is looked up where it
// lies; one that reaches the end of the buffer is gathered character by
// character.
void Scanner::scan_identifier(token& t) {
    std::string_view text;
    if (pos_ > 0 && buffer_[pos_ - 1] == ch_) {
        const unsigned char* first = &buffer_[pos_ - 1];
        const unsigned char* p = first + 1;
        const unsigned char* end = buffer_.get() + end_;
        while (p < end && is_word_char(*p)) ++p;
        if (p < end && p - first <= max_token_text) {
            text = std::string_view(reinterpret_cast<const char*>(first),
                                    static_cast<std::size_t>(p - first));
            pos_ = static_cast<std::size_t>(p - buffer_.get());
            ch_ = p[-1];
            next_char();  // within the buffer: the text stays in place
        }
    }
    if (text.empty()) {
        length_ = 0;
        do {
            keep(ch_);
            next_char();
        } while (is_word_char(ch_));
        text = std::string_view(text_, length_);
    }
    int kind = name_kind_name;
    int id = lookup_name(text, &kind);
    if (kind == name_kind_reserved) {
        t.kind = id;
    } else {
        t.kind = tok_name;
        t.value = id;
    }
}

// \text\ ; a line end or the end of the file before the closing backslash
// ends the text instead (C0147).
void Scanner::scan_extended_identifier(token& t) {
    length_ = 0;
    keep(ch_);
    for (;;) {
        next_char();
        int c = ch_;
        if (c == '\\') {
            keep(c);
            break;
        }
        if (c == '\r' || c == '\n' || c == eof_char) {
            print_error("C0147 : Unterminated extended identifier");
            keep(c);
            break;
        }
        keep(c);
    }
    t.kind = tok_name;
    t.value = lookup_name(std::string_view(text_, length_));
    next_char();
}

// Up to 255 decimal digits, underscores after each skipped; a value above
// 2147483647 is "C0171 : Numeric literal out of range" and gives 2147483647.
std::int32_t Scanner::scan_digits() {
    std::int64_t value = 0;
    bool overflow = false;
    for (int n = 0; n < 255 && is_digit(ch_); ++n) {
        if (!overflow) {
            value = value * 10 + (ch_ - '0');
            if (value > int32_max) overflow = true;
        }
        next_char();
        while (ch_ == '_') next_char();
    }
    if (overflow) {
        print_error("C0171 : Numeric literal out of range");
        return int32_max;
    }
    return static_cast<std::int32_t>(value);
}

void Scanner::scan_number(token& t) {
    std::int32_t integer_part = scan_digits();
    int base = 10;
    t.kind = tok_integer;
    t.number = integer_part;
    if (ch_ == '.') {
        next_char();
        t.kind = tok_real;
        double value = integer_part;
        double scale = 1.0;
        while (is_digit(ch_)) {
            scale *= 10.0;
            value += (ch_ - '0') / scale;
            next_char();
            while (ch_ == '_') next_char();
        }
        t.number = value;
    } else if (ch_ == '#' || (ch_ == ':' && hex_value(peek_byte()) >= 0)) {
        // ':' replaces both sharps of a based literal.
        const int mark = ch_;
        next_char();
        scan_based(t, integer_part, mark);
        base = integer_part;
    }
    if (ch_ == 'E' || ch_ == 'e') {
        next_char();
        bool negative = false;
        if (ch_ == '-' || ch_ == '+') {
            negative = ch_ == '-';
            next_char();
        }
        std::int32_t exponent = scan_digits();
        if (negative) exponent = -exponent;
        t.number *= std::pow(static_cast<double>(base), exponent);
        if (exponent < 0) t.kind = tok_real;
    }
}

// After "base#": digits up to '#', '.' or the end of the file (white space
// is no terminator here), an optional fraction, and the closing '#'. The
// sharp is `mark`, '#' or its replacement ':'.
void Scanner::scan_based(token& t, std::int32_t base, int mark) {
    if (base < 2 || base > 16) fatal("C0143 : Invalid base");
    auto skip_underscores = [this] {
        while (ch_ == '_') next_char();
    };
    skip_underscores();
    std::int64_t value = 0;
    bool overflow = false;
    while (ch_ != mark && ch_ != '.' && ch_ != eof_char) {
        int d = hex_value(ch_);
        if (d < 0) {
            print_error(format_message("C0132 : Invalid digit for based literal, base %d", base));
        } else if (d >= base) {
            print_error(format_message("C0132 : Invalid digit for base %d", base));
        } else if (!overflow) {
            value = value * base + d;
            if (value > int32_max) overflow = true;
        }
        next_char();
        skip_underscores();
    }
    if (overflow) {
        print_error("C0171 : Numeric literal out of range");
        value = int32_max;
    }
    t.kind = tok_integer;
    t.number = static_cast<double>(value);
    if (ch_ == '.') {
        next_char();
        t.kind = tok_real;
        double fraction = 0.0;
        double scale = 1.0;
        while (ch_ != mark && ch_ != eof_char) {
            int d = hex_value(ch_);
            if (d < 0 || d >= base) {
                print_error(
                    format_message("C0132 : Invalid digit for based literal, base %d", base));
            } else {
                scale *= base;
                fraction += d / scale;
            }
            next_char();
            skip_underscores();
        }
        t.number += fraction;
    }
    if (ch_ == mark) next_char();
}

// At the opening quotation mark of a string or bit string, or its
// replacement '%' which then closes it too; returns the literal's number in
// the string-literal list.
int Scanner::scan_string() {
    int start_line = last_token_line;
    const int mark = ch_;
    next_char();
    length_ = 0;
    bool terminated = false;
    while (ch_ != eof_char) {
        if (ch_ == mark) {
            next_char();
            if (ch_ != mark) {
                terminated = true;
                break;
            }
        }
        keep(ch_);
        next_char();
    }
    if (!terminated)
        print_error(format_message("C0133 : Error on line %d: Non-terminating string", start_line));
    return add_string_literal(std::string_view(text_, length_));
}

void Scanner::next_token() {
    // Field by field, as the scanner wrote them: one wide load over
    // narrower stores still in flight stalls.
    previous.kind = current.kind;
    previous.value = current.value;
    previous.number = current.number;
    if (count_ > 0) {
        current = ring_[head_];
        head_ = (head_ + 1) % ring_size;
        --count_;
    } else {
        scan_token(current);
    }
}

void Scanner::peek_tokens(int n) {
    if (n > ring_size) fatal("C0034 : Internal error: peek_tokens");
    while (count_ < n) {
        scan_token(ring_[(head_ + count_) % ring_size]);
        ++count_;
    }
}

void next_char() { analyzer().scanner.next_char(); }
void next_token() { analyzer().scanner.next_token(); }
void peek_tokens(int n) { analyzer().scanner.peek_tokens(n); }
const token& peeked_token(int k) { return analyzer().scanner.peeked(k); }
const token& current_token() { return analyzer().scanner.current; }
const token& previous_token() { return analyzer().scanner.previous; }

}  // namespace tarn
