// SDF values onto VITAL generics of a block built in memory: value spreading
// onto the delay types and arrays, selection and scaling, the type checks,
// and the lookup of blocks by SDF instance paths.
#include <optional>
#include <vector>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "elab_fixture.h"
#include "elaborator/annotation/sdf_annotation.h"
#include "elaborator/annotation/sdf_values.h"
#include "elaborator/walker/walker.h"
#include "sdf/readsdf.h"

namespace tarn::elab {
namespace {

using testing::ElabTest;
using testing::FatalExit;

// Builds a block by hand, parses SDF text into delay definitions, applies them to the block's
// generics and reads the resulting values back. Generics and their actuals sit in two parallel
// lists, so a helper that adds to one must add to the other in the same step.
class SdfAnnotationTest : public ElabTest {
protected:
    SdfAnnotationTest() : ElabTest(true) {}

    // A named type of the VITAL package: a constrained array of `length`
    // elements (index 0 to length - 1), or a subtype of TIME.
    decl_node* vital_type(const char* name, int length) {
        // Length 0 stands for a scalar delay, which has no index list. Length 12, for example,
        // gives one index range from 0 to 11.
        decl_node* t = new_anon_node(length ? kind_constrained_array : kind_subtype);
        t->name = get_name_id(name);
        if (length) t->as<array_type_payload>()->indexes = index_list(0, length - 1);
        return t;
    }

    decl_node* array_type(const char* name) {
        // It carries no bounds of its own; constrained() supplies them on a separate node that
        // refers back to this one.
        decl_node* t = new_anon_node(kind_unconstrained_array);
        t->name = get_name_id(name);
        return t;
    }

    // One cell makes a one-dimensional array. The bounds hang on an index subtype as an integer
    // range record.
    item_cell* index_list(int left, int right) {
        decl_node* index = new_anon_node(kind_subtype);
        auto* r = alloc_record<range_record>();
        r->kind = range_integer;
        r->left_int = left;
        r->right_int = right;
        index->as<subtype_payload>()->constraint = r;
        auto* cell = alloc_record<item_cell>();
        cell->node = index;
        return cell;
    }

    // An anonymous array of a named array type, constrained left to right.
    decl_node* constrained(decl_node* base, int left, int right) {
        decl_node* t = new_anon_node(kind_constrained_array);
        // The constrained node itself is anonymous, so the VITAL type name can be reached only
        // through base_array.
        t->as<array_type_payload>()->base_array = base;
        t->as<array_type_payload>()->indexes = index_list(left, right);
        return t;
    }

    // The list is passed by reference so that appending to an empty one sets the caller's head
    // pointer. The walk to the tail relies on alloc_record leaving next null, since nothing here
    // sets it.
    void append(item_cell*& list, decl_node* node) {
        auto* cell = alloc_record<item_cell>();
        cell->node = node;
        item_cell** tail = &list;
        while (*tail) tail = &(*tail)->next;
        *tail = cell;
    }

    // A generic of the block with an open actual.
    void add_generic(const char* name, decl_node* type) {
        decl_node* g = new_anon_node(kind_variable);
        g->name = get_name_id(name);
        g->as<object_payload>()->object_type = type;
        decl_node* a = new_anon_node(kind_association);
        // Kind 3 marks the actual as open. Annotation later turns it into kind 0, a named actual
        // that holds the value.
        a->as<association_payload>()->actual_kind = 3;
        auto* b = block_->as<block_payload>();
        append(b->generics, g);
        append(b->generic_map, a);
    }

    // Ports matter for indexed entries: an SDF index such as d[2] is placed within the port's
    // range to find the matching element of the generic.
    void add_port(const char* name, decl_node* type) {
        decl_node* p = new_anon_node(kind_variable);
        p->name = get_name_id(name);
        p->as<object_payload>()->object_type = type;
        decl_node* a = new_anon_node(kind_association);
        auto* b = block_->as<block_payload>();
        append(b->ports, p);
        append(b->port_map, a);
    }

