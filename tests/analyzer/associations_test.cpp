// Association lists, generic and port map aspects, parsed after the
// analyzer's start-up inside a region of their own: the association nodes
// they build, and their diagnostics.
#include <string>
#include <vector>

#include "analyzer/expressions/associations.h"
#include "analyzer/driver/driver.h"
#include "analyzer/units/entity_architecture.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/visibility.h"
#include "analyzer_fixture.h"
#include "core/standard.h"
#include "analyzer/semantics/type_relations.h"

namespace tarn::testing {
namespace {

class AssociationTest : public AnalyzerTest {
protected:
    // Starts the analyzer on `text` with STANDARD visible and a fresh region
    // open; the declarations at the start of `text` are analyzed.
    void start_up(std::string_view text, bool vhdl93 = true) {
        // Must come first: it opens the region in which the declarations of the text are entered
        // and reads the first token, on which the loop below decides.
        start_in_region(text, vhdl93);
        set_add(stop_, tok_eof);
        set_add(stop_, tok_semicolon);
        set_add(stop_, tok_rparen);
        // A declaration may be followed by another one or by the construct under test, which
        // begins with "(", port or generic. These tokens go into a copy, so that stop_ itself
        // stays limited to the tokens that end a list or aspect.
        LocalSet after_declarations;
        set_assign(after_declarations, stop_);
        set_union(after_declarations, sets().first_block_declarative_item, after_declarations);
        for (int token : {tok_lparen, kw_port, kw_generic}) set_add(after_declarations, token);
        while (set_member(sets().first_block_declarative_item, current_token().kind))
            entity_declarative_item(after_declarations);
    }

    // ( list ) against `formals`.
    std::vector<decl_node*> list(item_cell* formals = nullptr) {
        // Expects the current token to be the opening parenthesis, where start_up() stops. Since
        // stop_ contains the closing one, the list ends there and the second next_token() steps
        // over it.
        next_token();  // "("
        item_cell* first = association_list(stop_, false, formals);
        next_token();  // ")"
        if (current_token().kind == tok_semicolon) next_token();
        return nodes(first);
    }

    // Formals named and typed like the signals `names`, in order.
    item_cell* formals(std::initializer_list<const char*> names) {
        item_cell* first = nullptr;
        // The tail pointer refers to the link to fill next, first the head and then the last cell,
        // so the formals keep the order of the names and the first cell needs no special case.
        item_cell** tail = &first;
        for (const char* n : names) {
            decl_node* formal = new_anon_node(kind_variable);
            // The suffix keeps the formal's name apart from that of the signal it takes its type
            // from.
            formal->name = get_name_id(std::string(n) + "_formal");
            formal->flags |= 0x100 | 1;
            formal->as<object_payload>()->object_type = ident_type(find(n));
            item_cell* cell = alloc_record<item_cell>();
            cell->node = formal;
            *tail = cell;
            tail = &cell->next;
        }
        return first;
    }

    // Copies the linked cells into a vector so that tests can check the count and index the
    // associations; a null list gives an empty vector.
    static std::vector<decl_node*> nodes(const item_cell* c) {
        std::vector<decl_node*> out;
        for (; c; c = c->next) out.push_back(c->node);
        return out;
    }
    static const association_payload* of(const decl_node* a) {
        return a->as<association_payload>();
    }
    decl_node* find(const char* name) { return lookup_ident(get_name_id(name)); }
    // Gives 0 for a positional association, whose formal is null, so a test can compare names
    // without a null check of its own.
    int formal_name(const decl_node* a) { return of(a)->formal ? of(a)->formal->name : 0; }

