// The statement walker's continuation rule under rewrites that delete,
// replace and insert statements, and the statement-level actions of the
// passes built on it.
#include <string>
#include <vector>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "elaborator/walker/walker.h"
#include "elab_fixture.h"

namespace tarn::elab::testing {
namespace {

// Runs the statement walker over small hand-built lists and checks two orders: that in which the
// statements were visited and that in which they are left in the list. A list begins with a head
// record that is not visited itself, so its first real statement can be removed or replaced like
// the others. The first tests drive walk_list with actions that change the list under the walk;
// the later ones call scan or scan_region under a PassGuard, since what these do to a node depends
// on the number of the pass.
class WalkerTest : public ElabTest {
protected:
    WalkerTest() : ElabTest(true) { file_ = lookup_name("w.vhd"); }

    stmt_record* statement(int line, int opcode = op_null, void* operands = nullptr) {
        auto* s = alloc_record<stmt_record>();
        s->opcode = opcode;
        s->file = file_;
        s->line = line;
        s->operands = operands;
        return s;
    }

    // A list of null statements with the given lines.
    stmt_record* list(std::vector<int> lines) {
        stmt_record* head = statement(0);
        stmt_record* last = head;
        for (int line : lines) last = last->next = statement(line);
        return head;
    }

    static std::vector<int> lines_of(stmt_record* head) {
        std::vector<int> out;
        for (stmt_record* s = head->next; s; s = s->next) out.push_back(s->line);
        return out;
    }

    // Walks `head`, recording the line of every statement acted on.
    std::vector<int> walk(stmt_record* head, const std::function<void(stmt_record*)>& act) {
        std::vector<int> seen;
        walk_list(head, [&](stmt_record* s) {
            // Recorded before the action runs, so a statement that removes or replaces itself is
            // still in the result.
            seen.push_back(s->line);
            act(s);
        });
        return seen;
    }

    int file_ = 0;
};

TEST_F(WalkerTest, EmptyAndNullListsDoNothing) {
    stmt_record* head = list({});
    EXPECT_TRUE(walk(head, [](stmt_record*) {}).empty());
    // A null list differs from an empty one, which still has its head; here the action must not be
    // called, and for scan it is enough to return.
    walk_list(nullptr, [](stmt_record*) { FAIL(); });
    scan(nullptr);
}

TEST_F(WalkerTest, DeletedStatementsAreSkipped) {
    stmt_record* head = list({1, 2, 3, 4});
    auto seen = walk(head, [](stmt_record* s) {
        if (s->line % 2 == 0) remove_current(s);
    });
    // Statement 3 shows that removing 2 does not make the walk step over its successor, and 4 that
    // the last one can go.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(lines_of(head), (std::vector<int>{1, 3}));
    // Deleting every statement, the first and the last included.
    walk(head, [](stmt_record* s) { remove_current(s); });
    EXPECT_TRUE(lines_of(head).empty());
}

TEST_F(WalkerTest, ReplacementsAreWalkedInTheSamePass) {
    stmt_record* head = list({1, 2, 3});
    auto seen = walk(head, [&](stmt_record* s) {
        // The new statements are visited too; as they are 20 and 21 they fall out here, where
        // replacing without a condition would go on without end.
        if (s->line != 2) return;
        stmt_record* a = statement(20);
        stmt_record* b = a->next = statement(21);
        replace_current(s, a, b);
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 20, 21, 3}));
    EXPECT_EQ(lines_of(head), (std::vector<int>{1, 20, 21, 3}));
}

TEST_F(WalkerTest, ReplacingTheLastStatementEndsTheList) {
    stmt_record* head = list({1, 2});
    auto seen = walk(head, [&](stmt_record* s) {
        if (s->line == 2) replace_current(s, statement(7), statement(7));
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 7}));
    EXPECT_EQ(lines_of(head), (std::vector<int>{1, 7}));
}

TEST_F(WalkerTest, InsertedStatementsComeNextThenTheStatementAgain) {
    stmt_record* head = list({1, 2});
    // Statement 2 comes up again after the two inserted before it. Without this flag the second
    // visit would insert again, and the walk would not end.
    bool inserted = false;
    auto seen = walk(head, [&](stmt_record* s) {
        if (s->line != 2 || inserted) return;
        inserted = true;
        stmt_record* a = statement(10);
        stmt_record* b = a->next = statement(11);
        insert_before_current(a, b);
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 10, 11, 2}));
    EXPECT_EQ(lines_of(head), (std::vector<int>{1, 10, 11, 2}));
}

