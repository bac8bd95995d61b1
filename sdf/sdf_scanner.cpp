// The SDF scanner.
#include "sdf/sdf_scanner.h"

#include <array>
#include <cstring>

#include "core/context.h"
#include "core/files.h"
#include "core/host.h"
#include "core/name_table.h"

namespace tarn {

namespace {

// Turns the text of an SDF file into tokens. scan_token skips blanks and comments, picks the token
// class from the first one or two characters, hands strings, numbers and names to their own
// routines, and closes each token through finish. peek fills a ring queue through sdf_fill, and
// sdf_consume moves the head of that queue into current_. sdf_scan reads at the input position, so
// it returns what follows the tokens already queued. Line ends are gathered while reading and
// handed to the token being finished, so line() follows consumed tokens and not the look-ahead.
constexpr int keyword_buckets = 631;

// Keyword texts in token order, from sdf_kw_delayfile on.
constexpr const char* keyword_texts[] = {
    "DELAYFILE",
    "SDFVERSION",
    "DESIGN",
    "DATE",
    "VENDOR",
    "PROGRAM",
    "VERSION",
    "DIVIDER",
    "VOLTAGE",
    "PROCESS",
    "TEMPERATURE",
    "TIMESCALE",
    "ns",
    "ps",
    "us",
    "CELL",
    "CELLTYPE",
    "INSTANCE",
    "z0",
    "z1",
    "CORRELATION",
    "DELAY",
    "PATHPULSE",
    "GLOBALPATHPULSE",
    "ABSOLUTE",
    "IOPATH",
    "posedge",
    "negedge",
    "COND",
    "PORT",
    "INTERCONNECT",
    "NETDELAY",
    "DEVICE",
    "INCREMENT",
    "TIMINGCHECK",
    "SETUP",
    "HOLD",
    "SETUPHOLD",
    "RECOVERY",
    "SKEW",
    "WIDTH",
    "PERIOD",
    "NOCHANGE",
    "PATHCONTRAINT",
    "SUM",
    "DIFF",
    "SKEWCONTRAINT",
    "REMOVAL",
};
// Checks only the number of texts. Their order must be kept in step with the enum by hand, since a
// token's text is found by its distance from sdf_kw_delayfile.
static_assert(std::size(keyword_texts) == sdf_token_count - sdf_kw_delayfile);

struct keyword_entry {
    const char* text;
    sdf_token token;
    const keyword_entry* next;
};

// The keyword hash, filled on first use; new entries go to the head of
// their bucket.
class KeywordTable {
public:
    // The chains point into entries_ of the same object, so a copied table would still refer to
    // the original's entries. The buckets must be null before the loop, because each chain ends in
    // the value its bucket held first.
    KeywordTable() {
        buckets_.fill(nullptr);
        for (int token = sdf_kw_delayfile; token < sdf_token_count; ++token) {
            keyword_entry& entry = entries_[token - sdf_kw_delayfile];
            entry.text = keyword_texts[token - sdf_kw_delayfile];
            entry.token = static_cast<sdf_token>(token);
            int bucket = sdf_keyword_hash(entry.text);
            entry.next = buckets_[bucket];
            buckets_[bucket] = &entry;
        }
    }
    // The hash folds a to z, so spellings that differ only in case land in the same chain.
    // Different texts can share a bucket too, hence the comparison of each entry.
    std::optional<sdf_token> find(std::string_view text) const {
        for (const keyword_entry* entry = buckets_[sdf_keyword_hash(text)]; entry;
             entry = entry->next)
            if (NameTable::name_eq(entry->text, text)) return entry->token;
        return std::nullopt;
    }

private:
    std::array<const keyword_entry*, keyword_buckets> buckets_;
    std::array<keyword_entry, std::size(keyword_texts)> entries_;
};

// These tests cover ASCII only and do not depend on the locale; a byte above 127 is in no class
// and ends up as sdf_tok_bad outside strings, comments and escapes.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int sdf_keyword_hash(std::string_view text) {
    int sum = 0;
    for (char c : text) {
        // Without the unsigned step a byte above 127 could be negative, and so could the bucket
        // index. For DELAYFILE the codes add up to 655, which gives bucket 24.
        int code = static_cast<unsigned char>(c);
        if (c >= 'a' && c <= 'z') code -= 'a' - 'A';
        sum = (sum + code) % 32641;
    }
    return sum % keyword_buckets;
}

std::optional<sdf_token> lookup_sdf_keyword(std::string_view text) {
    // Built once, on the first call; C++ makes this initialization safe when several threads
    // arrive together.
    static const KeywordTable table;
    return table.find(text);
}

const char* sdf_token_display(int token) {
    static constexpr const char* fixed[] = {
        "end of file", "name", "number", "string", "bad character",
        "0z",          "1z",   "'b0",    "'b1",    "'B0",
        "'B1",         "(",    ")",      "*",      "+",
        "-",           ",",    ":",      "?",      "[",
        "]",           "{",    "}",      "%",      "/",
        "==",          "===",  "!",      "!=",     "!==",
        "&",           "&&",   "|",      "||",     "~",
        "~&",          "~|",   "~^",     "^",      "^~",
        "<",           "<=",   "<<",     ">",      ">=",
        ">>",
    };
    static_assert(std::size(fixed) == sdf_kw_delayfile);
    // Relies on the keywords being the last block of the enum: numbers below sdf_kw_delayfile
    // index the fixed texts, the rest the keyword texts.
    if (token >= 0 && token < sdf_kw_delayfile) return fixed[token];
    if (token >= sdf_kw_delayfile && token < sdf_token_count)
        return keyword_texts[token - sdf_kw_delayfile];
    return "unknown token";
}

std::string unescape_sdf_name(std::string_view text) {
    std::string name;
    name.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The character after a backslash is copied unseen, so a doubled backslash leaves one. A
        // backslash at the very end has nothing to protect and is kept.
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        name += text[i];
    }
    return name;
}

