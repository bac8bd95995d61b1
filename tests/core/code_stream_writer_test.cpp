/*
 * Checks the bytes that dump_name, dump_expr and dump_range emit. Each test links nodes and
 * records by hand, dumps them and compares contents() with a sequence built by Bytes, in which -1
 * stands for an absent part or the end of a list. Dumping a name can also change state beside the
 * output: it may put the node on context_.code_references or enter a copy in scope_host_.current,
 * so some tests look there too. Expected object ids are read from the nodes rather than spelled as
 * numbers.
 */
#include "core/code_stream.h"
#include "core/context.h"
#include "core/object_writer.h"
#include "writer_test_support.h"

namespace tarn {
namespace {

using testing::Bytes;
using testing::WriterTest;

class CodeStreamTest : public WriterTest {
protected:
    // integer_ is inherited; real_ is added so that two constants can differ in the type id they
    // carry.
    CodeStreamTest() {
        integer_ = node(id_integer, kind_subtype);
        real_ = node(id_real, kind_subtype);
    }
    decl_node* real_;
};

// A constant without a name is written whole: tag 16, the kind of value, the type as a name, then
// the value. The integer 5 gives 16, 0, 0, id, 5, where 0, id refers to the type. A missing type
// is a single -1.
TEST_F(CodeStreamTest, AnonymousConstantsCarryTheirValueAndType) {
    dump_name(int_constant(5, integer_));
    decl_node* half = node(id_anonymous, kind_constant);
    half->as<value_record>()->kind = value_real;
    half->as<value_record>()->real = 2.5;
    half->as<value_record>()->type = real_;
    dump_name(half);
    decl_node* text = node(id_anonymous, kind_constant);
    text->as<value_record>()->kind = value_string;
    text->as<value_record>()->text = const_cast<char*>("ab");
    text->as<value_record>()->type = integer_;
    dump_name(text);
    decl_node* ints = node(id_anonymous, kind_constant);
    std::int32_t elements[] = {7, -1};
    ints->as<value_record>()->kind = value_integer_array;
    // For an array this field is the element count, written ahead of the elements as 2, 7, -1.
    // That final -1 is an element and not an end mark, so the count alone tells where the array
    // stops.
    ints->as<value_record>()->integer = 2;
    ints->as<value_record>()->integers = elements;
    dump_name(ints);
    decl_node* record = node(id_anonymous, kind_constant);
    // A record value puts nothing after its type, so its bytes end at 16, 9, -1.
    record->as<value_record>()->kind = value_record_kind;
    dump_name(record);

    EXPECT_EQ(contents(), Bytes()
                              .ints(16, 0, 0, integer_->object_id, 5)
                              .ints(16, 2, 0, real_->object_id)
                              .r(2.5)
                              .ints(16, 3, 0, integer_->object_id)
                              .s("ab")
                              .ints(16, 5, -1, 2, 7, -1)
                              .ints(16, 9, -1)
                              .str());
}

// The origin decides the form. The local node, with no origin set, is written as 0 and its object
// id; a node with an origin becomes tag 32 with name, origin, unit and profile.
TEST_F(CodeStreamTest, DeclarationsOfOtherFilesAreWrittenByName) {
    decl_node* local = node(700, kind_signal);
    decl_node* outside = node(701, kind_subprogram);
    outside->origin = 702;
    outside->unit = 703;
    // The profile fills the last place of the tag 32 form. The constant below has none and gets 0
    // there, so both references have the same length.
    outside->as<subprogram_payload>()->profile = -4;
    decl_node* outside_constant = node(704, kind_constant);
    outside_constant->origin = 702;
    outside_constant->unit = 703;

    dump_name(local);
    dump_name(outside);
    dump_name(outside_constant);
    // With this switch on the origin no longer counts: the node just written under tag 32 now goes
    // out as 0 and its object id.
    context_.local_references = true;
    dump_name(outside);
    EXPECT_EQ(contents(), Bytes()
                              .ints(0, local->object_id)
                              .ints(32, 701, 702, 703, -4)
                              .ints(32, 704, 702, 703, 0)
                              .ints(0, outside->object_id)
                              .str());
}

// Six references give six pairs in the output, but a node joins the list at its first reference
// only, so a, b, a, c, b, a leaves a, b, c.
TEST_F(CodeStreamTest, EachLocalDeclarationIsListedOnceInOrderOfItsFirstReference) {
    decl_node* a = node(700, kind_signal);
    decl_node* b = node(701, kind_signal);
    decl_node* c = node(702, kind_signal);
    for (decl_node* n : {a, b, a, c, b, a}) dump_name(n);
    EXPECT_EQ(contents(), Bytes()
                              .ints(0, a->object_id, 0, b->object_id, 0, a->object_id)
                              .ints(0, c->object_id, 0, b->object_id, 0, a->object_id)
                              .str());
    EXPECT_EQ(context_.code_references, (std::deque<decl_node*>{a, b, c}));

    // Once the writer has taken the list, a new reference lists the node again.
    for (decl_node* n : {a, b, c}) n->flags |= flag_written;
    // Emptying the list must also make its nodes count as unlisted, or the dump of b below would
    // not enter it again.
    write_code_references();
    EXPECT_TRUE(context_.code_references.empty());
    dump_name(b);
    EXPECT_EQ(context_.code_references, (std::deque<decl_node*>{b}));
}

// Without a name the type cannot be referred to by name, origin and unit, so dump_name makes a
// copy with origin 0 and writes the copy's id instead.
TEST_F(CodeStreamTest, AnAnonymousDeclarationOfAnotherFileBecomesALocalCopy) {
    decl_node* type = node(id_anonymous, kind_subtype);
    type->origin = 702;
    type->as<subtype_payload>()->base = integer_;
    dump_name(type);

    // New entries go to the front of the current region, so first is the latest copy. The second
    // half of the test relies on this too.
    decl_cell* entered = scope_host_.current->first;
    ASSERT_NE(entered, nullptr);
    decl_node* copy = entered->node;
    EXPECT_NE(copy, type);
    EXPECT_EQ(copy->origin, 0);
    EXPECT_EQ(type->origin, 702);
    // The copy has a payload of its own, yet the base inside it is still the same node: the
    // copying goes one level deep.
    EXPECT_NE(copy->payload, type->payload);
    EXPECT_EQ(copy->as<subtype_payload>()->base, integer_);
    EXPECT_EQ(contents(), Bytes().ints(0, copy->object_id).str());

    // A second reference makes a second copy: each has an id of its own,
    // none the original's, so the object file never holds two records
    // under one id.
    dump_name(type);
    decl_node* second = scope_host_.current->first->node;
    ASSERT_NE(second, copy);
    EXPECT_NE(second->object_id, copy->object_id);
    EXPECT_NE(copy->object_id, type->object_id);
    EXPECT_NE(second->object_id, type->object_id);
}

TEST_F(CodeStreamTest, SelectedNamesInsideUnitsWriteTheSelectedDeclaration) {
    decl_node* item = node(710, kind_constant);
    decl_node* package = node(711, kind_package);
    package->as<package_payload>()->region = list_of({item});
    // Bit 0x1 says that the suffix is a name to select; with the bit clear the node means .all.
    auto select = [&](decl_node* prefix, int suffix, bool named) {
        decl_node* s = node(id_anonymous, kind_selected_name);
        s->as<selected_name_payload>()->prefix = prefix;
        s->as<selected_name_payload>()->suffix = suffix;
        if (named) s->flags |= 0x1;
        return s;
    };
    decl_node* record = node(712, kind_signal);

    dump_name(select(package, 710, true));  // the declaration itself
    dump_name(select(package, 999, true));  // nothing of that name
    dump_name(select(record, 713, true));   // a record element
    // The suffix field still holds 713, but with the flag clear -1 is written in its place.
    dump_name(select(record, 713, false));  // .all
    EXPECT_EQ(contents(), Bytes()
                              .ints(0, item->object_id)
                              .ints(-1)
                              .ints(21, 713, 0, record->object_id)
                              .ints(21, -1, 0, record->object_id)
                              .str());
}

// An operator is written before its operands: 14, sign 1, the left subtree, the right one. The
// leaf is operator 0, its sign and a name, and the missing right side is -1, as is a null tree.
TEST_F(CodeStreamTest, ExpressionsWriteOperatorSignAndBothSubtrees) {
    decl_node* a = node(720, kind_signal);
    expr_node* tree = op(14, leaf(a, 1), nullptr);
    tree->sign = 1;
    dump_expr(tree);
    dump_expr(nullptr);
    EXPECT_EQ(contents(), Bytes().ints(14, 1, 0, 1, 0, a->object_id, -1).ints(-1).str());
}

// A range starts with its type and direction expression, then the kind, and the kind decides what
// follows. Integer bounds 7 and 0 come out as 0, 7, 0.
TEST_F(CodeStreamTest, RangesByKindAndTheBrokenKind) {
    decl_node* one = int_constant(1, integer_);
    range_record r{};
    r.range_type = integer_;
    r.direction_expr = leaf(one);
    r.kind = range_integer;
    r.left_int = 7;
    r.right_int = 0;
    dump_range(&r);
    // This kind writes both real bounds and then both bound expressions. right_expr is still null
    // from the initializer, hence the closing -1.
    r.kind = range_real_expr;
    r.left_value = 0.5;
    r.right_value = 1.5;
    r.left_expr = leaf(one);
    dump_range(&r);
    EXPECT_EQ(contents(), Bytes()
                              .ints(0, integer_->object_id, 0, 0, 16, 0, 0, integer_->object_id, 1)
                              .ints(0, 7, 0)
                              .ints(0, integer_->object_id, 0, 0, 16, 0, 0, integer_->object_id, 1)
                              .i(5)
                              .r(0.5)
                              .r(1.5)
                              .ints(0, 0, 16, 0, 0, integer_->object_id, 1)
                              .ints(-1)
                              .str());

    // dump_range has no form for kind 3 and ends in a fatal error.
    r.kind = 3;
    EXPECT_WRITER_FATAL(dump_range(&r), "C0034 : Internal error: dump_range");
}

TEST_F(CodeStreamTest, AggregatesAssociationsCallsAndChoices) {
    decl_node* x = node(730, kind_signal);
    choice_record others{};
    others.kind = choice_others;
    choice_record by_name{};
    by_name.kind = choice_name;
    by_name.name = x;
    by_name.next = &others;

    // The absent value is written as a leaf without a name, 0, 0, -1, and not as a bare -1, which
    // at this place would end the element list.
    element_cell second{};  // an element without a value, named choices
    second.choices = &by_name;
    element_cell first{};  // a positional element
    first.expr = leaf(x);
    first.next = &second;
    decl_node* aggregate = node(id_anonymous, kind_aggregate);
    aggregate->as<aggregate_payload>()->type = integer_;
    aggregate->as<aggregate_payload>()->elements = &first;
    dump_name(aggregate);

    decl_node* conversion = node(731, kind_subprogram);
    formal_record formal{};
    formal.name = 732;
    formal.conversion = conversion;
    decl_node* named = node(id_anonymous, kind_association);
    named->as<association_payload>()->actual_kind = 0;
    named->as<association_payload>()->actual_name = x;
    named->as<association_payload>()->actual_type = integer_;
    named->as<association_payload>()->formal = &formal;
    // Nothing but the actual kind is set, so the association shrinks to 34, 3, 0, with 0 where the
    // formal's name would be.
    decl_node* open = node(id_anonymous, kind_association);
    open->as<association_payload>()->actual_kind = 3;
    decl_node* call = node(id_anonymous, kind_call);
    call->as<call_payload>()->subprogram = conversion;
    call->as<call_payload>()->associations = items_of({named, open});
    dump_name(call);

    EXPECT_EQ(contents(), Bytes()
                              .ints(35, 0, integer_->object_id)
                              .ints(0, 0, 0, x->object_id, -1)
                              .ints(0, 0, -1, 0, 0, x->object_id, 3, -1)
                              .ints(-1)
                              .ints(36, 0, conversion->object_id)
                              .ints(34, 0, 732, 0, conversion->object_id, 0, x->object_id, 0,
                                    integer_->object_id)
                              .ints(34, 3, 0)
                              .ints(-1)
                              .str());
}

}  // namespace
}  // namespace tarn