    // The values now held by the actual of generic `name`.
    std::vector<double> actual(const char* name) {
        auto* b = block_->as<block_payload>();
        item_cell* a = b->generic_map;
        // Both lists advance together, which is correct only while they have the same length and
        // order.
        for (item_cell* g = b->generics; g; g = g->next, a = a->next) {
            if (g->node->name != get_name_id(name)) continue;
            auto* p = a->node->as<association_payload>();
            // An empty result means that the generic is unknown or its actual has not been
            // replaced by a value. It differs from a vector of zeros, which shows that a value was
            // created.
            if (p->actual_kind != 0) return {};
            auto* v = p->actual_name->as<value_record>();
            if (v->kind == value_time) return {v->real};
            // For an array value the field integer holds the number of elements in reals.
            return std::vector<double>(v->reals, v->reals + v->integer);
        }
        return {};
    }

    // The entries of one SDF cell, parsed.
    std::unique_ptr<sdf_delay_file> parse(const std::string& entries) {
        // The entries need a complete delay file with one cell around them to be parsed.
        return parse_sdf("(DELAYFILE (SDFVERSION \"3.0\") (CELL (CELLTYPE \"c\") (INSTANCE u1) " +
                         entries + "))");
    }

    const sdf_del_def& first_delay(const sdf_delay_file& f) {
        // Only the first definition of the first cell is used, so an entry passed to annotate()
        // should hold a single one. The checked at() calls throw if the parser produced none.
        return f.cells.at(0).timing_specs.at(0).deltypes.at(0).definitions.at(0);
    }

    bool annotate(SdfValues& values, const char* generic, const std::string& entry,
                  sdf_mode mode = sdf_mode::replace) {
        // The file must outlive the call below, because d and the port pointers refer into it.
        auto file = parse("(DELAY (ABSOLUTE " + entry + "))");
        const sdf_del_def& d = first_delay(*file);
        return values.annotate_delay_generic(get_name_id(generic), block_, mode, &d.input.port,
                                             &d.port.port, d.values);
    }

