/*
 * Checks how types are matched, found and derived, on small declaration graphs built by hand
 * instead of parsed from source. The fixture sets up the root scope and STANDARD, then its helpers
 * link nodes through their payloads into subtypes, arrays and constrained arrays. The tests pass
 * these to the strict (compatible) and looser (related) comparisons, to the lookup of a literal's
 * type in the expected-type context, and to the functions that work out the type of a name.
 * Results are mostly compared by node address, so which node comes back matters as much as whether
 * two types match.
 */
#include "analyzer/semantics/call_name_checks.h"
#include "analyzer/semantics/root_scope.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer_fixture.h"
#include "core/memory.h"
#include "core/standard.h"

namespace tarn {
namespace {

using testing::AnalyzerTest;

class TypeRelationsTest : public AnalyzerTest {
protected:
    // The root scope has to exist before init_standard, whose declarations go into it; only then
    // can the standard cells and the error type be read.
    TypeRelationsTest() {
        init_root_scope();
        init_standard();
        const StandardCells& s = standard();
        integer_ = s.integer_subtype;
        real_ = s.real_subtype;
        string_ = s.string_type;
        boolean_ = s.boolean_type;
        character_ = element(string_);
        error_ = error_nodes().error_type;
    }

    static decl_node* element(decl_node* array) {
        return array->as<array_type_payload>()->element_type;
    }
    // The ids from 600 up are bare numbers with no text entered for them; they serve only to tell
    // one named type or object from another.
    decl_node* node(int name, int kind) { return new_named_node(name, kind); }
    // A null resolution leaves the subtype without a resolution function of its own, though it can
    // still get one through its base.
    decl_node* subtype(int name, decl_node* base, decl_node* resolution = nullptr) {
        decl_node* n = node(name, kind_subtype);
        n->as<subtype_payload>()->base = base;
        n->as<subtype_payload>()->resolution = resolution;
        return n;
    }
    // Leaves base_array unset, so even a kind_constrained_array made here stands alone; use
    // constrained() for one tied to a named array.
    decl_node* array(int name, int kind, decl_node* element_type, int dimensions = 1) {
        decl_node* n = node(name, kind);
        n->as<array_type_payload>()->element_type = element_type;
        n->as<array_type_payload>()->dimensions = dimensions;
        return n;
    }
    // A constrained subtype of `base` as an index constraint makes it.
    decl_node* constrained(decl_node* base) {
        decl_node* n = array(id_anonymous, kind_constrained_array, element(base));
        // The flag and base_array together tie the node to its named base. That is why
        // constrained(bits) matches bits but not flags, although both have BOOLEAN elements.
        n->flags |= subtype_flag::constrains_base;
        n->as<array_type_payload>()->base_array = base;
        return n;
    }

