/*
 * Checks the table of fixed names that the core registers before user names are entered. The tests
 * ask it from both sides, from text to id and from id to text, and walk its bucket chains directly
 * to count what is stored. Fixed ids end at 500, so the first name entered afterwards gets 501,
 * and several checks use that number to tell whether a lookup found a text or entered it. Such
 * lookups change the table, so the order of the checks within a test matters.
 */
#include <string>

#include "core_test_support.h"

namespace tarn {
namespace {

using testing::CoreTest;

// Adds nothing of its own. The tests count on CoreTest to give them a table that is already filled
// and holds no user names: the first one expects 249 entries without registering anything, and the
// last one expects the counter at 500 although another test has used up 501.
class PredefinedNamesTest : public CoreTest {};

// Counts stored entries by following the chain of each bucket. A negative kind counts them all,
// and another value counts the entries of that kind. An entry stored twice is counted twice, so
// the totals also reveal duplicates.
int entry_count(int kind) {
    int count = 0;
    // An empty bucket has a null head and adds nothing.
    for (int b = 0; b < NameTable::bucket_count; ++b)
        for (const name_entry* e = core().names().bucket_head(b); e; e = e->next)
            if (kind < 0 || e->kind == kind) ++count;
    return count;
}

TEST_F(PredefinedNamesTest, RegistersAllFixedTextsAndGivesRunTimeIdsFrom501) {
    // The totals and the counter are read first, because the last check of this test is given a
    // new id. Of the 249 entries 97 are reserved words, which leaves 152 of other kinds.
    EXPECT_EQ(entry_count(-1), 249);
    EXPECT_EQ(entry_count(name_kind_reserved), 97);
    // The counter is well above the number of entries, so the fixed ids have gaps and cannot be
    // derived by counting entries.
    EXPECT_EQ(core().names().name_counter(), 500);
    // The texts are registered in lower case, as the table in the last test shows, yet capitals
    // and mixed case must reach the same ids.
    EXPECT_EQ(get_name_id("STANDARD"), id_standard);
    EXPECT_EQ(get_name_id("Work"), id_work);
    EXPECT_EQ(get_name_id("std"), id_std);
    EXPECT_EQ(get_name_id("TextIO"), id_textio);
    EXPECT_EQ(get_name_id("first_user_name"), 501);
}

// A user name is entered first, so that a second registration has something to remove.
TEST_F(PredefinedNamesTest, RegisteringAgainEmptiesTheTable) {
    lookup_name("gone");
    register_predefined_names();
    // Leftovers would show here: 250 if "gone" had stayed, 498 if the fixed texts had been added
    // on top of the old ones.
    EXPECT_EQ(entry_count(-1), 249);
    // The query has to be find_name_id, which reports an absent text as 0. lookup_name would enter
    // "gone" again and use up 501, and "fresh" would then get 502.
    EXPECT_EQ(find_name_id("gone"), 0);
    EXPECT_EQ(lookup_name("fresh"), 501);
}

TEST_F(PredefinedNamesTest, ControlCharacterAndHighLiteralNames) {
    // Ids of the low character codes are the code plus 134: NUL is code 0 and gives 134, USP is
    // code 31 and gives 165.
    EXPECT_STREQ(get_name(134), "NUL");
    EXPECT_STREQ(get_name(165), "USP");
    EXPECT_STREQ(get_name(id_del), "DEL");
    // From code 128 on the distance is 234, so 128 gives 362 and 159 gives 393. Id 394 would be
    // code 160, which has no text, and get_name answers "unknown" for it instead of failing.
    EXPECT_STREQ(get_name(362), "C128");
    EXPECT_STREQ(get_name(393), "C159");
    EXPECT_STREQ(get_name(394), "unknown");
    // The digit '0' is code 48, and 48 + 134 = 182. The flag makes no difference for codes this
    // low.
    EXPECT_EQ(char_literal_id('0', true), 182);
    EXPECT_EQ(char_literal_id('1', false), 183);
    EXPECT_EQ(char_literal_id(127, false), id_del);
    // With the flag set, code 200 gives 200 + 234 = 434. Without it a code of the upper half has
    // no id and the result is -1.
    EXPECT_EQ(char_literal_id(200, true), 434);
    EXPECT_EQ(char_literal_id(200, false), -1);
}

// Every named constant of the header against the registered texts.
TEST_F(PredefinedNamesTest, NamedConstantsAgreeWithTheRegisteredTexts) {
    // One row ties a constant to its text and kind. The text must have the registered spelling,
    // capitals included, as in "TRUE" or "C128", because it is compared exactly with what get_name
    // returns.
    struct Expect {
        int id;
        const char* text;
        int kind;
    };
    const int R = name_kind_reserved, N = name_kind_name;
    // The rows are checked independently, so their order is free. Nothing derives them from the
    // header: a constant added there stays unchecked until it gets a row here.
    const Expect expected[] = {
        {kw_array, "array", R},
        {kw_abs, "abs", R},
        {kw_access, "access", R},
        {kw_after, "after", R},
        {kw_alias, "alias", R},
        {kw_all, "all", R},
        {kw_and, "and", R},
        {kw_architecture, "architecture", R},
        {kw_assert, "assert", R},
        {kw_attribute, "attribute", R},
        {kw_begin, "begin", R},
        {kw_block, "block", R},
        {kw_body, "body", R},
        {kw_buffer, "buffer", R},
        {kw_bus, "bus", R},
        {kw_case, "case", R},
        {kw_component, "component", R},
        {kw_configuration, "configuration", R},
        {kw_constant, "constant", R},
        {kw_disconnect, "disconnect", R},
        {kw_downto, "downto", R},
        {kw_else, "else", R},
        {kw_elsif, "elsif", R},
        {kw_end, "end", R},
        {kw_entity, "entity", R},
        {kw_exit, "exit", R},
        {kw_file, "file", R},
        {kw_for, "for", R},
        {kw_function, "function", R},
        {kw_generate, "generate", R},
        {kw_generic, "generic", R},
        {kw_guarded, "guarded", R},
        {kw_if, "if", R},
        {kw_in, "in", R},
        {kw_inout, "inout", R},
        {kw_is, "is", R},
        {kw_label, "label", R},
        {kw_library, "library", R},
        {kw_linkage, "linkage", R},
        {kw_loop, "loop", R},
        {kw_map, "map", R},
        {kw_mod, "mod", R},
        {kw_nand, "nand", R},
        {kw_new, "new", R},
        {kw_next, "next", R},
        {kw_nor, "nor", R},
        {kw_not, "not", R},
        {kw_null, "null", R},
        {kw_of, "of", R},
        {kw_on, "on", R},
        {kw_open, "open", R},
        {kw_or, "or", R},
        {kw_others, "others", R},
        {kw_out, "out", R},
        {kw_package, "package", R},
        {kw_port, "port", R},
        {kw_procedure, "procedure", R},
        {kw_process, "process", R},
        {kw_record, "record", R},
        {kw_register, "register", R},
        {kw_rem, "rem", R},
        {kw_report, "report", R},
        {kw_return, "return", R},
        {kw_select, "select", R},
        {kw_severity, "severity", R},
        {kw_signal, "signal", R},
        {kw_subtype, "subtype", R},
        {kw_then, "then", R},
        {kw_to, "to", R},
        {kw_transport, "transport", R},
        {kw_type, "type", R},
        {kw_units, "units", R},
        {kw_until, "until", R},
        {kw_use, "use", R},
        {kw_variable, "variable", R},
        {kw_wait, "wait", R},
        {kw_when, "when", R},
        {kw_while, "while", R},
        {kw_with, "with", R},
        {kw_xor, "xor", R},
        {kw_range, "range", R},
        {kw_pure, "pure", R},
        {kw_impure, "impure", R},
        {kw_shared, "shared", R},
        {kw_group, "group", R},
        {kw_inertial, "inertial", R},
        {kw_literal, "literal", R},
        {kw_postponed, "postponed", R},
        {kw_reject, "reject", R},
        {kw_rol, "rol", R},
        {kw_ror, "ror", R},
        {kw_sla, "sla", R},
        {kw_sll, "sll", R},
        {kw_sra, "sra", R},
        {kw_srl, "srl", R},
        {kw_unaffected, "unaffected", R},
        {kw_xnor, "xnor", R},
        {id_base, "base", N},
        {id_left, "left", N},
        {id_right, "right", N},
        {id_high, "high", N},
        {id_low, "low", N},
        {id_pos, "pos", N},
        {id_val, "val", N},
        {id_succ, "succ", N},
        {id_pred, "pred", N},
        {id_leftof, "leftof", N},
        {id_rightof, "rightof", N},
        {id_boolean, "boolean", N},
        {id_bit, "bit", N},
        {id_character, "character", N},
        {id_nul, "NUL", N},
        {id_del, "DEL", N},
        {id_severity_level, "severity_level", N},
        {id_integer, "integer", N},
        {id_real, "real", N},
        {id_time, "time", N},
        {id_now, "now", N},
        {id_natural, "natural", N},
        {id_positive, "positive", N},
        {id_string, "string", N},
        {id_bit_vector, "bit_vector", N},
        {id_true, "TRUE", N},
        {id_false, "FALSE", N},
        {id_note, "NOTE", N},
        {id_warning, "WARNING", N},
        {id_error, "ERROR", N},
        {id_failure, "FAILURE", N},
        {id_fs, "fs", N},
        {id_ps, "ps", N},
        {id_ns, "ns", N},
        {id_us, "us", N},
        {id_ms, "ms", N},
        {id_sec, "sec", N},
        {id_min, "min", N},
        {id_hr, "hr", N},
        {id_guard, "guard", N},
        {id_standard, "standard", N},
        {id_reverse_range, "reverse_range", N},
        {id_length, "length", N},
        {id_delayed, "delayed", N},
        {id_stable, "stable", N},
        {id_quiet, "quiet", N},
        {id_transaction, "transaction", N},
        {id_event, "event", N},
        {id_active, "active", N},
        {id_last_event, "last_event", N},
        {id_last_active, "last_active", N},
        {id_last_value, "last_value", N},
        {id_behavior, "behavior", N},
        {id_structure, "structure", N},
        {id_line, "line", N},
        {id_text, "text", N},
        {id_side, "side", N},
        {id_width, "width", N},
        {id_input, "input", N},
        {id_output, "output", N},
        {id_readline, "readline", N},
        {id_writeline, "writeline", N},
        {id_endline, "endline", N},
        {id_endfile, "endfile", N},
        {id_read, "read", N},
        {id_write, "write", N},
        {id_textio, "textio", N},
        {id_f, "f", N},
        {id_value, "value", N},
        {id_l, "l", N},
        {id_good, "good", N},
        {id_justified, "justified", N},
        {id_field, "field", N},
        {id_digits, "digits", N},
        {id_unit, "unit", N},
        {id_work, "work", N},
        {id_std, "std", N},
        {id_deallocate, "deallocate", N},
        {id_delay_length, "delay_length", N},
        {id_ascending, "ascending", N},
        {id_image, "image", N},
        {id_driving, "driving", N},
        {id_driving_value, "driving_value", N},
        {id_simple_name, "simple_name", N},
        {id_instance_name, "instance_name", N},
        {id_path_name, "path_name", N},
        {id_foreign, "foreign", N},
        {id_c128, "C128", N},
        {id_ax_run_init, "ax_run_init", N},
        {id_ax_sim, "ax_sim", N},
    };
    // Checks both directions, since a text may lead to the right id while the id leads back to
    // another text. A failed row does not stop the loop, and the text printed with the lookup
    // failures names the row.
    for (const Expect& e : expected) {
        // Set anew for each row, so that a lookup that writes no kind cannot pass with the value
        // left by the row before.
        int kind = -1;
        EXPECT_EQ(lookup_name(e.text, &kind), e.id) << e.text;
        EXPECT_EQ(kind, e.kind) << e.text;
        EXPECT_STREQ(get_name(e.id), e.text);
    }
    // lookup_name enters a text it does not find, so a misspelt row would have moved the counter
    // to 501 or beyond.
    EXPECT_EQ(core().names().name_counter(), 500);  // nothing was entered
}

}  // namespace
}  // namespace tarn
