// Scanner: turns the characters of the source file into tokens (token
// numbers of core/name_table.h), counts lines for diagnostics and code records,
// and keeps a ring of tokens read ahead for the parser.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

namespace tarn {

// The end-of-file marker: end of file, a byte 26 (control-Z) and a byte 25
// all read as this character.
constexpr int eof_char = 25;

// Identifiers, extended identifiers and literals hold at most this many
// characters; one more is the fatal "C0200 : String too long".
constexpr int max_token_text = 1023;

struct token {
    int kind = 0;         // token number
    int value = 0;        // NAME: name id; strings: literal number; character: code
    double number = 0.0;  // INTEGER NUMBER and REAL NUMBER
};

class Scanner {
public:
    static constexpr int ring_size = 16;

    Scanner();
    ~Scanner();
    Scanner(const Scanner&) = delete;
    Scanner& operator=(const Scanner&) = delete;

    // Reads from `source` from now on (the scanner does not own it).
    void attach(std::FILE* source);

    // Steps to the next character. Inline for the usual case, a byte of
    // the buffer after a character that ends no line.
    void next_char() {
        if (ch_ != '\n' && !at_end_ && pos_ < end_) {
            int b = buffer_[pos_];
            if (b != 26 && b != eof_char) {
                ++pos_;
                ch_ = b;
                return;
            }
        }
        next_char_slow();
    }
    void skip_line();
    // Scans the next token into `t`.
    void scan_token(token& t);
    void next_token();
    void peek_tokens(int n);
    // Entry k of the lookahead ring: the (k+1)-th token after the current one.
    const token& peeked(int k) const { return ring_[(head_ + k) % ring_size]; }

    token current;   // the token the parser looks at
    token previous;  // the current token before the last next_token

    int line = 1;                   // line of the current character
    int last_token_line = 1;        // line of the last accepted token
    bool syntax_error_flag = true;  // a new line was started (the first one too)

private:
    int read_byte() {
        if (pos_ < end_) return buffer_[pos_++];
        return refill() ? buffer_[pos_++] : -1;
    }
    int peek_byte();
    bool refill();
    void next_char_slow();

    // Appends c to the work buffer; the 1024th character is fatal.
    void keep(int c) {
        if (length_ == max_token_text) too_long();
        text_[length_++] = static_cast<char>(c);
    }
    [[noreturn]] static void too_long();

    void scan_identifier(token& t);
    void scan_extended_identifier(token& t);
    void scan_number(token& t);
    std::int32_t scan_digits();
    void scan_based(token& t, std::int32_t base, int mark);
    int scan_string();

    std::FILE* source_ = nullptr;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;  // the end-of-file marker was read

    int ch_ = 0;             // current character
    int previous_kind_ = 0;  // kind of the previously scanned token

    char text_[max_token_text + 1];
    int length_ = 0;

    token ring_[ring_size];
    int head_ = 0;
    int count_ = 0;
};

// The scanner of the installed analyzer.
void next_char();
void next_token();
void peek_tokens(int n);
const token& peeked_token(int k);
const token& current_token();
const token& previous_token();

}  // namespace tarn