SdfScanner::SdfScanner(std::string input) : input_(std::move(input)) {
    // A NUL ends the input.
    input_.resize(std::strlen(input_.c_str()));
    // Character 0 counts as read from the start, so a line end there is counted here; advance only
    // counts characters it moves onto.
    read_limit_ = 1;
    if (at(0) == '\n') {
        ++pending_line_ends_;
        ++lines_read_;
    }
}

// Moves to the next character; a line end counts the first time it is read.
void SdfScanner::advance() {
    if (position_ >= input_.size()) return;
    // A line end is counted when the scanner comes to stand on it, not when it passes it. In
    // "a\nb" the line end is therefore charged to the token a, and line() is 2 once a is consumed.
    ++position_;
    if (position_ >= read_limit_) {
        read_limit_ = position_ + 1;
        if (at(position_) == '\n') {
            ++pending_line_ends_;
            ++lines_read_;
        }
    }
}

// Skips a block comment starting at the current "/*". False, with nothing
// read, when it has no "*/" before the end of the input.
bool SdfScanner::skip_block_comment() {
    std::size_t from = position_ + 2;
    std::size_t close = from >= no_comment_end_from_ ? std::string::npos : input_.find("*/", from);
    if (close == std::string::npos) {
        // Later searches from further on cannot succeed either.
        if (from < no_comment_end_from_) no_comment_end_from_ = from;
        return false;
    }
    while (position_ < close + 2) advance();
    return true;
}

void SdfScanner::scan_string() {
    advance();  // the opening quote
    for (;;) {
        char c = current_char();
        // The NUL stands for the end of the input. The error is reported here, but scan_token
        // still returns a string token that reaches to the end.
        if (c == '\0') {
            print_sdf_error("invalid string_literal token");
            return;
        }
        // Looks one character back, so a quote right after a backslash does not close the string.
        bool escaped = at(position_ - 1) == '\\';
        advance();
        if (c == '"' && !escaped) return;
    }
}

// Digits and points, then an exponent: E or e with an optional sign and
// digits; an upper-case E after digits is taken even without digits.
void SdfScanner::scan_number() {
    bool digits = false;
    while (is_digit(current_char()) || current_char() == '.') {
        digits = digits || is_digit(current_char());
        advance();
    }
    char e = current_char();
    // Points alone never start an exponent, though they still make a number token. In "10e-3"
    // everything is taken, while "10e" gives the number 10 and then the name e.
    if (!digits || (e != 'E' && e != 'e')) return;
    std::size_t first = position_ + 1;
    if (at(first) == '+' || at(first) == '-') ++first;
    std::size_t count = 0;
    while (is_digit(at(first + count))) ++count;
    if (count == 0) {
        // "10E+" becomes the number "10E" followed by a plus token, because the sign is only taken
        // together with digits.
        if (e == 'E') advance();
        return;
    }
    // The limit is on exponent digits alone; leading zeros count towards it.
    if (count > 255) fatal("Number to long");
    while (position_ < first + count) advance();
}