    decl_node* integer_;
    decl_node* real_;
    decl_node* string_;
    decl_node* boolean_;
    decl_node* character_;
    decl_node* error_;
};

TEST_F(TypeRelationsTest, IntegerTypesMatchThroughTheUniversalInteger) {
    decl_node* universal = base_type(integer_);
    decl_node* mine = subtype(600, universal);  // a user integer type
    decl_node* small = subtype(601, mine);
    // Both sides climb to a common base, small by way of 600 and INTEGER directly, and that base
    // is what comes back, not either operand.
    EXPECT_EQ(compatible_type(small, integer_, false), universal);
    EXPECT_TRUE(is_related(small, integer_));
    EXPECT_FALSE(is_compatible(integer_, real_));
    EXPECT_FALSE(is_related(real_, integer_));
    EXPECT_EQ(output(), "");
    // Passing true asks for the diagnostic. The error type is returned as well, so the caller
    // still has a type to go on with.
    EXPECT_EQ(compatible_type(integer_, real_, true), error_);
    EXPECT_EQ(output(), "Error C0050 : Type mismatch\n");
}

TEST_F(TypeRelationsTest, ArraysMatchByNameOrThroughAnonymousSubtypes) {
    decl_node* bits = array(610, kind_unconstrained_array, boolean_);
    decl_node* flags = array(611, kind_unconstrained_array, boolean_);
    decl_node* anonymous = array(id_anonymous, kind_constrained_array, boolean_);
    EXPECT_FALSE(is_compatible(bits, flags));  // two named array types
    // Being related needs only matching element types, so the names no longer matter; the left
    // operand is the result.
    EXPECT_EQ(related_type(bits, flags, false), bits);
    EXPECT_TRUE(is_compatible(anonymous, bits));  // anonymous: by element base type
    EXPECT_TRUE(is_compatible(bits, anonymous));
    EXPECT_TRUE(is_compatible(constrained(bits), bits));
    // Each call builds a new node, so this match comes from the shared base and not from equal
    // addresses.
    EXPECT_TRUE(is_compatible(constrained(bits), constrained(bits)));
    EXPECT_FALSE(is_compatible(constrained(bits), flags));
    // STRING matches any array of CHARACTER.
    decl_node* text = array(612, kind_unconstrained_array, character_);
    EXPECT_TRUE(is_compatible(string_, text));
    EXPECT_TRUE(is_compatible(text, string_));
    EXPECT_FALSE(is_compatible(string_, bits));
    // The universal integer is related to an array of integers.
    decl_node* numbers = array(613, kind_unconstrained_array, integer_);
    EXPECT_TRUE(is_related(base_type(integer_), numbers));
    // Only the universal integer itself has this relation; INTEGER, a subtype of it, does not.
    EXPECT_FALSE(is_related(integer_, numbers));
}

TEST_F(TypeRelationsTest, AccessTypesMatchByDesignatedTypeAndNull) {
    decl_node* a = node(620, kind_access_type);
    decl_node* b = node(621, kind_access_type);
    decl_node* c = node(622, kind_access_type);
    decl_node* null_type = node(330, kind_access_type);
    a->as<access_type_payload>()->designated = integer_;
    // A different node from INTEGER but with the same base type, which is enough for a and b to
    // match.
    b->as<access_type_payload>()->designated = subtype(623, base_type(integer_));
    c->as<access_type_payload>()->designated = boolean_;
    EXPECT_TRUE(is_compatible(a, b));
    EXPECT_FALSE(is_compatible(a, c));
    // This access type has no designated type set, and it matches in either position.
    EXPECT_TRUE(is_compatible(null_type, c));
    EXPECT_TRUE(is_compatible(c, null_type));
}

TEST_F(TypeRelationsTest, ErrorTypeAndMissingTypesNeverCascade) {
    EXPECT_TRUE(is_compatible(error_, boolean_));
    EXPECT_TRUE(is_compatible(boolean_, error_));
    EXPECT_TRUE(is_related(real_, error_));
    EXPECT_FALSE(is_compatible(nullptr, boolean_));
    // A missing type makes is_compatible false, yet compatible_type hands back the side that is
    // present, and the error type when both are missing. The two functions can't stand in for each
    // other here.
    EXPECT_EQ(compatible_type(nullptr, boolean_, false), boolean_);
    EXPECT_EQ(compatible_type(nullptr, nullptr, false), error_);
    EXPECT_EQ(compatible_type(boolean_, nullptr, false), boolean_);
}

TEST_F(TypeRelationsTest, LiteralsTakeTheInnermostFittingContextType) {
    decl_node* mine = subtype(630, base_type(integer_));
    EXPECT_EQ(typeincontext(id_integer), integer_);
    {
        // Each ExpectedType adds a context for as long as it lives, and the search runs from the
        // newest outwards. For id_integer it passes BOOLEAN and the array and stops at 630; for
        // id_real nothing fits, so REAL itself is the answer.
        ExpectedType outer(mine);
        ExpectedType inner(array(631, kind_unconstrained_array, integer_));  // skipped
        ExpectedType innermost(boolean_);                                    // not related
        EXPECT_EQ(typeincontext(id_integer), mine);
        EXPECT_EQ(typeincontext(id_real), real_);
        EXPECT_EQ(typeincontext(id_boolean), boolean_);
    }
    // Leaving the block destroyed the three contexts, so the list must be empty again.
    EXPECT_EQ(context_types(), nullptr);
}

TEST_F(TypeRelationsTest, TypesOfNamesAndRecordContexts) {
    decl_node* field = node(640, kind_record_element);
    field->as<object_payload>()->object_type = boolean_;
    decl_node* record = node(641, kind_record_type);
    auto* cell = alloc_record<item_cell>();
    cell->node = field;
    record->as<record_type_payload>()->elements = cell;
    decl_node* signal = node(642, kind_signal);
    signal->as<signal_payload>()->signal_type = record;

    decl_node* selected = node(id_anonymous, kind_selected_name);
    selected->flags |= 0x1;
    selected->as<selected_name_payload>()->prefix = signal;
    selected->as<selected_name_payload>()->suffix = 640;
    // The path goes from the prefix signal to its record type, then to the element named 640,
    // whose type is BOOLEAN.
    EXPECT_EQ(ident_type(selected), boolean_);
    selected->as<selected_name_payload>()->suffix = 699;
    EXPECT_EQ(ident_type(selected), error_);
    // The suffix is still 699, which names no element, and the signal is returned all the same.
    EXPECT_EQ(resolve_selected(selected), signal);  // a record element selects from the object
    EXPECT_TRUE(type_accepts(record, boolean_));    // through the record's elements
    EXPECT_FALSE(type_accepts(record, integer_));

    decl_node* procedure = node(643, kind_subprogram);
    // A subprogram with no result type set yields the error type, whereas null stays null and a
    // type node yields itself.
    EXPECT_EQ(ident_type(procedure), error_);
    EXPECT_EQ(ident_type(nullptr), nullptr);
    EXPECT_EQ(ident_type(record), record);
}

TEST_F(TypeRelationsTest, ASliceOfAnUnconstrainedArrayGetsAConstrainedTypeOnce) {
    decl_node* bits = array(650, kind_unconstrained_array, boolean_);
    decl_node* variable = node(651, kind_variable);
    variable->as<object_payload>()->object_type = bits;
    decl_node* slice = node(id_anonymous, kind_slice_name);
    auto* range = alloc_record<range_record>();
    slice->as<slice_name_payload>()->prefix = variable;
    slice->as<slice_name_payload>()->range = range;

    // The first request builds the slice's type: a constrained array over bits, with one index
    // subtype of INTEGER that points at the slice's own range record.
    decl_node* type = ident_type(slice);
    ASSERT_EQ(type->kind, kind_constrained_array);
    EXPECT_TRUE(type->flags & subtype_flag::constrains_base);
    auto* p = type->as<array_type_payload>();
    EXPECT_EQ(p->base_array, bits);
    EXPECT_EQ(p->element_type, boolean_);
    EXPECT_EQ(p->dimensions, 1);
    ASSERT_NE(p->indexes, nullptr);
    EXPECT_EQ(p->indexes->node->as<subtype_payload>()->base, integer_);
    EXPECT_EQ(p->indexes->node->as<subtype_payload>()->constraint, range);
    // A second request must return the same node, or one slice would have several types with
    // different addresses.
    EXPECT_EQ(ident_type(slice), type);
    EXPECT_TRUE(is_compatible(type, bits));
}

TEST_F(TypeRelationsTest, UnconstrainedContentAndResolvedTypes) {
    decl_node* bits = array(660, kind_unconstrained_array, boolean_);
    decl_node* element = node(661, kind_record_element);
    element->as<object_payload>()->object_type = bits;
    decl_node* record = node(662, kind_record_type);
    auto* cell = alloc_record<item_cell>();
    cell->node = element;
    record->as<record_type_payload>()->elements = cell;
    EXPECT_TRUE(contains_unconstrained(bits));
    EXPECT_TRUE(contains_unconstrained(record));
    // The outer array is constrained, but its element type is not, and that counts.
    EXPECT_TRUE(contains_unconstrained(array(id_anonymous, kind_constrained_array, bits)));
    // Here the element is BOOLEAN; the unconstrained base_array is not followed.
    EXPECT_FALSE(contains_unconstrained(constrained(bits)));
    EXPECT_FALSE(contains_unconstrained(subtype(663, bits)));  // subtypes are not looked through

    decl_node* resolve = node(664, kind_subprogram);
    decl_node* resolved = subtype(665, boolean_, resolve);
    // 666 has no resolution function itself; it is found one step down, on its base 665.
    EXPECT_TRUE(is_resolved_type(subtype(666, resolved)));
    EXPECT_FALSE(is_resolved_type(boolean_));
    EXPECT_TRUE(is_resolved_type(array(667, kind_unconstrained_array, resolved)));
    // Resolved elements make an array resolved only when it has one dimension; with two, the same
    // element type is not enough.
    EXPECT_FALSE(is_resolved_type(array(668, kind_unconstrained_array, resolved, 2)));
}

TEST_F(TypeRelationsTest, ReverseChainReversesInPlace) {
    // Zero-initialising the cells gives the last one a null next, which ends the chain.
    item_cell cells[3]{};
    cells[0].next = &cells[1];
    cells[1].next = &cells[2];
    item_cell* head = reverse_chain(&cells[0]);
    EXPECT_EQ(head, &cells[2]);
    EXPECT_EQ(cells[2].next, &cells[1]);
    EXPECT_EQ(cells[0].next, nullptr);
    // The element type is spelled out because it can't be deduced from nullptr; an empty chain
    // stays empty.
    EXPECT_EQ(reverse_chain<item_cell>(nullptr), nullptr);
}

}  // namespace
}  // namespace tarn