    // Constructed before the test body runs, so files made by the start-up land here, and
    // destroyed before the base fixture's destructor runs.
    InTempDir dir_;
    // Filled by start_up() and never cleared; the tests pass it on to the aspect rules as well.
    LocalSet stop_;
};

TEST_F(AssociationTest, PositionalNamedAndOpenActuals) {
    start_up(
        "signal s, t : bit; constant k : integer := 3;"
        "(s, b => t, open, k + 1, not s)");
    // No formals are given, so the list has nothing to check b against; the name is still kept in
    // the formal of its association.
    std::vector<decl_node*> a = list();
    EXPECT_EQ(output(), "");
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(of(a[0])->actual_kind, actual_name);
    EXPECT_EQ(of(a[0])->actual_name, find("s"));
    EXPECT_EQ(of(a[0])->formal, nullptr);
    EXPECT_EQ(formal_name(a[1]), get_name_id("b"));
    EXPECT_EQ(of(a[1])->actual_name, find("t"));
    EXPECT_EQ(of(a[2])->actual_kind, actual_open);
    EXPECT_EQ(of(a[3])->actual_kind, actual_expression);
    EXPECT_EQ(of(a[4])->actual_kind, actual_expression);
    EXPECT_EQ(errors(), 0);
}

TEST_F(AssociationTest, PositionalActualsTakeTheirFormalsTypes) {
    // The literal '1' of the second actual is a BIT for a BIT formal and a
    // CHARACTER for a CHARACTER formal.
    start_up("signal s : bit; signal c : character; ('1', '1')");
    // Both actuals are written alike, so only the formals, matched by position, can tell the two
    // types apart.
    std::vector<decl_node*> a = list(formals({"s", "c"}));
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(base_type(of(a[0])->actual_type), standard().bit_type);
    EXPECT_EQ(base_type(of(a[1])->actual_type)->name, id_character);
}

TEST_F(AssociationTest, UndefinedActualIsReportedOnceAndAFormalNameNever) {
    // Three names here are undeclared, but only "nothing" stands as an actual. nothing2 and x(1)
    // stand left of the arrow, and comparing the whole output proves that they add no message.
    start_up("signal s : bit; (nothing, nothing2 => s, x(1) => s)");
    list();
    EXPECT_EQ(output(), "t.vhd(1): Error C0044 : nothing is an undefined identifier\n");
}

TEST_F(AssociationTest, PartsOfAFormalOntoOneSignalAssociateTheWhole) {
    // The parts a(0) and a(1) map onto w(0) and w(1), which are all of w, so the two entries
    // collapse into a single association of a with w.
    start_up("signal w : bit_vector(0 to 1); (a(0) => w(0), a(1) => w(1))");
    std::vector<decl_node*> a = list();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(of(a[0])->actual_kind, actual_name);
    EXPECT_EQ(of(a[0])->actual_name, find("w"));
    EXPECT_EQ(formal_name(a[0]), get_name_id("a"));
}

TEST_F(AssociationTest, PartsOntoScalarsMakeAnAggregateNewestFirst) {
    // x and y are separate signals, so no single name can stand for both parts. One association
    // for a remains, and its actual is an aggregate node held in actual_name.
    start_up("signal x, y : bit; (a(0) => x, a(1) => y)");
    std::vector<decl_node*> a = list();
    ASSERT_EQ(a.size(), 1u);
    decl_node* aggregate = of(a[0])->actual_name;
    ASSERT_EQ(aggregate->kind, kind_aggregate);
    element_cell* first = aggregate->as<aggregate_payload>()->elements;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->next, nullptr);
    // The entry for a(1) comes first because each new part is put at the head of the element list.
    // A consumer must go by the choices and not by the position in the list.
    EXPECT_EQ(first->expr->operand, find("y"));
    EXPECT_EQ(first->next->expr->operand, find("x"));
    EXPECT_EQ(first->choices->kind, choice_expr);
}

TEST_F(AssociationTest, ASinglePartOrOnlyOpenPartsNeedNoAggregate) {
    // Two groups in one list: a has one part, which leads straight to x, while both parts of b are
    // open and merge into one open association.
    start_up("signal x : bit; (a(0) => x, b(0) => open, b(1) => open)");
    std::vector<decl_node*> a = list();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(of(a[0])->actual_kind, actual_name);
    EXPECT_EQ(of(a[0])->actual_name, find("x"));
    EXPECT_EQ(formal_name(a[0]), get_name_id("a"));
    EXPECT_EQ(of(a[1])->actual_kind, actual_open);
    EXPECT_EQ(formal_name(a[1]), get_name_id("b"));
}

TEST_F(AssociationTest, ExpressionAsFormalDesignatorIsReported) {
    // An operator on the left of the arrow makes the formal an expression, which names neither a
    // formal nor a conversion function.
    start_up("signal s : bit; (s and s => s)");
    list();
    EXPECT_EQ(
        output(),
        "t.vhd(1): Error C0085 : Formal designator must be a formal name or conversion function\n");
}

TEST_F(AssociationTest, PortMapActualsMustBeSignalsOrStatic) {
    // The signal, the constant and open pass. The variable v and the expression "not s" are not
    // static, so each of them yields one of the two messages.
    start_up(
        "signal s : bit; constant k : bit := '1'; shared variable v : bit;"
        "port map (a => s, b => k, c => v, d => not s, e => open);");
    item_cell* first = port_map_aspect(stop_, false);
    std::vector<decl_node*> a = nodes(first);
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(of(a[0])->actual_kind, actual_name);
    EXPECT_EQ(of(a[1])->actual_kind, actual_expression);  // a constant is an expression
    EXPECT_EQ(output(),
              "t.vhd(1): Error C0223 : Expression actuals in port map aspect must be static\n"
              "t.vhd(1): Error C0223 : Expression actuals in port map aspect must be static\n");
}

TEST_F(AssociationTest, PortMapActualsOfVhdl87MustBeSignals) {
    // The constant k is given twice, yet the exact comparison expects the message once.
    start_up("signal s : bit; constant k : bit := '1'; port map (s, k, k);", false);
    port_map_aspect(stop_, false);
    EXPECT_EQ(output(),
              "t.vhd(1): Error C0089 : Actuals in a port map aspect must be signals, or open\n");
}

TEST_F(AssociationTest, GenericMapConstantsAreNameAssociations) {
    start_up("constant k : integer := 1; generic map (k, 2 + 3);");
    std::vector<decl_node*> a = nodes(generic_map_aspect(stop_, false, nullptr));
    ASSERT_EQ(a.size(), 2u);
    // Unlike in a port map, where a constant becomes an expression actual, a constant in a generic
    // map keeps its name.
    EXPECT_EQ(of(a[0])->actual_kind, actual_name);
    EXPECT_EQ(of(a[0])->actual_name, find("k"));
}

TEST_F(AssociationTest, DeclareUndefinedMakesSignals) {
    start_up("port map (a => fresh, b => other(1));");
    // With true as the second argument, an undeclared actual is declared on the spot instead of
    // being reported; the other port map tests pass false.
    std::vector<decl_node*> a = nodes(port_map_aspect(stop_, true));
    ASSERT_EQ(a.size(), 2u);
    decl_node* fresh = find("fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->kind, kind_signal);
    EXPECT_EQ(of(a[0])->actual_name, fresh);
    // For other(1) it is the prefix that gets declared; the actual is an indexed name referring to
    // it.
    decl_node* indexed = of(a[1])->actual_name;
    ASSERT_EQ(indexed->kind, kind_indexed_name);
    EXPECT_EQ(indexed->as<indexed_name_payload>()->prefix, find("other"));
    EXPECT_EQ(errors(), 0);
}

}  // namespace
}  // namespace tarn::testing
