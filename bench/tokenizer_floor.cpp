// The floor under the analyzer's parse phase: how long one pass over a
// source text takes when it only splits the text into tokens, against
// tarnc's own scanner (with its name table) over the same text.
//
//   tokenizer_floor floor FILE    one tight loop over the text read whole:
//                                 identifiers, numbers, strings, character
//                                 literals, comments and delimiters, counted
//                                 by class; no name table, no token records
//   tokenizer_floor scanner FILE  tarnc's Scanner as tarnc starts it (pool,
//                                 predefined names), next_token up to END
//                                 OF FILE; no parser, no semantics
//
// Each prints the token count and the seconds of the pass (reading the file
// included). Run the full analyzer on the same file for the third figure.
// The two counts agree closely on plain VHDL-93 texts; the floor does not
// look at exponents, extended identifiers or replacement characters.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analyzer/driver/analyzer_context.h"
#include "core/memory.h"
#include "core/name_table.h"

namespace {

struct pass_result {
    long tokens = 0;
    long lines = 0;
};

std::vector<unsigned char> read_file(const char* path) {
    std::vector<unsigned char> text;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return text;
    unsigned char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        text.insert(text.end(), buffer, buffer + n);
    std::fclose(f);
    return text;
}

enum char_class : unsigned char { other, space, newline, letter, digit };

struct class_table {
    unsigned char of[256] = {};
    constexpr class_table() {
        for (int c = 'a'; c <= 'z'; ++c) of[c] = letter;
        for (int c = 'A'; c <= 'Z'; ++c) of[c] = letter;
        for (int c = '0'; c <= '9'; ++c) of[c] = digit;
        of[static_cast<int>(' ')] = of[static_cast<int>('\t')] = of[static_cast<int>('\r')] = space;
        of[static_cast<int>('\v')] = of[static_cast<int>('\f')] = space;
        of[static_cast<int>('\n')] = newline;
    }
};
constexpr class_table classes;

bool word_char(unsigned char c) {
    return classes.of[c] == letter || classes.of[c] == digit || c == '_';
}

// Two-character delimiters: ** /= := => >= <= <>
bool compound(unsigned char a, unsigned char b) {
    switch (a) {
    case '*': return b == '*';
    case '/':
    case ':':
    case '>': return b == '=';
    case '=': return b == '>';
    case '<': return b == '=' || b == '>';
    default: return false;
    }
}

pass_result floor_pass(const std::vector<unsigned char>& text) {
    pass_result r;
    const unsigned char* p = text.data();
    const unsigned char* end = p + text.size();
    // A letter between apostrophes after a word is taken as a name's tick
    // (a'b'c); after a reserved word the scanner would see a literal.
    bool after_word = false;
    while (p < end) {
        unsigned char c = *p;
        switch (classes.of[c]) {
        case newline: ++r.lines; [[fallthrough]];
        case space: ++p; continue;
        case letter:
            if ((c | 0x20) == 'x' || (c | 0x20) == 'b' || (c | 0x20) == 'o') {
                if (p + 1 < end && p[1] == '"') {
                    p += 2;
                    while (p < end && *p != '"' && *p != '\n') ++p;
                    ++p;
                    after_word = false;
                    break;
                }
            }
            while (p < end && word_char(*p)) ++p;
            after_word = true;
            ++r.tokens;
            continue;
        case digit:
            while (p < end && (word_char(*p) || *p == '.' || *p == '#')) ++p;
            after_word = false;
            break;
        default:
            if (c == '-' && p + 1 < end && p[1] == '-') {
                while (p < end && *p != '\n') ++p;
                continue;
            }
            if (c == '"') {
                ++p;
                while (p < end && *p != '"' && *p != '\n') ++p;
                ++p;
            } else if (c == '\'' && p + 2 < end && p[2] == '\'' &&
                       !(after_word && classes.of[p[1]] == letter)) {
                p += 3;
            } else if (p + 1 < end && compound(c, p[1])) {
                p += 2;
            } else {
                after_word = false;
                ++p;
                ++r.tokens;
                continue;
            }
            after_word = false;
            break;
        }
        ++r.tokens;
    }
    return r;
}

pass_result scanner_pass(const char* path) {
    pass_result r;
    std::FILE* source = std::fopen(path, "rb");
    if (!source) return r;
    tarn::AnalyzerContext context;
    tarn::AnalyzerInstall install(context);
    tarn::init_pools();
    context.core.pool_switch = true;
    tarn::register_predefined_names();
    tarn::Scanner& s = context.scanner;
    s.attach(source);
    s.next_char();
    for (s.next_token(); s.current.kind != tarn::tok_eof; s.next_token()) ++r.tokens;
    r.lines = s.line;
    s.attach(nullptr);
    std::fclose(source);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "floor") != 0 && std::strcmp(argv[1], "scanner") != 0)) {
        std::fprintf(stderr, "usage: tokenizer_floor floor|scanner FILE\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    pass_result r;
    if (argv[1][0] == 'f') {
        std::vector<unsigned char> text = read_file(argv[2]);
        if (text.empty()) {
            std::fprintf(stderr, "tokenizer_floor: cannot read %s\n", argv[2]);
            return 1;
        }
        r = floor_pass(text);
    } else {
        r = scanner_pass(argv[2]);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %ld tokens, %ld lines, %.3f s\n", argv[1], r.tokens, r.lines, seconds);
    return 0;
}