int SdfScanner::scan_name(sdf_scanned& token) {
    for (;;) {
        char c = current_char();
        if (c == '\\') {
            // An escape needs a character after it. A backslash that ends the input is left unread
            // and becomes a bad token of its own.
            if (at(position_ + 1) == '\0') break;
            advance();
            advance();
        } else if (is_letter(c) || is_digit(c) || c == '_') {
            advance();
        } else {
            break;
        }
    }
    // The cut to sdf_max_token_length is made on the text as written, before unescaping, so an
    // escaped name may keep fewer characters. Keywords are looked up after unescaping, so a
    // backslash does not turn a keyword into a name.
    std::string text = unescape_sdf_name(std::string_view(input_).substr(
        token.begin, std::min(position_ - token.begin, sdf_max_token_length)));
    if (std::optional<sdf_token> keyword = lookup_sdf_keyword(text)) return *keyword;
    // A VHDL reserved word is read as a name too; it names nothing in a design.
    token.value = lookup_name(text);
    return sdf_tok_name;
}

void SdfScanner::print_sdf_error(std::string_view message) { core().host->print_error(message); }

// Every path of scan_token ends here. Pending line ends are moved into the token and cleared, so
// each is charged to one token. An over-long token is reported but still returned with its full
// range; exactly 1023 characters pass.
int SdfScanner::finish(sdf_scanned& token, int kind) {
    token.kind = kind;
    token.end = position_;
    token.line_ends = pending_line_ends_;
    pending_line_ends_ = 0;
    if (token.end - token.begin > sdf_max_token_length)
        print_sdf_error(format_message("SDF token longer than %zu characters on line %d",
                                       sdf_max_token_length, lines_read_));
    return kind;
}

