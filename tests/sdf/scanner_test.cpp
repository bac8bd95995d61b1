// The SDF scanner: one table of inputs and the tokens they give, then line
// counting, the look-ahead queue and the errors of bad tokens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdf/sdf_scanner.h"
#include "tests/sdf/sdf_test_support.h"

namespace tarn::testing {
namespace {

class SdfScannerTest : public SdfTest {
protected:
    // The tokens of `text` up to the end: names, numbers and strings with
    // their text, the rest by their display names.
    std::vector<std::string> tokens(const std::string& text) {
        SdfScanner scanner(text);
        std::vector<std::string> result;
        // Bounds the loop so that a scanner which never reaches the end cannot hang the test. The
        // bound must stay above the longest input, the 600000 tokens of the unclosed comments.
        for (int guard = 0; guard < 2000000; ++guard) {
            // Has to come before current(), since a new scanner has not taken a token yet.
            scanner.sdf_consume();
            int kind = scanner.current().kind;
            if (kind == sdf_tok_eof) break;
            std::string shown = sdf_token_display(kind);
            if (kind == sdf_tok_name || kind == sdf_tok_number || kind == sdf_tok_string)
                shown += ":" + scanner.sdf_token_text();
            result.push_back(shown);
        }
        return result;
    }
};

struct TokenCase {
    const char* what;
    const char* input;
    std::vector<std::string> tokens;
};

// Letter case matters in two places: a number takes in an upper-case E without digits, while a
// lower-case e starts a name, and 0z is one token but 0Z is two. A backslash is dropped and makes
// the next character part of the word, yet an escaped keyword is still a keyword. Strings keep
// their quotes and backslashes. A block comment that is never closed is no comment: its slash and
// star become tokens.
const TokenCase token_cases[] = {
    {"real with upper-case exponent", "1.5E3", {"number:1.5E3"}},
    {"real with lower-case exponent", "1.5e3", {"number:1.5e3"}},
    {"negative exponent", "1.5E-3", {"number:1.5E-3"}},
    {"negative lower-case exponent", "2.25e-12", {"number:2.25e-12"}},
    {"exponent with plus", "4E+2", {"number:4E+2"}},
    {"upper-case E without digits", "1.5E)", {"number:1.5E", ")"}},
    {"lower-case e without digits is a name", "1.5e)", {"number:1.5", "name:e", ")"}},
    {"points and digits", "1.2.3 .", {"number:1.2.3", "number:."}},
    {"divider point before a name with E", "top.E1", {"name:top", "number:.", "name:E1"}},
    {"edges and numbers", "0z 1z 01 10", {"0z", "1z", "number:01", "number:10"}},
    {"0Z is a number and a name", "0Z", {"number:0", "name:Z"}},
    {"scalar keywords in any case", "Z0 z1", {"z0", "z1"}},
    {"bit literals", "1'b1 'B0 'b0 'B1", {"number:1", "'b1", "'B0", "'b0", "'B1"}},
    {"keywords in any case",
     "delayfile DelayFile posedge NEGEDGE",
     {"DELAYFILE", "DELAYFILE", "posedge", "negedge"}},
    {"escaped keyword", "\\DELAY", {"DELAY"}},
    {"escaped brackets", "a\\[3\\]", {"name:a[3]"}},
    {"escaped point in a path",
     "clkbuf_0_divider2\\.out/X",
     {"name:clkbuf_0_divider2.out", "/", "name:X"}},
    {"misspelt constraint is a name", "PATHCONSTRAINT", {"name:PATHCONSTRAINT"}},
    {"time scale", "1ns 10 ps", {"number:1", "ns", "number:10", "ps"}},
    {"strings", "\"a b\" \"\" \"q\\\"q\"", {"string:\"a b\"", "string:\"\"", "string:\"q\\\"q\""}},
    {"comments", "a /* x\n */ b // y\nc", {"name:a", "name:b", "name:c"}},
    {"line comment at the end", "a // no line end", {"name:a"}},
    {"unterminated block comment", "a /* b", {"name:a", "/", "*", "name:b"}},
    {"comparison operators", "== === != !== !", {"==", "===", "!=", "!==", "!"}},
    {"logical operators",
     "& && | || ~ ~& ~| ~^ ^ ^~",
     {"&", "&&", "|", "||", "~", "~&", "~|", "~^", "^", "^~"}},
    {"relations and shifts", "< <= << > >= >>", {"<", "<=", "<<", ">", ">=", ">>"}},
    {"punctuation",
     "()*+,-:?[]{}%/",
     {"(", ")", "*", "+", ",", "-", ":", "?", "[", "]", "{", "}", "%", "/"}},
    {"bad characters",
     "= ' ; # $ \x80",
     {"bad character", "bad character", "bad character", "bad character", "bad character",
      "bad character"}},
};

TEST_F(SdfScannerTest, TokenTable) {
    for (const TokenCase& c : token_cases) EXPECT_EQ(tokens(c.input), c.tokens) << c.what;
    // Bad characters come out as tokens and are not counted by the scanner.
    EXPECT_TRUE(host_.errors.empty());
}

TEST_F(SdfScannerTest, NulEndsTheInput) {
    // The explicit length is needed: built from the literal alone, the string would already end at
    // the zero byte and the scanner would not see it.
    EXPECT_EQ(tokens(std::string("a\0b", 3)), std::vector<std::string>{"name:a"});
}

// Names that differ only in case get the same id, which is also the id the name table gives for
// the lower-case spelling.
TEST_F(SdfScannerTest, NamesShareIdsWithTheNameTable) {
    SdfScanner scanner("Clock CLOCK");
    scanner.sdf_consume();
    int first = scanner.current().value;
    scanner.sdf_consume();
    EXPECT_EQ(scanner.current().value, first);
    EXPECT_EQ(first, get_name_id("clock"));
}

// A token's line ends count when it is consumed, not when it is queued.
TEST_F(SdfScannerTest, LinesAdvanceWithConsumedTokens) {
    SdfScanner scanner("a\nb\n\nc");
    // Reads three tokens ahead, past several line ends, while the line stays at 1. An error about
    // the current token would otherwise name the line of a later one.
    scanner.sdf_fill(3);
    EXPECT_EQ(scanner.line(), 1);
    scanner.sdf_consume();  // a and the line end after it
    EXPECT_EQ(scanner.line(), 2);
    scanner.sdf_consume();  // b
    EXPECT_EQ(scanner.line(), 3);
    scanner.sdf_consume();  // c, after an empty line
    EXPECT_EQ(scanner.line(), 4);
    // Looking past the last token is allowed and gives the end token, however far ahead.
    EXPECT_EQ(scanner.peek(5), sdf_tok_eof);
}

TEST_F(SdfScannerTest, UnterminatedStringIsACountedError) {
    // The token is still delivered after the error, without a closing quote, so the caller can go
    // on.
    EXPECT_EQ(tokens("\"open"), std::vector<std::string>{"string:\"open"});
    EXPECT_EQ(host_.errors, std::vector<std::string>{"invalid string_literal token"});
}

TEST_F(SdfScannerTest, OverlongTokensAreCountedErrorsAndCut) {
    std::string name(5000, 'n');
    std::vector<std::string> seen = tokens("\n" + name + " x");
    ASSERT_EQ(seen.size(), 2u);
    // The part beyond the limit is skipped and not read as another name, which is why the next
    // token is x.
    EXPECT_EQ(seen[0], "name:" + std::string(sdf_max_token_length, 'n'));
    EXPECT_EQ(seen[1], "name:x");
    std::string number(3000, '7');
    EXPECT_EQ(tokens(number + " \"" + std::string(2000, 's') + "\"").size(), 2u);
    EXPECT_EQ(host_.errors,
              (std::vector<std::string>{"SDF token longer than 1023 characters on line 2",
                                        "SDF token longer than 1023 characters on line 1",
                                        "SDF token longer than 1023 characters on line 1"}));
}

TEST_F(SdfScannerTest, OverlongExponentIsFatal) {
    // Unlike an overlong name or number, which is cut and counted, an exponent of 256 digits stops
    // the run.
    EXPECT_FATAL(tokens("1E" + std::string(256, '1')), "Number to long");
}

// Many unclosed comments stay linear: each search for "*/" is done once.
TEST_F(SdfScannerTest, ManyUnclosedCommentsEnd) {
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "/*a";
    EXPECT_EQ(tokens(text).size(), 600000u);
}

TEST_F(SdfScannerTest, KeywordHash) {
    EXPECT_EQ(sdf_keyword_hash("ns"), sdf_keyword_hash("NS"));
    // The hash adds up the upper-case letters: 65 + 66 = 131, which is below 631 and so stays 131.
    // Adding is blind to order, so "BA" would land on the same value and a lookup must compare the
    // word too.
    EXPECT_EQ(sdf_keyword_hash("AB"), ('A' + 'B') % 631);
    EXPECT_EQ(lookup_sdf_keyword("Removal"), sdf_kw_removal);
    EXPECT_FALSE(lookup_sdf_keyword("SKEWCONSTRAINT"));
}

}  // namespace
}  // namespace tarn::testing