    // This initializer runs after the ElabTest constructor, so the base fixture is set up before
    // the node is made. Each test gets a fresh block.
    decl_node* block_ = new_anon_node(kind_block);
};

// VITAL orders the first six transitions 01, 10, 0Z, Z1, 1Z, Z0. With two values the rise goes to
// 01, 0Z and Z1 and the fall to the others, so (1) (2) gives 1, 2, 1, 1, 2, 2. A third value
// replaces those for 0Z and 1Z.
TEST_F(SdfAnnotationTest, ValuesSpreadOntoDelayTypesAndArrays) {
    decl_node* time = vital_type("VitalDelayType", 0);
    decl_node* t01 = vital_type("VitalDelayType01", 2);
    decl_node* t01z = vital_type("VitalDelayType01Z", 6);
    decl_node* t01zx = vital_type("VitalDelayType01ZX", 12);
    decl_node* array01 = array_type("VitalDelayArrayType01");
    decl_node* bits = constrained(array_type("std_logic_vector"), 0, 3);
    add_generic("tpd_a_z", t01);
    add_generic("tpd_b_z", t01z);
    add_generic("tpd_c_z", t01zx);
    add_generic("tpd_e_z", time);
    // Four elements of two delays each are stored as eight consecutive values; element 2 starts at
    // position 4.
    add_generic("tpd_d_z", constrained(array01, 0, 3));
    add_port("d", bits);
    // Selection 2 takes the middle member of a triple, so (1:2:3) gives 2. Without a timescale the
    // numbers are stored unscaled.
    SdfValues values(sdf_setup(2, nullptr));

    struct Row {
        const char* generic;
        std::string entry;
        std::vector<double> expected;
    };
    // The order of the rows matters, because they all write to the same block. The row (7::9)
    // expects the 2, 2 of the first row, and d[3:2] overwrites the 1, 2 that d[2] left behind.
    const std::vector<Row> rows = {
        {"tpd_a_z", "(IOPATH a z (1:2:3))", {2, 2}},
        {"tpd_b_z", "(IOPATH b z (1) (2))", {1, 2, 1, 1, 2, 2}},
        {"tpd_b_z", "(IOPATH b z (1) (2) (3))", {1, 2, 3, 1, 3, 2}},
        // Three values leave the X transitions as they were.
        {"tpd_c_z", "(IOPATH c z (1) (2) (3))", {1, 2, 3, 1, 3, 2, 0, 0, 0, 0, 0, 0}},
        {"tpd_c_z",
         "(IOPATH c z (1) (2) (3) (4) (5) (6) (7) (8) (9) (10) (11) (12))",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"tpd_e_z", "(IOPATH e z (1) (2) (3) (4) (5) (6))", {1}},
        // An empty triple member keeps what is there.
        {"tpd_a_z", "(IOPATH a z (7::9))", {2, 2}},
        {"tpd_d_z", "(IOPATH d[2] z (1) (2))", {0, 0, 0, 0, 1, 2, 0, 0}},
        {"tpd_d_z", "(IOPATH d[3:2] z (5))", {0, 0, 0, 0, 5, 5, 5, 5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        EXPECT_TRUE(annotate(values, row.generic, row.entry));
        EXPECT_EQ(actual(row.generic), row.expected);
    }
    // Extra values for a scalar delay and empty members are accepted without an error.
    EXPECT_EQ(context_.diagnostics.error_count, 0);
}

TEST_F(SdfAnnotationTest, SelectionScaleAndIncrement) {
    add_generic("tpd_a_z", vital_type("VitalDelayType01", 2));
    struct Row {
        int selection;
        const char* timescale;
        sdf_mode mode;
        std::vector<double> expected;
    };
    // Selections 1, 2 and 3 take 1.5, 2.5 and 3.5. With a timescale the result is in femtoseconds:
    // 3.5 at 1ns is 3.5e6, and 2.5 at 10ps is 2.5 * 10 * 1000 = 2.5e4. The last row adds the same
    // amount to what the row before it stored, giving 5e4, so it must stay behind that row.
    const std::vector<Row> rows = {
        {1, nullptr, sdf_mode::replace, {1.5, 1.5}},
        {3, "1ns", sdf_mode::replace, {3.5e6, 3.5e6}},
        {2, "10ps", sdf_mode::replace, {2.5e4, 2.5e4}},
        {2, "10ps", sdf_mode::add, {5e4, 5e4}},
    };
    for (const Row& row : rows) {
        std::optional<sdf_timescale> scale;
        if (row.timescale) {
            auto f = parse_sdf(std::string("(DELAYFILE (SDFVERSION \"3.0\") (TIMESCALE ") +
                               row.timescale + ") (CELL (CELLTYPE \"c\") (INSTANCE u1)))");
            // The timescale is copied out because the parsed file is gone at the end of this
            // block, while the setup below gets a pointer to it.
            scale = *f->header.timescale;
        }
        SdfValues values(sdf_setup(row.selection, scale ? &*scale : nullptr));
        EXPECT_TRUE(annotate(values, "tpd_a_z", "(IOPATH a z (1.5:2.5:3.5))", row.mode));
        EXPECT_EQ(actual("tpd_a_z"), row.expected);
    }
}

// Entries that do not fit the shape of the generic count as errors, such as an index on a plain
// delay or 13 values where 12 is the largest set. A missing generic or one whose type is not a
// delay type counts as a warning.
TEST_F(SdfAnnotationTest, MismatchesAreCountedAndNeverWriteOutside) {
    decl_node* array01 = array_type("VitalDelayArrayType01");
    add_generic("tpd_a_z", vital_type("VitalDelayType01", 2));
    add_generic("tpd_d_z", constrained(array01, 0, 3));
    add_generic("tipd_n", vital_type("integer", 0));
    add_port("d", constrained(array_type("std_logic_vector"), 0, 7));
    SdfValues values(sdf_setup(2, nullptr));
    struct Row {
        const char* generic;
        const char* entry;
        int errors, warnings;
    };
    const std::vector<Row> rows = {
        {"tpd_a_z", "(IOPATH a[1] z (1))", 1, 0},
        {"tpd_d_z", "(IOPATH d z (1))", 1, 0},
        // Port element 7 of 0 to 7 has no element of the generic's 0 to 3.
        {"tpd_d_z", "(IOPATH d[0] z (1))", 1, 0},
        {"tpd_a_z", "(IOPATH a z (1) (1) (1) (1) (1) (1) (1) (1) (1) (1) (1) (1) (1))", 1, 0},
        {"tpd_q_z", "(IOPATH q z (1))", 0, 1},
        {"tipd_n", "(IOPATH n z (1))", 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        // The counters run on through the whole test, so each row compares against their state
        // just before it.
        int errors = context_.diagnostics.error_count;
        int warnings = context_.diagnostics.warning_count;
        annotate(values, row.generic, row.entry);
        EXPECT_EQ(context_.diagnostics.error_count - errors, row.errors);
        EXPECT_EQ(context_.diagnostics.warning_count - warnings, row.warnings);
    }
    // Eight zeros rather than an empty vector: the failed entries had already replaced the open
    // actual with an array of 4 * 2 values, but wrote nothing into it.
    EXPECT_EQ(actual("tpd_d_z"), std::vector<double>(8, 0.0));
}

// Statement lists with block statements u1 (holding u2) and u3.
TEST_F(SdfAnnotationTest, BlocksFoundByPaths) {
    // A list starts with a head record that is no statement itself; the first statement is
    // head->next. An empty list is thus still a valid pointer to search or append to.
    auto list = [] {
        auto* head = alloc_record<stmt_record>();
        return head;
    };
    auto block = [&](stmt_record* head, const char* name) {
        auto* s = alloc_record<stmt_record>();
        s->opcode = op_block;
        auto* o = alloc_record<block_operands>();
        o->block = new_anon_node(kind_block);
        o->block->name = get_name_id(name);
        // Each block gets a body of its own, so a block without inner statements has an empty
        // list, not a null one.
        o->body = list();
        s->operands = o;
        stmt_record** tail = &head->next;
        while (*tail) tail = &(*tail)->next;
        *tail = s;
        return s;
    };
    // The tree is u1 with u2 inside it, followed by u3 at the same level as u1.
    stmt_record* top = list();
    stmt_record* u1 = block(top, "u1");
    stmt_record* u2 = block(static_cast<block_operands*>(u1->operands)->body, "u2");
    block(top, "u3");
    auto body = [](stmt_record* s) { return static_cast<block_operands*>(s->operands)->body; };

    // A text path gives the statement list to search in, not the block statement, so an empty path
    // gives the starting list. Case is ignored, and leading or doubled dots are skipped.
    EXPECT_EQ(find_sdf_instance(top, ""), top);
    EXPECT_EQ(find_sdf_instance(top, "U1"), body(u1));
    EXPECT_EQ(find_sdf_instance(top, "u1..u2"), body(u2));
    EXPECT_EQ(find_sdf_instance(top, ".u1.u2"), body(u2));
    // u3 exists only beside u1, not inside it. A text path that fails to resolve ends the run,
    // unlike the parsed paths below, which give null.
    EXPECT_THROW(find_sdf_instance(top, "u1.u3"), FatalExit);

    auto path = [](std::initializer_list<const char*> names) {
        sdf_hier_name h;
        for (const char* n : names) h.elements.push_back({sdf_ident_kind::name, 0, get_name_id(n)});
        return h;
    };
    // A parsed cell path gives the block statement itself, where the text path gave its body.
    EXPECT_EQ(find_cell_instance(top, path({"u1"})), u1);
    EXPECT_EQ(find_cell_instance(top, path({"u1", "u2"})), u2);
    // The search does not descend by itself: u2 is found only when the path names u1 first.
    EXPECT_EQ(find_cell_instance(top, path({"u2"})), nullptr);
    EXPECT_EQ(find_cell_instance(top, path({"u1", "u2", "u4"})), nullptr);
    EXPECT_EQ(annotation_target(u1), static_cast<block_operands*>(u1->operands)->block);

    // A block made from an instance of inv is a wildcard's target.
    EXPECT_EQ(instantiated_unit(u1), 0);
    decl_node* instance = new_anon_node(kind_instance);
    decl_node* component = new_anon_node(kind_component);
    component->name = get_name_id("INV");
    instance->as<instance_payload>()->component = component;
    // The block statement now remembers its instance, and the unit name is read from the component
    // of that instance. INV and inv share one name id, so the comparison ignores case.
    static_cast<block_operands*>(u1->operands)->node = instance;
    EXPECT_EQ(instantiated_unit(u1), get_name_id("inv"));

    // An instance sharing its architecture: found by a one-element path
    // only; its target is the instance seen through the statement's maps.
    auto* shared = alloc_record<stmt_record>();
    shared->opcode = op_shared_instance;
    // This opcode uses another operand record than op_block, so code must check the opcode before
    // casting operands.
    auto* o = alloc_record<instance_block_operands>();
    o->block = new_anon_node(kind_block);
    o->block->name = get_name_id("u5");
    // A fresh cell gives the map an address of its own, by which the check on the target below can
    // tell where its generic map came from.
    o->block->as<block_payload>()->generic_map = alloc_record<item_cell>();
    o->instance = instance;
    shared->operands = o;
    block(top, "u1");   // a second u1: the first one is found
    stmt_record** tail = &top->next;
    while (*tail) tail = &(*tail)->next;
    *tail = shared;
    EXPECT_EQ(find_cell_instance(top, path({"u1"})), u1);
    EXPECT_EQ(find_cell_instance(top, path({"u5"})), shared);
    EXPECT_EQ(find_cell_instance(top, path({"u5", "u2"})), nullptr);
    decl_node* target = annotation_target(shared);
    // The checks that follow dereference the target, so a null one has to stop the test here.
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->kind, kind_instance);
    // The instance node was anonymous and had no generic map, so the name and the map of the
    // target come from the statement's block. The unit, in contrast, is still read from the
    // component of the instance.
    EXPECT_EQ(target->name, get_name_id("u5"));
    EXPECT_EQ(target->as<instance_payload>()->generic_map, o->block->as<block_payload>()->generic_map);
    EXPECT_EQ(instantiated_unit(shared), get_name_id("inv"));
}

// Values the entry does not give keep the static value of the old actual;
// an actual that cannot be computed leaves them 0 with a warning.
TEST_F(SdfAnnotationTest, UnsuppliedValuesKeepTheStaticActual) {
    add_generic("tpd_a_z", vital_type("VitalDelayType01Z", 6));
    add_generic("tpd_b_z", vital_type("VitalDelayType01", 2));
    auto* map = block_->as<block_payload>()->generic_map;
    auto expression_of = [](decl_node* operand) {
        // An expression that consists of just one operand, which is enough to stand for a constant
        // or a signal.
        expr_node* e = new_expr();
        e->operand = operand;
        return e;
    };
    decl_node* seed = new_anon_node(kind_constant);
    auto* v = seed->as<value_record>();
    v->kind = value_time_array;
    // The count and the storage for the values must agree, since readers take the length from
    // integer. The seed holds 10, 11, 12, 13, 14, 15.
    v->integer = 6;
    v->reals = static_cast<double*>(mem_alloc(6 * sizeof(double)));
    for (int i = 0; i < 6; ++i) v->reals[i] = 10 + i;
    // Kind 2 marks an actual given by an expression. The first can be evaluated to the seed; the
    // second names a signal and has no static value.
    map->node->as<association_payload>()->actual_kind = 2;
    map->node->as<association_payload>()->actual_expr = expression_of(seed);
    map->next->node->as<association_payload>()->actual_kind = 2;
    map->next->node->as<association_payload>()->actual_expr =
        expression_of(new_anon_node(kind_signal));
    SdfValues values(sdf_setup(2, nullptr));

    EXPECT_TRUE(annotate(values, "tpd_a_z", "(IOPATH a z (1) (2) (3) (4))", sdf_mode::replace));
    // Four values fill the first four places and are not spread any further, so the last two keep
    // 14 and 15 from the seed.
    EXPECT_EQ(actual("tpd_a_z"), (std::vector<double>{1, 2, 3, 4, 14, 15}));
    // This adds to the result of the previous call, not to the seed: 1 + 1, 2 + 2, 3 + 3 and 4 +
    // 4. The empty fifth value leaves 14 alone.
    EXPECT_TRUE(annotate(values, "tpd_a_z", "(IOPATH a z (1) (2) (3) (4) ())", sdf_mode::add));
    EXPECT_EQ(actual("tpd_a_z"), (std::vector<double>{2, 4, 6, 8, 14, 15}));
    EXPECT_EQ(context_.diagnostics.warning_count, 0);
    // Selection 2 finds the middle member empty, so the entry supplies nothing and the old actual
    // would have to provide both values. The signal cannot, which leaves zeros and one warning,
    // yet the call still reports success.
    EXPECT_TRUE(annotate(values, "tpd_b_z", "(IOPATH b z (1::3))", sdf_mode::add));
    EXPECT_EQ(actual("tpd_b_z"), (std::vector<double>{0, 0}));
    EXPECT_EQ(context_.diagnostics.warning_count, 1);
}

}  // namespace
}  // namespace tarn::elab
