/*
 * Checks the exact text and the counts produced by the message printers, by the parser's token
 * checks with their recovery, and by the progress output. A test starts the scanner on a short
 * text, drives the checks with a stop set and compares the collected output, which grows over the
 * whole test. The scanner's current token, last accepted line and syntax error flag are shared by
 * all these calls, so the order of the calls matters. The progress test replaces the output stream
 * with a pipe and puts the old one back.
 */
#include "analyzer/syntax/diagnostics.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "analyzer/syntax/parser_primitives.h"
#include "analyzer_fixture.h"

namespace tarn::testing {
namespace {

using DiagnosticsTest = AnalyzerTest;

// A stop set of the given tokens (END OF FILE is always there).
class Stop {
public:
    Stop(std::initializer_list<int> tokens) {
        // END OF FILE belongs to every set, since skipping must end somewhere even when no wanted
        // token follows.
        set_add(set_, tok_eof);
        for (int t : tokens) set_add(set_, t);
    }
    // The set lives inside the Stop, so a temporary one serves for the call it is passed to, but
    // the pointer must not be kept.
    operator const token_set*() const { return set_; }

private:
    LocalSet set_;
};

TEST_F(DiagnosticsTest, PrintersUseTheirLines) {
    start("a\n\nb");
    context_.scanner.last_token_line = 1;  // a accepted
    next_token();                          // b, two lines on
    // The warning and the constraint take the line of the last accepted token, 1, while the error
    // takes that of the current token b, 3.
    print_warning("W1");
    print_error("E1");
    print_constraint("C1");
    EXPECT_EQ(output(), "t.vhd(1): Warning W1\nt.vhd(3): Error E1\nt.vhd(1): Constraint C1\n");
    // The constraint counts as an error, the warning does not.
    EXPECT_EQ(errors(), 2);
    EXPECT_EQ(context_.diagnostics.warning_count, 1);
}

TEST_F(DiagnosticsTest, ErrorWithoutSource) {
    // Nothing has been scanned and no source is set, so the message has neither file name nor line
    // in front.
    print_error("C0034 : Internal error: x");
    EXPECT_EQ(output(), "Error C0034 : Internal error: x\n");
}

TEST_F(DiagnosticsTest, LongMessagesArePrintedWhole) {
    start("a");
    std::string text(5000, 'm');
    print_error(text);
    EXPECT_EQ(output(), "t.vhd(1): Error " + text + "\n");
}

TEST_F(DiagnosticsTest, TokenDisplay) {
    // Symbols and reserved words show their spelling, token classes a capitalized name. Both
    // string kinds share one text, and the "unknown" for a token without a spelling differs in
    // case from that of the unknown token.
    const std::pair<int, const char*> cases[] = {
        {tok_char, "a character"},   {tok_semicolon, "[;]"},
        {tok_box, "[<>]"},           {tok_tick, "[']"},
        {kw_end, "[end]"},           {kw_xnor, "[xnor]"},
        {kw_array, "[array]"},       {id_range_attribute, "[range]"},
        {tok_lbracket, "[unknown]"}, {tok_bit_string_b, "[STRING]"},
        {tok_string, "[STRING]"},    {tok_comment, "[COMMENT]"},
        {tok_real, "[REAL NUMBER]"}, {tok_integer, "[INTEGER NUMBER]"},
        {tok_name, "[NAME]"},        {tok_unknown, "[UNKNOWN]"},
        {tok_eof, "[END OF FILE]"},
    };
    for (auto [token, text] : cases) EXPECT_EQ(token_display(token), text) << token;
}

TEST_F(DiagnosticsTest, ExpectReportsAMissingTokenWithoutSkipping) {
    start("x end");
    // The name x matches and is accepted without output. The semicolon is then missing, but "end"
    // is already in the stop set, so nothing is skipped.
    expect(tok_name, Stop{});
    expect(tok_semicolon, Stop{kw_end});
    EXPECT_EQ(current_token().kind, kw_end);
    EXPECT_EQ(output(),
              "t.vhd(1): Error C0049 : Syntax error\n"
              "    Expecting [;] skipping input up to [end].\n");
    EXPECT_EQ(errors(), 1);
}

TEST_F(DiagnosticsTest, CheckFollowSkipsToTheStopSet) {
    start("a b c ; d");
    check_follow(Stop{tok_semicolon});
    EXPECT_EQ(current_token().kind, tok_semicolon);
    EXPECT_EQ(output(),
              "t.vhd(1): Error C0049 : Syntax error\n"
              "    Not expecting [NAME] skipping input up to [;].\n");
    // The current token is now in the set, so the second call neither skips nor reports.
    check_follow(Stop{tok_semicolon});
    EXPECT_EQ(errors(), 1);
}

TEST_F(DiagnosticsTest, OneSyntaxErrorPerLine) {
    start("x y z");
    expect(tok_name, Stop{});
    expect(tok_semicolon, Stop{tok_name});
    expect(tok_name, Stop{});
    expect(tok_semicolon, Stop{tok_name});
    EXPECT_EQ(output(),
              "t.vhd(1): Error C0049 : Syntax error\n"
              "    Expecting [;] skipping input up to [NAME].\n");
    EXPECT_EQ(errors(), 1);
}

TEST_F(DiagnosticsTest, SyntaxErrorsOnTwoLines) {
    start("x\ny\n");
    expect(tok_name, Stop{});
    expect(tok_semicolon, Stop{tok_name});
    expect(tok_name, Stop{});
    expect(tok_semicolon, Stop{tok_name});
    EXPECT_EQ(output(),
              "t.vhd(2): Error C0049 : Syntax error\n"
              "    Expecting [;] skipping input up to [NAME].\n"
              "t.vhd(3): Error C0049 : Syntax error\n"
              "    Expecting [;] skipping input up to [END OF FILE].\n");
    EXPECT_EQ(errors(), 2);
}

TEST_F(DiagnosticsTest, RecoveryIntoANewLinePrintsOnlyTheDetail) {
    start("a b c\nd ;");
    context_.scanner.syntax_error_flag = false;
    check_follow(Stop{tok_semicolon});
    EXPECT_EQ(output(), "    Not expecting [NAME] skipping input up to [;].\n");
    EXPECT_EQ(errors(), 0);
    EXPECT_EQ(context_.scanner.last_token_line, 2);
    EXPECT_FALSE(context_.scanner.syntax_error_flag);
}

TEST_F(DiagnosticsTest, AcceptIdentifier) {
    start("name ;");
    // Saved first, because accepting the identifier moves on to the next token.
    int id = current_token().value;
    EXPECT_EQ(accept_identifier(Stop{}), id);
    // A missing identifier gives -1 and one error, and the semicolon stays current because it is
    // in the stop set.
    EXPECT_EQ(accept_identifier(Stop{tok_semicolon}), -1);
    EXPECT_EQ(current_token().kind, tok_semicolon);
    EXPECT_EQ(errors(), 1);
}

TEST_F(DiagnosticsTest, IntegerValue) {
    start("3E9 2E9 3.0E9");
    // 3E9 exceeds the largest 32-bit integer, 2147483647, so it is reported and replaced by 1.0;
    // 2E9 still fits.
    EXPECT_EQ(integer_value(), 1.0);
    EXPECT_EQ(output(), "t.vhd(1): Error C0032 : Integer range overflow\n");
    next_token();
    EXPECT_EQ(integer_value(), 2e9);
    next_token();
    EXPECT_EQ(integer_value(), 3e9);  // a REAL NUMBER is not checked
    EXPECT_EQ(errors(), 1);
}

// Progress lines are not flushed one by one, yet reach a reader soon, in
// order with the lines printed between them, while the analysis goes on.
TEST_F(DiagnosticsTest, ProgressLinesShowSoon) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::FILE* writer = ::fdopen(ends[1], "w");
    ASSERT_NE(writer, nullptr);
    // A full buffer of 64 KiB holds back these short lines until something flushes it, so they can
    // reach the pipe early only if the progress output sees to that.
    std::setvbuf(writer, nullptr, _IOFBF, 1 << 16);
    std::FILE* saved = context_.diagnostics.out;
    context_.diagnostics.out = writer;
    print_progress("Compiling entity a");
    print_line("x");
    print_progress("Compiling entity b");

    const std::string expected = "Compiling entity a\nx\nCompiling entity b\n";
    std::string seen;
    pollfd ready{ends[0], POLLIN, 0};
    // Each wait is limited to two seconds, so missing output ends the loop and fails the
    // comparison instead of hanging the test.
    while (seen.size() < expected.size() && ::poll(&ready, 1, 2000) == 1) {
        char buffer[256];
        ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(seen, expected);

    // Stop the progress output before the writer is closed, as it may still flush that stream. The
    // fixture's own stream is put back for its destructor.
    context_.diagnostics.progress.stop();
    context_.diagnostics.out = saved;
    std::fclose(writer);
    ::close(ends[0]);
}

}  // namespace
}  // namespace tarn::testing