TEST_F(WalkerTest, NestedWalksRestorePrevStmtAndContext) {
    stmt_record* inner = list({100, 101});
    stmt_record* head = list({1, 2, 3});
    context_.diagnostics.context_text = "caller(9)";
    std::vector<std::string> contexts;
    auto seen = walk(head, [&](stmt_record* s) {
        contexts.push_back(context_.diagnostics.context_text);
        if (s->line == 2) {
            walk_list(inner, [](stmt_record* t) { remove_current(t); });
            // The nested walk has just removed 100 and 101 from its own list. Removing 2 must
            // still link 1 to 3, which works only if the outer walk's previous statement was put
            // back.
            remove_current(s);  // on the outer list, after the nested walk
        }
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(lines_of(head), (std::vector<int>{1, 3}));
    EXPECT_TRUE(lines_of(inner).empty());
    EXPECT_EQ(contexts, (std::vector<std::string>{"w.vhd(1)", "w.vhd(2)", "w.vhd(3)"}));
    EXPECT_EQ(context_.diagnostics.context_text, "caller(9)");
}

// Pass 10: an assignment whose target is rooted in the open node goes, also
// through an indexed name; others stay.
TEST_F(WalkerTest, AssignmentsToOpenTargetsGoInPass10) {
    context_.state.open_node = new_anon_node(kind_variable);
    decl_node* signal = declare(lookup_name("s"), kind_signal);
    auto assignment = [&](int line, decl_node* target) {
        auto* o = alloc_record<signal_assignment_operands>();
        o->target = target;
        return statement(line, op_signal_assignment, o);
    };
    decl_node* element = new_anon_node(kind_indexed_name);
    // The element is not the open node itself but an indexed name on it, so the pass has to follow
    // the prefix to find the root.
    element->as<indexed_name_payload>()->prefix = context_.state.open_node;
    stmt_record* head = statement(0);
    head->next = assignment(1, context_.state.open_node);
    head->next->next = assignment(2, signal);
    head->next->next->next = assignment(3, element);
    {
        // The block ends pass 3 before pass 10 begins, and the unchanged list shows that the
        // removal belongs to the later pass.
        PassGuard pass(3);
        scan(head);
    }
    EXPECT_EQ(lines_of(head), (std::vector<int>{1, 2, 3}));
    PassGuard pass(10);
    scan(head);
    EXPECT_EQ(lines_of(head), (std::vector<int>{2}));
}

// Pass 3: a true static assertion goes, unless static reduction is off.
TEST_F(WalkerTest, TrueStaticAssertionsGoInPass3) {
    auto assertion = [&](int line, expr_node* condition) {
        auto* o = alloc_record<assertion_operands>();
        o->condition = condition;
        return statement(line, op_assertion, o);
    };
    auto constant = [](int value) {
        decl_node* c = new_anon_node(kind_constant);
        c->as<value_record>()->kind = value_integer;
        c->as<value_record>()->integer = value;
        c->as<value_record>()->type = standard().boolean_type;
        return new_leaf(c);
    };
    decl_node* v = declare(lookup_name("v"), kind_signal);
    auto make = [&] {
        stmt_record* head = statement(0);
        // Statement 1 has a true constant, 2 a false one and 3 a signal, whose value is not
        // static; just the first may go, as a false assertion still has to report.
        head->next = assertion(1, constant(1));
        head->next->next = assertion(2, constant(0));
        head->next->next->next = assertion(3, new_leaf(v));
        return head;
    };
    PassGuard pass(3);
    stmt_record* head = make();
    scan(head);
    EXPECT_EQ(lines_of(head), (std::vector<int>{2, 3}));
    context_.options.static_reduction = false;
    // The first scan took statement 1 out, so a new list is needed to see it stay.
    head = make();
    scan(head);
    EXPECT_EQ(lines_of(head), (std::vector<int>{1, 2, 3}));
}

// Pass 4 puts each attribute specification at the head of the attribute
// list of every entity it names; other passes leave the lists alone.
TEST_F(WalkerTest, AttributeSpecificationsListedInPass4) {
    decl_node* s1 = new_anon_node(kind_signal);
    decl_node* s2 = new_anon_node(kind_signal);
    auto specification = [&](std::vector<decl_node*> named) {
        decl_node* spec = new_anon_node(kind_attribute);
        item_cell** tail = &spec->as<attribute_payload>()->entity_names;
        for (decl_node* n : named) {
            *tail = alloc_record<item_cell>();
            (*tail)->node = n;
            tail = &(*tail)->next;
        }
        return spec;
    };
    decl_node* a = specification({s1, s2});
    decl_node* b = specification({s1});
    decl_list* region = new_decl_list();
    add_decl(region, b);
    add_decl(region, a);
    {
        PassGuard pass(3);
        scan_region(region);
    }
    EXPECT_EQ(attribute_list(s1), nullptr);
    PassGuard pass(4);
    scan_region(region);
    std::vector<decl_node*> on_s1;
    for (item_cell* c = attribute_list(s1); c; c = c->next) on_s1.push_back(c->node);
    // With each specification put at the head, the one scanned last comes first: a was scanned
    // before b, although b was added to the region first.
    EXPECT_EQ(on_s1, (std::vector<decl_node*>{b, a}));
    ASSERT_NE(attribute_list(s2), nullptr);
    EXPECT_EQ(attribute_list(s2)->node, a);
    EXPECT_EQ(attribute_list(s2)->next, nullptr);
}

TEST_F(WalkerTest, UnknownStatementKindsAreInternalErrors) {
    stmt_record* head = list({1});
    head->next->opcode = 22;
    PassGuard pass(3);
    ::testing::internal::CaptureStdout();
    // FatalExit stands in for the end of the program. The message is already printed when it is
    // thrown, and its prefix w.vhd(1) is the context the walk set for the statement.
    EXPECT_THROW(scan(head), FatalExit);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "w.vhd(1) : Error C0034 : Internal error in scan.\n");
}

}  // namespace
}  // namespace tarn::elab::testing