int SdfScanner::scan_token(sdf_scanned& token) {
    token = sdf_scanned{};
    for (;;) {
        while (is_space(current_char())) advance();
        // Set again after each skipped comment, so the token's text starts at its own first
        // character while the line ends before it still count for it.
        token.begin = position_;
        char c = current_char();
        char next = at(position_ + 1);
        if (c == '\0') return finish(token, sdf_tok_eof);
        if (c == '/' && next == '*') {
            if (skip_block_comment()) continue;
            // An unclosed comment is not skipped: the slash becomes a token and scanning goes on
            // at the star.
            advance();
            return finish(token, sdf_tok_slash);
        }
        if (c == '/' && next == '/') {
            // The line end itself is left for the blank loop to skip.
            while (current_char() != '\n' && current_char() != '\r' && current_char() != '\0')
                advance();
            continue;
        }
        if (c == '"') {
            scan_string();
            return finish(token, sdf_tok_string);
        }
        // Must come before the number test, which would otherwise take the digit alone. Only these
        // two characters are looked at, so "10z" is the number 10 and then the name z.
        if ((c == '0' || c == '1') && next == 'z') {
            advance();
            advance();
            return finish(token, c == '0' ? sdf_tok_edge_0z : sdf_tok_edge_1z);
        }
        if (is_digit(c) || c == '.') {
            scan_number();
            return finish(token, sdf_tok_number);
        }
        // A backslash with nothing after it falls through to the default case below.
        if (is_letter(c) || c == '_' || (c == '\\' && next != '\0'))
            return finish(token, scan_name(token));
        advance();
        char after = current_char();
        // Takes the next character when it is `second`.
        auto extend = [&](char second) {
            if (current_char() != second) return false;
            advance();
            return true;
        };
        switch (c) {
        case '\'':
            if ((after == 'b' || after == 'B') &&
                (at(position_ + 1) == '0' || at(position_ + 1) == '1')) {
                // The four bit tokens are consecutive: 'b0, 'b1, 'B0, 'B1. An upper-case B adds 2
                // and the digit adds 0 or 1, so 'B1 gives 3.
                int bit = (after == 'B' ? 2 : 0) + (at(position_ + 1) - '0');
                advance();
                advance();
                return finish(token, sdf_tok_bit_b0 + bit);
            }
            // Only the quote is consumed; what follows it is scanned as the next token.
            return finish(token, sdf_tok_bad);
        case '=':
            if (!extend('=')) return finish(token, sdf_tok_bad);
            // The longest operator wins, since each extend consumes its character only on a match.
            return finish(token, extend('=') ? sdf_tok_eq3 : sdf_tok_eq);
        case '!':
            if (!extend('=')) return finish(token, sdf_tok_not);
            return finish(token, extend('=') ? sdf_tok_ne3 : sdf_tok_ne);
        case '&': return finish(token, extend('&') ? sdf_tok_and : sdf_tok_amp);
        case '|': return finish(token, extend('|') ? sdf_tok_or : sdf_tok_bar);
        case '~':
            if (extend('&')) return finish(token, sdf_tok_tilde_amp);
            if (extend('|')) return finish(token, sdf_tok_tilde_bar);
            if (extend('^')) return finish(token, sdf_tok_tilde_caret);
            return finish(token, sdf_tok_tilde);
        case '^': return finish(token, extend('~') ? sdf_tok_caret_tilde : sdf_tok_caret);
        case '<':
            if (extend('=')) return finish(token, sdf_tok_le);
            return finish(token, extend('<') ? sdf_tok_shl : sdf_tok_lt);
        case '>':
            if (extend('=')) return finish(token, sdf_tok_ge);
            return finish(token, extend('>') ? sdf_tok_shr : sdf_tok_gt);
        case '/': return finish(token, sdf_tok_slash);
        case '(': return finish(token, sdf_tok_lparen);
        case ')': return finish(token, sdf_tok_rparen);
        case '*': return finish(token, sdf_tok_star);
        case '+': return finish(token, sdf_tok_plus);
        case ',': return finish(token, sdf_tok_comma);
        case '-': return finish(token, sdf_tok_minus);
        case ':': return finish(token, sdf_tok_colon);
        case '?': return finish(token, sdf_tok_question);
        case '[': return finish(token, sdf_tok_lbracket);
        case ']': return finish(token, sdf_tok_rbracket);
        case '{': return finish(token, sdf_tok_lbrace);
        case '}': return finish(token, sdf_tok_rbrace);
        case '%': return finish(token, sdf_tok_percent);
        default: return finish(token, sdf_tok_bad);
        }
    }
}

sdf_scanned SdfScanner::sdf_scan() {
    sdf_scanned token;
    scan_token(token);
    return token;
}

void SdfScanner::sdf_fill(int k) {
    // The clamp keeps the ring from overwriting tokens that are still waiting. At the end of the
    // input the remaining slots are filled with further end-of-file tokens.
    if (k > queue_size) k = queue_size;
    while (queue_count_ < k) {
        scan_token(queue_[(queue_first_ + queue_count_) % queue_size]);
        ++queue_count_;
    }
}

int SdfScanner::peek(int k) {
    // An index outside the queue reads as end of file and scans nothing; 15 is the furthest
    // look-ahead.
    if (k < 0 || k >= queue_size) return sdf_tok_eof;
    sdf_fill(k + 1);
    return queue_[(queue_first_ + k) % queue_size].kind;
}

void SdfScanner::sdf_consume() {
    sdf_fill(1);
    // Copied out before the head moves, because a later fill may reuse the slot.
    current_ = queue_[queue_first_];
    queue_first_ = (queue_first_ + 1) % queue_size;
    --queue_count_;
    line_ += current_.line_ends;
}

std::string SdfScanner::sdf_token_text() const {
    std::string_view text = std::string_view(input_).substr(
        current_.begin, std::min(current_.end - current_.begin, sdf_max_token_length));
    // Names and keywords are the tokens scan_name produces, so only they are unescaped; strings
    // keep their quotes and backslashes.
    if (current_.kind == sdf_tok_name || current_.kind >= sdf_kw_delayfile)
        return unescape_sdf_name(text);
    return std::string(text);
}

}  // namespace tarn
