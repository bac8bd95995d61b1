/*
 * The tests hand short texts to the scanner and check the tokens that come back by kind, value or
 * number. start() makes the first token current and next_token() steps on; kinds() runs both up to
 * tok_eof where the kinds are enough. Values and numbers are read by stepping by hand, because
 * they belong to the token that is current. The state in context_.scanner carries over from one
 * text to the next within a test, so line counts go on.
 */
#include <cmath>
#include <string>
#include <vector>

#include "analyzer/syntax/scanner.h"
#include "analyzer_fixture.h"

namespace tarn::testing {
namespace {

class ScannerTest : public AnalyzerTest {
protected:
    // Kinds of all tokens of `text` up to END OF FILE.
    std::vector<int> kinds(std::string_view text) {
        start(text);
        std::vector<int> result;
        // start() has already made the first token current, so it is stored before the first step.
        // The loop leaves tok_eof current and the last token of the text as the previous one,
        // which callers may go on to check.
        while (current_token().kind != tok_eof) {
            result.push_back(current_token().kind);
            next_token();
        }
        return result;
    }
};

TEST_F(ScannerTest, TicksAndCharacterLiterals) {
    // After a name a quote is a tick, so a'b'c is five tokens and holds no literal 'b'. After a
    // parenthesis of either kind or a reserved word the same shape is read as tok_char.
    EXPECT_EQ(kinds("a'b'c"), (std::vector<int>{tok_name, tok_tick, tok_name, tok_tick, tok_name}));
    EXPECT_EQ(kinds("x'('a')"),
              (std::vector<int>{tok_name, tok_tick, tok_lparen, tok_char, tok_rparen}));
    EXPECT_EQ(kinds("when 'b'"), (std::vector<int>{kw_when, tok_char}));
    EXPECT_EQ(current_token().kind, tok_eof);
    EXPECT_EQ(previous_token().value, 'b');
    EXPECT_EQ(kinds("f(x)'y'"),
              (std::vector<int>{tok_name, tok_lparen, tok_name, tok_rparen, tok_char}));
    // The literal of the quote itself comes first, then one of a byte above 127: 0xE9 is 233,
    // which as a signed char is -23.
    start("''' '\xe9'");
    EXPECT_EQ(current_token().kind, tok_char);
    EXPECT_EQ(current_token().value, '\'');
    next_token();
    EXPECT_EQ(current_token().kind, tok_char);
    EXPECT_EQ(current_token().value, static_cast<signed char>('\xe9'));  // signed byte
    EXPECT_EQ(errors(), 0);
}

TEST_F(ScannerTest, RangeAfterTickIsTheAttribute) {
    start("x'range x'RANGE range");
    // Two steps lead from x over the tick to the attribute name. The last word has no tick before
    // it and stays the reserved word.
    next_token();
    next_token();
    EXPECT_EQ(current_token().kind, tok_name);
    EXPECT_EQ(current_token().value, id_range_attribute);
    next_token();
    next_token();
    next_token();
    EXPECT_EQ(current_token().kind, tok_name);
    EXPECT_EQ(current_token().value, id_range_attribute);
    next_token();
    EXPECT_EQ(current_token().kind, kw_range);
}

TEST_F(ScannerTest, Delimiters) {
    EXPECT_EQ(
        kinds("** * /= / := : => = >= > <= <> < & ( ) + , . ; [ ] | -"),
        (std::vector<int>{tok_double_star, tok_star,     tok_ne,    tok_slash,     tok_assign,
                          tok_colon,       tok_arrow,    tok_eq,    tok_ge,        tok_gt,
                          tok_le,          tok_box,      tok_lt,    tok_ampersand, tok_lparen,
                          tok_rparen,      tok_plus,     tok_comma, tok_dot,       tok_semicolon,
                          tok_lbracket,    tok_rbracket, tok_bar,   tok_minus}));
    // The name ends at #, and the six characters from there on, a lone underscore included, give
    // one tok_unknown each without stopping the scan.
    EXPECT_EQ(kinds("a#$_`?{"), (std::vector<int>{tok_name, tok_unknown, tok_unknown, tok_unknown,
                                                  tok_unknown, tok_unknown, tok_unknown}));
}

struct number_case {
    const char* text;
    int kind;
    double value;
};

TEST_F(ScannerTest, AbstractLiterals) {
    // A point or a negative exponent makes the literal real, so 1E3 is an integer and 1E-3 is not.
    // The exponent scales by the base: 2#1.1#E1 is 1.5 times 2, hence 3, and 2#1#E3 is 1 times 8.
    // In 16#F.8# the fraction is 8/16, which gives 15.5.
    const number_case cases[] = {
        {"16#FF#", tok_integer, 255},
        {"16#ff#", tok_integer, 255},
        {"2#1.1#E1", tok_real, 3.0},
        {"1E3", tok_integer, 1000},
        {"1e+2", tok_integer, 100},
        {"1E-3", tok_real, 0.001},
        {"1_000", tok_integer, 1000},
        {"1.", tok_real, 1.0},
        {"3.25", tok_real, 3.25},
        {"1_2.5_0", tok_real, 12.5},
        {"8#17#", tok_integer, 15},
        {"16#F.8#", tok_real, 15.5},
        {"2#1#E3", tok_integer, 8},
        {"16#_1_0#", tok_integer, 16},
        {"2147483647", tok_integer, 2147483647.0},
        {"16#7FFF_FFFF#", tok_integer, 2147483647.0},
        {"3E9", tok_integer, 3e9},
        {"0.5E1", tok_real, 5.0},
    };
    for (const number_case& c : cases) {
        start(c.text);
        EXPECT_EQ(current_token().kind, c.kind) << c.text;
        EXPECT_DOUBLE_EQ(current_token().number, c.value) << c.text;
        next_token();
        EXPECT_EQ(current_token().kind, tok_eof) << c.text;
    }
    EXPECT_EQ(output(), "");
}

TEST_F(ScannerTest, DecimalDigitsStopAfter255) {
    // One digit more than a literal may take: the first token covers 255 digits, and the last 1 is
    // left to start a literal of its own, whose number is 1.0. The cut is reported once.
    start(std::string(256, '1'));
    EXPECT_EQ(current_token().kind, tok_integer);
    next_token();
    EXPECT_EQ(current_token().kind, tok_integer);
    EXPECT_EQ(current_token().number, 1.0);
    EXPECT_EQ(output(), "t.vhd(1): Error C0171 : Numeric literal out of range\n");
}

TEST_F(ScannerTest, NamesAndReservedWords) {
    // Plain names ignore case and keep the spelling met first, so CLOCK gets the id and the text
    // of Clock. Names in backslashes are told apart by case, may contain blanks and keep the
    // backslashes in their text.
    start("ENTITY Clock CLOCK \\Clock\\ \\clock\\ \\A B\\");
    EXPECT_EQ(current_token().kind, kw_entity);
    next_token();
    int clock = current_token().value;
    EXPECT_GE(clock, first_runtime_id);
    next_token();
    EXPECT_EQ(current_token().value, clock);
    EXPECT_STREQ(get_name(clock), "Clock");
    next_token();
    int extended = current_token().value;
    next_token();
    EXPECT_NE(current_token().value, extended);
    EXPECT_NE(extended, clock);
    next_token();
    EXPECT_EQ(current_token().kind, tok_name);
    EXPECT_STREQ(get_name(current_token().value), "\\A B\\");
}

TEST_F(ScannerTest, BackslashInVhdl87IsUnknown) {
    // The mode has to be set before the text is scanned. With it off the backslashes are unknown
    // characters and A between them is a plain name.
    context_.core.vhdl93_mode = false;
    EXPECT_EQ(kinds("\\A\\"), (std::vector<int>{tok_unknown, tok_name, tok_unknown}));
}

TEST_F(ScannerTest, StringsAndBitStrings) {
    // A base letter makes a bit string only when the quote touches it. Doubled quotes inside a
    // string stand for one, and a line feed does not end the string.
    start("X\"FF\" b\"01\" o\"7\" x \"a\"\"b\" \"two\nlines\"");
    EXPECT_EQ(current_token().kind, tok_bit_string_x);
    EXPECT_STREQ(get_string(current_token().value), "FF");
    next_token();
    EXPECT_EQ(current_token().kind, tok_bit_string_b);
    EXPECT_STREQ(get_string(current_token().value), "01");
    next_token();
    EXPECT_EQ(current_token().kind, tok_bit_string_o);
    next_token();
    EXPECT_EQ(current_token().kind, tok_name);  // x followed by a blank
    next_token();
    EXPECT_EQ(current_token().kind, tok_string);
    EXPECT_STREQ(get_string(current_token().value), "a\"b");
    next_token();
    EXPECT_EQ(current_token().kind, tok_string);
    EXPECT_EQ(current_token().value, 5);
    EXPECT_STREQ(get_string(5), "two\nlines");
    EXPECT_EQ(context_.scanner.line, 2);
    EXPECT_EQ(errors(), 0);
}

TEST_F(ScannerTest, EndOfFile) {
    EXPECT_EQ(kinds("a --"), (std::vector<int>{tok_name}));
    // Bytes 0x1A and 0x19 end the text like its real end, but inside a comment they are skipped,
    // so c on the next line is still found. The blank before b also keeps the C++ escape from
    // taking in the b as a hex digit.
    EXPECT_EQ(kinds("a\x1a b"), (std::vector<int>{tok_name}));
    EXPECT_EQ(kinds(std::string("a\x19 b")), (std::vector<int>{tok_name}));
    EXPECT_EQ(kinds("a -- \x1a\x19 b\nc"), (std::vector<int>{tok_name, tok_name}));
    next_token();
    next_token();
    EXPECT_EQ(current_token().kind, tok_eof);  // stays at the end
}

// The scanner reads 64 KiB at a time: identifiers that end just before the
// end of a read, at it, across it, or start at its last byte or after it
// read as anywhere else, and so does one of the greatest length.
TEST_F(ScannerTest, IdentifiersAtTheEndOfARead) {
    constexpr std::size_t read_size = 1 << 16;
    const std::string longest(max_token_text, 'q');
    for (std::size_t end : {read_size - 1, read_size, read_size + 1, read_size + 6, read_size + 7}) {
        // The first name takes six characters, so it starts at offset end - 6 and stops just
        // before end. With read_size + 1 five of its characters lie in the first read and one in
        // the second; with read_size + 6 it starts the second read at offset 65536.
        std::string text(end - 6, ' ');
        text += "abc_De AbC_dE\n" + longest + " abc_de";  // the file ends after the name
        const int first_line = context_.scanner.line;  // the count goes on from text to text
        start(text);
        ASSERT_EQ(current_token().kind, tok_name) << end;
        const int name = current_token().value;
        EXPECT_STREQ(get_name(name), "abc_De") << end;
        next_token();
        EXPECT_EQ(current_token().value, name) << end;
        next_token();
        EXPECT_STREQ(get_name(current_token().value), longest.c_str()) << end;
        next_token();
        EXPECT_EQ(current_token().value, name) << end;
        next_token();
        EXPECT_EQ(current_token().kind, tok_eof) << end;
        EXPECT_EQ(context_.scanner.line, first_line + 1) << end;
    }
    EXPECT_EQ(errors(), 0);
}

TEST_F(ScannerTest, LinesAndLastTokenLine) {
    Scanner& s = context_.scanner;
    start("a -- c\n\nb\n('\n')\nz");
    EXPECT_EQ(s.line, 1);
    s.last_token_line = s.line;  // a accepted
    next_token();                // b, after a line ending in a comment
    EXPECT_EQ(current_token().kind, tok_name);
    EXPECT_EQ(s.line, 3);
    EXPECT_EQ(s.last_token_line, 2);
    for (int i = 0; i < 4; ++i) next_token();  // ( '\n' ) z
    EXPECT_EQ(previous_token().kind, tok_rparen);
    EXPECT_EQ(current_token().kind, tok_name);
    EXPECT_EQ(s.line, 6);  // the line feed of the literal once
}

TEST_F(ScannerTest, SyntaxErrorFlagIsSetOnEveryNewLine) {
    Scanner& s = context_.scanner;
    start("a b\nc -- x\nd");
    EXPECT_TRUE(s.syntax_error_flag);  // the first line counts as started
    // The test clears the flag by hand so that the next check shows whether the scanner set it
    // again; b on the same line leaves it clear.
    s.syntax_error_flag = false;
    next_token();
    EXPECT_FALSE(s.syntax_error_flag);
    next_token();
    EXPECT_TRUE(s.syntax_error_flag);
    s.syntax_error_flag = false;
    next_token();  // the comment starts a line too
    EXPECT_TRUE(s.syntax_error_flag);
}

TEST_F(ScannerTest, LookaheadRing) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "t" + std::to_string(i) + " ";
    std::vector<int> plain;
    start(text);
    while (current_token().kind != tok_eof) {
        plain.push_back(current_token().value);
        next_token();
    }
    start(text);
    std::vector<int> peeked;
    while (current_token().kind != tok_eof) {
        peek_tokens(1);
        int ahead = peeked_token(0).value;
        peek_tokens(Scanner::ring_size);  // fill the ring and wrap around it
        EXPECT_EQ(peeked_token(0).value, ahead);
        peeked.push_back(current_token().value);
        next_token();
        // At the last name the token ahead is the end of the text, so its value is left out of the
        // comparison.
        if (current_token().kind != tok_eof) {
            EXPECT_EQ(current_token().value, ahead);
        }
    }
    EXPECT_EQ(peeked, plain);
    EXPECT_EQ(peeked.size(), 40u);
}

TEST_F(ScannerTest, CharacterLiteralDependsOnThePreviouslyScannedToken) {
    // The decision looks at the token scanned last, even when the parser has
    // not reached it yet.
    start("a 'b'");
    // Both tokens are scanned while a is still current. The quote follows a name, so it becomes a
    // tick and b a name, not one character literal.
    peek_tokens(2);
    EXPECT_EQ(peeked_token(0).kind, tok_tick);
    EXPECT_EQ(peeked_token(1).kind, tok_name);
}

}  // namespace
}  // namespace tarn::testing
