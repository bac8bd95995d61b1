/*
 * Checks the token sets that the parser consults, in both language modes. Each test first calls
 * build(), which picks the mode and fills the sets, and then reads them through sets(). Some sets
 * are compared in full by listing their members, others are probed for single tokens that depend
 * on the mode. A sweep over all sets checks rules that hold for every one of them, and a last test
 * covers the failing lookup of a single-token set.
 */
#include "analyzer/syntax/parser_sets.h"
#include "analyzer_fixture.h"

namespace tarn::testing {
namespace {

class ParserSetsTest : public AnalyzerTest {
protected:
    // The mode must be set before init_sets, which chooses the contents by it. Changing the mode
    // alone would leave the sets as they were, so a test that needs both modes calls this twice.
    void build(bool vhdl93) {
        context_.core.vhdl93_mode = vhdl93;
        init_sets();
    }

    // Tries token numbers 0 to 511 in rising order, so an expected list must follow the numbering
    // of the tokens and not the alphabet: kw_impure comes after kw_pure. A token numbered 512 or
    // above would go unnoticed.
    static std::vector<int> members(const token_set* set) {
        std::vector<int> result;
        for (int t = 0; t < 512; ++t)
            if (set_member(set, t)) result.push_back(t);
        return result;
    }

    // Collects the named sets by hand and then the single-token ones. A set newly added to
    // ParserSets is not swept until it is listed here, and the expected count in the sweep has to
    // grow with it.
    std::vector<const token_set*> all_sets() const {
        const ParserSets& s = sets();
        std::vector<const token_set*> all = {s.first_abstract_literal,
                                             s.first_actual_part,
                                             s.first_binding_indication,
                                             s.first_block_declarative_item,
                                             s.first_choice,
                                             s.first_composite_type_definition,
                                             s.first_concurrent_assertion,
                                             s.first_concurrent_procedure_call,
                                             s.first_concurrent_signal_assignment,
                                             s.first_concurrent_statement,
                                             s.first_configuration_declarative_item,
                                             s.first_constraint,
                                             s.first_context_item,
                                             s.first_design_unit,
                                             s.first_entity_aspect,
                                             s.first_entity_declarative_item,
                                             s.first_entity_designator,
                                             s.first_entity_header,
                                             s.first_entity_name_list,
                                             s.first_entity_statement,
                                             s.first_enumeration_literal,
                                             s.first_expression,
                                             s.first_generation_scheme,
                                             s.first_identifier,
                                             s.first_instantiation_list,
                                             s.first_interface_declaration,
                                             s.first_iteration_scheme,
                                             s.first_library_unit,
                                             s.first_literal,
                                             s.first_loop_statement,
                                             s.first_name_suffix,
                                             s.first_options,
                                             s.first_package_body_declarative_item,
                                             s.first_package_declarative_item,
                                             s.first_physical_literal,
                                             s.first_primary,
                                             s.first_primary_unit,
                                             s.first_process_statement,
                                             s.first_secondary_unit,
                                             s.first_sequential_statement,
                                             s.first_statement_or_semicolon,
                                             s.first_subprogram_declarative_item,
                                             s.first_subprogram_specification,
                                             s.first_target,
                                             s.first_term,
                                             s.first_type_definition,
                                             s.first_variable_declaration,
                                             s.first_waveform,
                                             s.adding_operators,
                                             s.bit_string_literals,
                                             s.directions,
                                             s.entity_classes,
                                             s.logical_operators,
                                             s.modes,
                                             s.multiplying_operators,
                                             s.relational_operators,
                                             s.shift_operators,
                                             s.signal_kinds,
                                             s.signs};
        // The table has null entries for tokens without a single-token set; these are passed over,
        // since set_member would have no set to look into.
        for (const token_set* single : s.singles)
            if (single) all.push_back(single);
        return all;
    }
};

using V = std::vector<int>;

TEST_F(ParserSetsTest, Vhdl93Words) {
    build(true);
    const ParserSets& s = sets();
    EXPECT_EQ(members(s.first_subprogram_specification),
              (V{kw_function, kw_procedure, kw_pure, kw_impure}));
    EXPECT_EQ(members(s.first_variable_declaration), (V{kw_variable, kw_shared}));
    // The two modes don't just differ by extra words. This set holds generic, port and use here,
    // but configuration, entity and open in the other mode, with no token in common.
    EXPECT_EQ(members(s.first_binding_indication), (V{kw_generic, kw_port, kw_use}));
    EXPECT_TRUE(set_member(s.first_process_statement, kw_postponed));
    EXPECT_TRUE(set_member(s.first_concurrent_signal_assignment, kw_postponed));
    EXPECT_TRUE(set_member(s.first_sequential_statement, kw_report));
    EXPECT_TRUE(set_member(s.entity_classes, kw_impure));
    // A shared variable may be declared in a block but not inside a subprogram, so the two
    // declarative sets must differ in this word.
    EXPECT_TRUE(set_member(s.first_block_declarative_item, kw_shared));
    EXPECT_FALSE(set_member(s.first_subprogram_declarative_item, kw_shared));
}

// Counterpart of the test above: words that the newer mode adds have to be absent from the sets
// that select on them, while some wider sets keep them.
TEST_F(ParserSetsTest, Vhdl87Words) {
    build(false);
    const ParserSets& s = sets();
    EXPECT_EQ(members(s.first_subprogram_specification), (V{kw_function, kw_procedure}));
    EXPECT_EQ(members(s.first_variable_declaration), (V{kw_variable}));
    EXPECT_EQ(members(s.first_binding_indication), (V{kw_configuration, kw_entity, kw_open}));
    EXPECT_FALSE(set_member(s.first_process_statement, kw_postponed));
    EXPECT_FALSE(set_member(s.first_concurrent_assertion, kw_postponed));
    // These two sets hold kw_postponed in the older mode as well, although the process and
    // assertion sets just checked do not. Membership here therefore doesn't prove that one of
    // those narrower sets will accept the token.
    EXPECT_TRUE(set_member(s.first_concurrent_statement, kw_postponed));
    EXPECT_TRUE(set_member(s.first_concurrent_procedure_call, kw_postponed));
    EXPECT_FALSE(set_member(s.first_sequential_statement, kw_report));
    // Another word that stays in a set in the older mode.
    EXPECT_TRUE(set_member(s.first_block_declarative_item, kw_group));
}

TEST_F(ParserSetsTest, ContentsOfSomeSets) {
    build(true);
    const ParserSets& s = sets();
    // A design unit may open with a context item, so this set is the four library unit words below
    // plus kw_library and kw_use, six in all.
    EXPECT_EQ(members(s.first_design_unit),
              (V{kw_architecture, kw_configuration, kw_entity, kw_library, kw_package, kw_use}));
    EXPECT_EQ(members(s.first_library_unit),
              (V{kw_architecture, kw_configuration, kw_entity, kw_package}));
    EXPECT_EQ(
        members(s.first_expression),
        (V{tok_lparen, tok_plus, tok_minus, tok_real, tok_integer, tok_name, kw_abs, kw_new, kw_not,
           kw_null, tok_bit_string_b, tok_bit_string_o, tok_bit_string_x, tok_string, tok_char}));
    // The semicolon is a member next to the words that open a statement. The left parenthesis and
    // the name are there because an assignment can start with an aggregate or a name, and a call
    // with a name.
    EXPECT_EQ(members(s.first_statement_or_semicolon),
              (V{tok_lparen, tok_semicolon, tok_name, kw_assert, kw_case, kw_exit, kw_for, kw_if,
                 kw_loop, kw_next, kw_null, kw_report, kw_return, kw_wait, kw_while}));
    EXPECT_EQ(members(s.relational_operators), (V{tok_eq, tok_lt, tok_gt, tok_ne, tok_ge, tok_le}));
    // Lookup by token is tried for a keyword and for a token that is not one; each set must hold
    // exactly the token asked for.
    EXPECT_EQ(members(s.single(kw_use)), (V{kw_use}));
    EXPECT_EQ(members(s.single(tok_char)), (V{tok_char}));
}

TEST_F(ParserSetsTest, NoSetHoldsUnknownOrEndOfFile) {
    // The sets are built anew for each mode and the pointers collected after that, so each pass
    // looks at the contents of its own mode.
    for (bool vhdl93 : {true, false}) {
        build(vhdl93);
        auto all = all_sets();
        // There are 59 named sets and 35 single-token ones, 94 in both modes. Checking the number
        // first keeps a shortened list from passing the loop unnoticed.
        EXPECT_EQ(all.size(), 59u + 35u);
        for (const token_set* set : all) {
            EXPECT_FALSE(set_member(set, tok_unknown));
            EXPECT_FALSE(set_member(set, tok_eof));
            // An empty set would pass both checks above, so it is ruled out separately.
            EXPECT_FALSE(members(set).empty());
        }
    }
}

TEST_F(ParserSetsTest, SingleSetOfAnUnlistedTokenIsAnInternalError) {
    build(true);
    // The death test matches its pattern against the standard error of the child process, so the
    // diagnostics have to be sent there first.
    context_.diagnostics.out = stderr;
    // No single-token set exists for kw_begin, and the lookup ends the program with status 1
    // instead of returning null. It runs in a child process, so the tests carry on afterwards.
    EXPECT_EXIT(sets().single(kw_begin), ::testing::ExitedWithCode(1),
                "Error C0034 : Internal error: single_set\nError Aborting compile");
}

}  // namespace
}  // namespace tarn::testing
