// The SDF parser: the records it builds, syntax errors with their recovery,
// and the real SDF files of the corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sdf/vital_names.h"
#include "tests/sdf/sdf_test_support.h"

namespace tarn::testing {
namespace {

class SdfParserTest : public SdfTest {
protected:
    // The value list of the first delay entry of `body`'s first cell.
    const sdf_del_def& first_entry(const ParsedSdf& parsed) {
        // at() throws when a level is empty, so a parse that lost the entry fails the test. The
        // reference points into `parsed` and must not outlive it.
        return parsed.file->cells.at(0).timing_specs.at(0).deltypes.at(0).definitions.at(0);
    }
};

TEST_F(SdfParserTest, Header) {
    ParsedSdf parsed = parse(
        "(DELAYFILE (SDFVERSION \"OVI 1.0\") (DESIGN \"top\") (DATE \"today\") (VENDOR \"v\")\n"
        "(PROGRAM \"p\") (VERSION \"1\") (DIVIDER .) (VOLTAGE 1.50:1.50:1.50) (PROCESS)\n"
        "(TEMPERATURE 25) (TIMESCALE 10 ps)\n"
        "(CELL (CELLTYPE \"c\") (INSTANCE)))");
    // Stops here after an error, because the fields read below mean something only after a full
    // parse.
    ASSERT_TRUE(host_.errors.empty()) << parsed.messages;
    const sdf_header& header = parsed.file->header;
    // Strings keep their quotes in the record, whereas the divider is the bare character. An entry
    // written without a value, like PROCESS, gives empty text.
    EXPECT_EQ(header.sdfversion, "\"OVI 1.0\"");
    EXPECT_EQ(header.design, "\"top\"");
    EXPECT_EQ(header.divider, ".");
    ASSERT_TRUE(header.voltage);
    EXPECT_EQ(header.voltage->kind, sdf_rvalue_kind::triple);
    EXPECT_EQ(header.process, "");
    ASSERT_TRUE(header.temperature);
    EXPECT_EQ(header.temperature->kind, sdf_rvalue_kind::single);
    ASSERT_TRUE(header.timescale);
    EXPECT_EQ(header.timescale->number.text, "10");
    EXPECT_EQ(header.timescale->unit, sdf_time_unit::ps);
    // INSTANCE without a name still makes an instance record, one marked as having no path, so
    // at(0) finds something.
    EXPECT_FALSE(parsed.file->cells.at(0).instances.at(0).has_path);
}

struct ValueCase {
    const char* written;
    sdf_rvalue_kind kind;
    const char* parts;  // min/typ/max or the single value, "-" for absent
};

TEST_F(SdfParserTest, ValueTable) {
    const ValueCase cases[] = {
        {"( 1.5 )", sdf_rvalue_kind::single, "1.5"},
        {"(-1.5)", sdf_rvalue_kind::single, "-1.5"},
        {"(1.5:2:)", sdf_rvalue_kind::triple, "1.5/2/-"},
        {"(::)", sdf_rvalue_kind::triple, "-/-/-"},
        {"(-0.073:-0.019:+1)", sdf_rvalue_kind::triple, "-0.073/-0.019/+1"},
        {"(1.8::1.8)", sdf_rvalue_kind::triple, "1.8/-/1.8"},
        {"( )", sdf_rvalue_kind::empty, ""},
    };
    // The sign is held apart from the digits, and has_sign tells "+1" from "1". For -0.073 the
    // text is "0.073" and negative is set, so the minus is put back here; a missing number shows
    // as "-".
    auto show = [](const std::optional<sdf_number>& n) {
        if (!n) return std::string("-");
        return std::string(n->has_sign ? (n->negative ? "-" : "+") : "") + n->text;
    };
    for (const ValueCase& c : cases) {
        ParsedSdf parsed =
            parse(sdf_with_cell(std::string("(DELAY (ABSOLUTE (PORT A ") + c.written + ")))"));
        ASSERT_TRUE(host_.errors.empty()) << c.written << parsed.messages;
        const sdf_rvalue& value = first_entry(parsed).values.at(0);
        EXPECT_EQ(value.kind, c.kind) << c.written;
        // Stays empty for the kind `empty`, which matches the "" in the table. A triple with all
        // parts missing gives "-/-/-" instead, so the two cannot be confused.
        std::string parts;
        if (value.kind == sdf_rvalue_kind::single) parts = show(value.single);
        if (value.kind == sdf_rvalue_kind::triple)
            parts = show(value.triple.min) + "/" + show(value.triple.typ) + "/" +
                    show(value.triple.max);
        EXPECT_EQ(parts, c.parts) << c.written;
    }
}

TEST_F(SdfParserTest, PathsPortsAndInstances) {
    ParsedSdf parsed = parse(
        "(DELAYFILE (SDFVERSION \"2.0\") (DIVIDER .)\n"
        "(CELL (CELLTYPE \"c\") (INSTANCE top.u1) (INSTANCE top.u2)\n"
        " (DELAY (INCREMENT (IOPATH top.u1.A Q[3:0] (1) (2) (3))\n"
        "   (DEVICE (INSTANCE x) Y (1)) (DEVICE (1))))\n"
        " (TIMINGCHECK (SETUP (COND A == 1'b1 D) (posedge CLK) (1)))))");
    ASSERT_TRUE(host_.errors.empty()) << parsed.messages;
    const sdf_cell& cell = parsed.file->cells.at(0);
    ASSERT_EQ(cell.instances.size(), 2u);
    // The path is split at the divider, so "top.u2" has the elements top and u2. Names are stored
    // as ids from the name table, hence the comparison with get_name_id and not with text.
    EXPECT_EQ(cell.instances[1].path.elements.at(1).name, get_name_id("u2"));
    const sdf_deltype& deltype = cell.timing_specs.at(0).deltypes.at(0);
    EXPECT_EQ(deltype.kind, sdf_deltype_kind::increment);
    const sdf_del_def& iopath = deltype.definitions.at(0);
    // The port is the last element of its path: "top.u1.A" gives three elements, with A at index
    // 2.
    ASSERT_EQ(iopath.input.port.name.elements.size(), 3u);
    EXPECT_EQ(iopath.input.port.name.elements[2].name, get_name_id("A"));
    EXPECT_EQ(iopath.input.port.name.elements[2].divider, '.');
    ASSERT_TRUE(iopath.port.port.index);
    // Q[3:0] keeps its bounds in the order written, as number text and not as integers.
    EXPECT_EQ(iopath.port.port.index->kind, sdf_index_kind::range);
    EXPECT_EQ(iopath.port.port.index->left.text, "3");
    EXPECT_EQ(iopath.port.port.index->right.text, "0");
    EXPECT_EQ(iopath.values.size(), 3u);
    // The three forms of a delay entry differ in their ports: the first DEVICE has an instance and
    // a port, the second only a value, so has_port must be checked before its port is used.
    EXPECT_TRUE(deltype.definitions.at(1).has_port);
    EXPECT_TRUE(deltype.definitions.at(1).port.instance);
    EXPECT_FALSE(deltype.definitions.at(2).has_port);
    // DELAY and TIMINGCHECK each make one timing spec, in the order of the file. The checks are
    // therefore in the second one, and in `checks`, not in `deltypes`.
    const sdf_tchk_def& setup = cell.timing_specs.at(1).checks.at(0);
    ASSERT_TRUE(setup.first_port.condition);
    EXPECT_EQ(setup.first_port.condition->kind, sdf_tchk_condition_kind::comparison);
    // The constant 1'b1 is kept in two parts, the number before the quote and the bit literal
    // after it.
    EXPECT_EQ(setup.first_port.condition->constant.number, "1");
    EXPECT_EQ(setup.first_port.condition->constant.bit, sdf_bit_literal::b1);
}

// The keywords are accepted in the spelling used here, without an S before TRAINT. PATHCONSTRAINT
// is read as a plain name and gives a syntax error, as the table below shows.
TEST_F(SdfParserTest, ConstraintsParse) {
    ParsedSdf parsed = parse(
        sdf_with_cell("(TIMINGCHECK (PATHCONTRAINT a b c (1) (2)) (SUM (a b) (c d) (e f) (1) (2))\n"
                      " (DIFF (a b) (c d) (1)) (SKEWCONTRAINT (posedge a) (1)))"));
    ASSERT_TRUE(host_.errors.empty()) << parsed.messages;
    const std::vector<sdf_tchk_def>& checks = parsed.file->cells.at(0).timing_specs.at(0).checks;
    ASSERT_EQ(checks.size(), 4u);
    EXPECT_EQ(checks[0].constraint_ports.size(), 3u);
    // The pairs of a SUM are stored in one flat list, so three pairs make six ports; which ports
    // belong together follows from their position alone.
    EXPECT_EQ(checks[1].constraint_ports.size(), 6u);
    EXPECT_TRUE(checks[1].has_second_value);
    EXPECT_FALSE(checks[2].has_second_value);
    EXPECT_EQ(checks[3].constraint, sdf_constraint_kind::skewconstraint);
}

// ---------------------------------------------------------------- syntax errors
struct ErrorCase {
    const char* what;
    std::string text;
    std::vector<std::string> errors;
    const char* messages;
};

std::string cell_lines(const std::string& entries) {
    return "(DELAYFILE\n(SDFVERSION \"3.0\")\n(CELL (CELLTYPE \"c\") (INSTANCE u1)\n(DELAY "
           "(ABSOLUTE\n" +
           entries + ")))\n)\n";
}

TEST_F(SdfParserTest, SyntaxErrorTable) {
    const ErrorCase cases[] = {
        {"junk in an entry",
         cell_lines("(IOPATH A Z (1) junk)\n(IOPATH B Z (2))\n"),
         {"SDF syntax error on line 5"},
         "    Not expecting [name] skipping input up to [)].\n"},
        {"misspelt constraint",
         sdf_with_cell("(TIMINGCHECK (PATHCONSTRAINT a b (1) (2)))"),
         {"SDF syntax error on line 3"},
         "    Not expecting [name] skipping input up to [)].\n"},
        {"two errors on one line count once",
         cell_lines("(IOPATH A Z (1 ;) (2 #))\n(IOPATH B Z (2))\n"),
         {"SDF syntax error on line 5"},
         "    Not expecting [bad character] skipping input up to [)].\n"
         "      skipping input up to [)].\n"},
        {"errors on two lines count twice",
         cell_lines("(IOPATH A Z (1 ;))\n(IOPATH B Z (2 ;))\n"),
         {"SDF syntax error on line 5", "SDF syntax error on line 6"},
         "    Not expecting [bad character] skipping input up to [)].\n"
         "    Not expecting [bad character] skipping input up to [)].\n"},
        {"missing closing parenthesis",
         cell_lines("(IOPATH A Z (1)\n(IOPATH B Z (2))\n"),
         {"SDF syntax error on line 6", "SDF syntax error on line 9"},
         "    Not expecting [IOPATH] skipping input up to [(].\n"
         "    Not expecting [end of file] skipping input up to [end of file].\n"},
        {"unknown entry",
         cell_lines("(FOO A Z (1))\n(IOPATH B Z (2))\n"),
         {"SDF syntax error on line 5"},
         "    Not expecting [name] skipping input up to [)].\n"},
        {"end of file inside a cell",
         "(DELAYFILE (SDFVERSION \"3.0\")\n(CELL (CELLTYPE \"c\") (INSTANCE u1)\n(DELAY",
         {"SDF syntax error on line 3"},
         "    Not expecting [end of file] skipping input up to [end of file].\n"},
        {"empty file",
         "",
         {"SDF syntax error on line 1"},
         "    Not expecting [end of file] skipping input up to [end of file].\n"},
    };
    for (const ErrorCase& c : cases) {
        // The host belongs to the fixture and gathers errors across parses, so without this each
        // case would also see those of the cases before it.
        host_.errors.clear();
        ParsedSdf parsed = parse(c.text);
        EXPECT_EQ(host_.errors, c.errors) << c.what;
        EXPECT_EQ(parsed.messages, c.messages) << c.what;
    }
}

// After an error in one entry the next entry is read whole.
TEST_F(SdfParserTest, RecoveryAtTheNextEntry) {
    ParsedSdf parsed =
        parse(cell_lines("(IOPATH A Z (1) junk)\n(IOPATH B Z (2) (3))\n(PORT C (4))\n") +
              "(CELL (CELLTYPE \"d\") (INSTANCE u2))\n");
    EXPECT_EQ(host_.errors, std::vector<std::string>{"SDF syntax error on line 5"});
    const std::vector<sdf_del_def>& defs =
        parsed.file->cells.at(0).timing_specs.at(0).deltypes.at(0).definitions;
    // The broken entry keeps its place in the list, so the entry for B is at index 1 and the one
    // for C at index 2.
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_EQ(defs[1].input.port.name.elements.at(0).name, get_name_id("B"));
    EXPECT_EQ(defs[1].values.size(), 2u);
    EXPECT_EQ(defs[2].kind, sdf_del_kind::port);
}

// Nesting deeper than the parser's bound is an error, not a deeper stack.
TEST_F(SdfParserTest, DeepConditionsAreErrors) {
    // Without a bound, 100000 levels of recursion could exhaust the stack and end the whole test
    // program, so returning at all is part of the check.
    std::string deep(100000, '(');
    ParsedSdf parsed = parse(cell_lines("(COND " + deep + "A (IOPATH B Z (1)))\n"));
    EXPECT_FALSE(host_.errors.empty());
    host_.errors.clear();
    // The bound must still leave room for ordinary nesting: 50 balanced levels parse without an
    // error.
    std::string fine = std::string(50, '(') + "A" + std::string(50, ')');
    parse(cell_lines("(COND " + fine + " (IOPATH B Z (1)))\n"));
    EXPECT_TRUE(host_.errors.empty());
}

TEST_F(SdfParserTest, MissingFileIsFatal) {
    // A file that cannot be opened ends the read with a fatal error, unlike syntax errors, which
    // are counted and let the parse go on.
    EXPECT_FATAL(read_sdf("no/such/file.sdf"), "C0142 : Could not open SDF file");
}

// ---------------------------------------------------------------- real files
std::filesystem::path corpus_sdf() { return std::filesystem::path(TARN_CORPUS_DIR) / "sdf"; }

struct CorpusCounts {
    int cells = 0, entries = 0, checks = 0, wildcards = 0;
};

TEST_F(SdfParserTest, CorpusFilesParseWithoutErrors) {
    // The corpus is optional, so its absence skips the test and does not fail it.
    if (!std::filesystem::is_directory(corpus_sdf()))
        GTEST_SKIP() << "third-party corpus not found at " << TARN_CORPUS_DIR;
    int files = 0;
    for (const auto& file : std::filesystem::directory_iterator(corpus_sdf())) {
        if (file.path().extension() != ".sdf") continue;
        ++files;
        host_.errors.clear();
        char* buffer = nullptr;
        std::size_t size = 0;
        // The stream allocates and grows the buffer itself. Pointer and size are final only after
        // fclose, so the text is copied after that, and the buffer is then ours to free.
        std::FILE* out = open_memstream(&buffer, &size);
        std::unique_ptr<sdf_delay_file> sdf = read_sdf(file.path().string(), out);
        std::fclose(out);
        std::string messages(buffer, size);
        std::free(buffer);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(host_.errors.empty()) << file.path() << ": " << host_.errors.front() << "\n"
                                          << messages;

        // Every entry has its generic name.
        CorpusCounts counts;
        for (const sdf_cell& cell : sdf->cells) {
            ++counts.cells;
            for (const sdf_instance& instance : cell.instances)
                if (instance.kind == sdf_instance_kind::wildcard) ++counts.wildcards;
            for (const sdf_timing_spec& spec : cell.timing_specs) {
                for (const sdf_deltype& deltype : spec.deltypes)
                    for (const sdf_del_def& def : deltype.definitions) {
                        ++counts.entries;
                        EXPECT_TRUE(delay_generic_name(cell, def)) << file.path();
                    }
                for (const sdf_tchk_def& check : spec.checks) {
                    ++counts.checks;
                    EXPECT_TRUE(tchk_generic_name(check)) << file.path();
                }
            }
        }
        // Four known files also have their totals checked, to catch entries that are dropped
        // without an error. Other files in the directory only have to parse and give every entry a
        // name.
        std::string name = file.path().filename().string();
        if (name == "caravel_clocking.tt.sdf") {
            EXPECT_EQ(counts.cells, 315);
            EXPECT_EQ(counts.entries, 791 + 720);
            EXPECT_EQ(counts.checks, 114 + 114 + 50 + 50 + 164);
        } else if (name == "timings_hx1k.sdf") {
            EXPECT_EQ(counts.cells, 59);
            // As many wildcards as cells.
            EXPECT_EQ(counts.wildcards, 59);
        } else if (name == "modulo6.sdf") {
            EXPECT_EQ(counts.entries, 6);
            EXPECT_EQ(sdf->header.process, "");
        } else if (name == "spec-example2.sdf") {
            EXPECT_EQ(counts.entries, 14);
            EXPECT_EQ(counts.checks, 9);
        }
    }
    // Guards against a pass on an empty or incomplete directory, where the loop would check little
    // or nothing.
    EXPECT_GE(files, 4);
}

}  // namespace
}  // namespace tarn::testing
