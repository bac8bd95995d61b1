// Aggregates typed without a context: the anonymous array types built from
// their choices, and the aggregates for which no type can be built.
#include <string_view>

#include "analyzer/expressions/aggregate_syntax.h"
#include "analyzer/driver/driver.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/semantics/range_queries.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "analyzer_fixture.h"
#include "core/standard.h"

namespace tarn::testing {
namespace {

class AggregateTest : public AnalyzerTest {
protected:
    // Parses `text` as one expression with STANDARD visible, inside a fresh
    // region and without an expected type; returns its type.
    decl_node* aggregate_type(std::string_view text) {
        start_in_region(text);
        // The set holds what can begin an expression plus END OF FILE and the semicolon, which
        // give error recovery a place to stop after the aggregate.
        LocalSet stop;
        set_union(stop, sets().first_expression, stop);
        set_add(stop, tok_eof);
        set_add(stop, tok_semicolon);
        decl_node* type = nullptr;
        // The tree that expression() returns is dropped; the tests look only at the type written
        // through the pointer.
        expression(stop, &type);
        return type;
    }

    // Reads the payload as that of an array type, so the caller must first have asserted that the
    // node is of an array kind.
    static decl_node* element_of(decl_node* array) {
        return array->as<array_type_payload>()->element_type;
    }
};

TEST_F(AggregateTest, NamedChoicesWithoutGapsIndexAnAnonymousArray) {
    // The choices come unsorted as 2, 3, 1 but together cover 1 to 3 without a gap, so 1 and 3
    // become the bounds and the direction is ascending (1).
    decl_node* t = aggregate_type("(2 => 10, 3 => 20, 1 => 30);");
    ASSERT_EQ(errors(), 0) << output();
    ASSERT_EQ(t->kind, kind_constrained_array);
    EXPECT_EQ(t->as<array_type_payload>()->dimensions, 1);
    EXPECT_EQ(get_lower(t, nullptr), 1.0);
    EXPECT_EQ(get_upper(t, nullptr), 3.0);
    EXPECT_EQ(get_direction(t, nullptr), 1);
    EXPECT_EQ(base_type(element_of(t)), base_type(standard().integer_subtype));
}

TEST_F(AggregateTest, PositionalElementsCountFromZero) {
    decl_node* t = aggregate_type("(5, 6, 7, 8);");
    ASSERT_EQ(errors(), 0) << output();
    ASSERT_EQ(t->kind, kind_constrained_array);
    // Four elements without choices take the indexes 0 to 3, hence lower bound 0 and length 4.
    EXPECT_EQ(get_lower(t, nullptr), 0.0);
    EXPECT_EQ(get_length(t, nullptr), 4);
}

TEST_F(AggregateTest, DescendingRangeChoiceKeepsItsDirection) {
    decl_node* t = aggregate_type("(7 downto 4 => 0);");
    ASSERT_EQ(errors(), 0) << output();
    ASSERT_EQ(t->kind, kind_constrained_array);
    // Direction 0 stands for downto. The lower bound is the smaller value, 4, although 7 is
    // written on the left.
    EXPECT_EQ(get_direction(t, nullptr), 0);
    EXPECT_EQ(get_lower(t, nullptr), 4.0);
    EXPECT_EQ(get_upper(t, nullptr), 7.0);
}

TEST_F(AggregateTest, ChoicesWithAGapAndNoContextHaveNoType) {
    // Index 2 is missing between the choices 1 and 3, so they form no single range that could
    // serve as an index.
    decl_node* t = aggregate_type("(1 => 10, 3 => 30);");
    EXPECT_EQ(t, error_nodes().error_type);
    EXPECT_EQ(errors(), 1);
    EXPECT_NE(output().find("C0098 : Couldn't resolve aggregate type"), std::string::npos)
        << output();
}

TEST_F(AggregateTest, OthersAloneWithoutContextHasNoType) {
    decl_node* t = aggregate_type("(others => 1);");
    EXPECT_EQ(t, error_nodes().error_type);
    EXPECT_NE(output().find("C0098 : Couldn't resolve aggregate type"), std::string::npos)
        << output();
}

TEST_F(AggregateTest, SameTypeMarkLooksThroughResolvedSubtypesOnly) {
    // Called for its start-up: it makes STANDARD visible, which the lookup of NATURAL on the next
    // line needs.
    aggregate_type("(1, 2);");
    decl_node* natural = lookup_ident(id_natural);
    EXPECT_TRUE(same_type_mark(standard().integer_subtype, standard().integer_subtype));
    EXPECT_FALSE(same_type_mark(natural, standard().integer_subtype));
}

}  // namespace
}  // namespace tarn::testing
