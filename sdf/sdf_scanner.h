// The SDF scanner: keywords, names, numbers, strings, operators, bit
// literals and edges, with a look-ahead queue for the parser.
//
// The whole input is held in memory, so backing up is exact. Names other
// than keywords are entered into the installed name table (core/names.h) and
// share their ids with the design's names.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// Token numbers; all below the parser's token-set size.
enum sdf_token : int {
    sdf_tok_eof,
    sdf_tok_name,
    sdf_tok_number,
    sdf_tok_string,
    sdf_tok_bad,  // a character that starts no token
    sdf_tok_edge_0z,
    sdf_tok_edge_1z,
    sdf_tok_bit_b0,  // 'b0 'b1 'B0 'B1
    sdf_tok_bit_b1,
    sdf_tok_bit_B0,
    sdf_tok_bit_B1,
    // punctuation
    sdf_tok_lparen,
    sdf_tok_rparen,
    sdf_tok_star,
    sdf_tok_plus,
    sdf_tok_minus,
    sdf_tok_comma,
    sdf_tok_colon,
    sdf_tok_question,
    sdf_tok_lbracket,
    sdf_tok_rbracket,
    sdf_tok_lbrace,
    sdf_tok_rbrace,
    sdf_tok_percent,
    sdf_tok_slash,
    // operators
    sdf_tok_eq,           // ==
    sdf_tok_eq3,          // ===
    sdf_tok_not,          // !
    sdf_tok_ne,           // !=
    sdf_tok_ne3,          // !==
    sdf_tok_amp,          // &
    sdf_tok_and,          // &&
    sdf_tok_bar,          // |
    sdf_tok_or,           // ||
    sdf_tok_tilde,        // ~
    sdf_tok_tilde_amp,    // ~&
    sdf_tok_tilde_bar,    // ~|
    sdf_tok_tilde_caret,  // ~^
    sdf_tok_caret,        // ^
    sdf_tok_caret_tilde,  // ^~
    sdf_tok_lt,
    sdf_tok_le,
    sdf_tok_shl,  // <<
    sdf_tok_gt,
    sdf_tok_ge,
    sdf_tok_shr,  // >>
    // keywords, in the order of the keyword table
    sdf_kw_delayfile,
    sdf_kw_sdfversion,
    sdf_kw_design,
    sdf_kw_date,
    sdf_kw_vendor,
    sdf_kw_program,
    sdf_kw_version,
    sdf_kw_divider,
    sdf_kw_voltage,
    sdf_kw_process,
    sdf_kw_temperature,
    sdf_kw_timescale,
    sdf_kw_ns,
    sdf_kw_ps,
    sdf_kw_us,
    sdf_kw_cell,
    sdf_kw_celltype,
    sdf_kw_instance,
    sdf_kw_z0,
    sdf_kw_z1,
    sdf_kw_correlation,
    sdf_kw_delay,
    sdf_kw_pathpulse,
    sdf_kw_globalpathpulse,
    sdf_kw_absolute,
    sdf_kw_iopath,
    sdf_kw_posedge,
    sdf_kw_negedge,
    sdf_kw_cond,
    sdf_kw_port,
    sdf_kw_interconnect,
    sdf_kw_netdelay,
    sdf_kw_device,
    sdf_kw_increment,
    sdf_kw_timingcheck,
    sdf_kw_setup,
    sdf_kw_hold,
    sdf_kw_setuphold,
    sdf_kw_recovery,
    sdf_kw_skew,
    sdf_kw_width,
    sdf_kw_period,
    sdf_kw_nochange,
    sdf_kw_pathcontraint,
    sdf_kw_sum,
    sdf_kw_diff,
    sdf_kw_skewcontraint,
    sdf_kw_removal,
    sdf_token_count
};

// The longest token text kept; a longer token is a counted error.
constexpr std::size_t sdf_max_token_length = 1023;

// Bucket of a keyword text: character codes summed (letters as upper case)
// modulo 32641 after each addition, then modulo 631.
int sdf_keyword_hash(std::string_view text);
// The keyword token of a text, in any case; none for other texts.
std::optional<sdf_token> lookup_sdf_keyword(std::string_view text);
// How a token is named in syntax messages.
const char* sdf_token_display(int token);

struct sdf_scanned {
    int kind = sdf_tok_eof;
    int value = 0;          // name id of a name
    std::size_t begin = 0;  // text in the input
    std::size_t end = 0;
    int line_ends = 0;  // line ends read while scanning it
};

class SdfScanner {
public:
    // Scans `input` (a NUL in it ends the input).
    explicit SdfScanner(std::string input);
    SdfScanner(const SdfScanner&) = delete;
    SdfScanner& operator=(const SdfScanner&) = delete;

    // Scans the next token of the input (bypassing the queue).
    sdf_scanned sdf_scan();
    // Fills the look-ahead queue up to k tokens (k at most queue_size).
    void sdf_fill(int k);
    // Kind of the k-th queued token, 0 being the next one.
    int peek(int k = 0);
    // The next token becomes the current one; the line count advances by
    // its line ends.
    void sdf_consume();
    const sdf_scanned& current() const { return current_; }
    // The current token's text as written (at most sdf_max_token_length
    // characters); the text of a name or keyword unescaped.
    std::string sdf_token_text() const;
    // The line reached after the last consumed token.
    int line() const { return line_; }

    static constexpr int queue_size = 16;

private:
    char at(std::size_t position) const {
        return position < input_.size() ? input_[position] : '\0';
    }
    char current_char() const { return at(position_); }
    void advance();
    void back_to(std::size_t position) { position_ = position; }
    int scan_token(sdf_scanned& token);
    bool skip_block_comment();
    void scan_string();
    void scan_number();
    int scan_name(sdf_scanned& token);
    int finish(sdf_scanned& token, int kind);
    void print_sdf_error(std::string_view message);

    std::string input_;
    std::size_t position_ = 0;    // the current character
    std::size_t read_limit_ = 0;  // characters before this one were read once
    std::size_t no_comment_end_from_ = std::string::npos;  // no "*/" at or after this
    int pending_line_ends_ = 0;                            // read since the last token was scanned
    int lines_read_ = 1;                                   // the line the scanner stands on
    int line_ = 1;
    sdf_scanned current_;
    sdf_scanned queue_[queue_size];
    int queue_first_ = 0;
    int queue_count_ = 0;
};

// The text with every backslash removed, keeping the character after it.
std::string unescape_sdf_name(std::string_view text);

}  // namespace tarn
