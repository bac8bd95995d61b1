// STANDARD and TEXTIO: the declarations, their order, name ids, kinds,
// profile numbers and parameters in both language modes (object files refer
// to them by name id, kind and profile), and the values other rules read.
#include <algorithm>
#include <string>
#include <vector>

#include "analyzer/semantics/root_scope.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer_fixture.h"
#include "core/standard.h"

namespace tarn::testing {
namespace {

constexpr int P = 1;  // declared with the predefined flag
// The values are the low bits of a parameter's flags, where inout is in and out together (1 | 2 =
// 3); expect_rows combines them into the flags it expects.
constexpr int in = 1, out = 2, inout = 3;
constexpr int any = 0;  // a parameter without subtype

// One expected parameter of a subprogram row, matched by position. The predefined flag is on by
// default because a single parameter in the tables goes without it: the length of the second read
// in STANDARD.
struct formal {
    int name;
    int mode;
    int type;  // name id of the subtype, `any` for none
    bool has_default = false;
    int predefined = P;
};

// One expected declaration. The last three fields are compared for subprograms alone, so other
// rows leave them at their defaults. The initializers are positional, which is why a subprogram
// without a result still writes 0 before its formals.
struct row {
    int name;
    int kind;
    int predefined;
    int profile = 0;
    int result = 0;  // name id of the result type
    std::vector<formal> formals = {};
};

// The parameter is the language mode, true for VHDL-93. build() must run before standard() is
// read, since it makes the declarations the tests look at.
class StandardTest : public AnalyzerTest, public ::testing::WithParamInterface<bool> {
protected:
    void build(bool vhdl93) {
        // The mode comes first because it decides which declarations init_standard() makes; the
        // root scope comes before the packages that are declared in it.
        context_.core.vhdl93_mode = vhdl93;
        init_root_scope();
        init_standard();
    }

    static std::vector<const decl_node*> members(const decl_node* package) {
        std::vector<const decl_node*> nodes;
        // Keeps the order of the region's list, which is oldest first for STANDARD and newest
        // first for TEXTIO.
        for (decl_cell* c = package->as<package_payload>()->region->first; c; c = c->next)
            nodes.push_back(c->node);
        return nodes;
    }

    // The first member of that name in list order, or null. Names such as id_image and id_read
    // have several declarations, so this suits names declared once, as the callers here use it.
    static const decl_node* member(const decl_node* package, int name) {
        for (const decl_node* d : members(package))
            if (d->name == name) return d;
        return nullptr;
    }
};

// Builds the expected members of STANDARD in stages, putting the VHDL-93 rows at the places where
// they are declared and not at the end. Position matters: a missing row, even an anonymous
// constant, shifts the comparison of the rows after it.
std::vector<row> standard_rows(bool vhdl93) {
    // Ids given out at run time, in the order RunTimeNamesTakeTheFirstIds lists the names:
    // FILE_OPEN_KIND is 501 and FILE_CLOSE, thirteen places on, 514. A name entered earlier would
    // move all of them.
    const int file_open_kind = 501, read_mode = 502, write_mode = 503, append_mode = 504,
              file_open_status = 505, open_ok = 506, status_error = 507, name_error = 508,
              mode_error = 509, file_open = 510, external_name = 511, open_kind = 512, status = 513,
              file_close = 514;
    std::vector<row> rows = {
        {id_std, kind_entity, P},         {id_integer, kind_subtype, P},
        {id_anonymous, kind_constant, 0}, {id_anonymous, kind_constant, 0},
        {id_real, kind_subtype, P},       {129, kind_constant, 0},
        {330, kind_access_type, 0},       {id_anonymous, kind_constant, 0},
        {id_boolean, kind_enum_type, P},  {id_true, kind_enum_literal, P},
        {id_false, kind_enum_literal, P}, {id_time, kind_physical_type, P},
        {id_fs, kind_primary_unit, P},    {id_ps, kind_secondary_unit, P},
        {id_anonymous, kind_constant, 0}, {id_ns, kind_secondary_unit, P},
        {id_us, kind_secondary_unit, P},  {id_ms, kind_secondary_unit, P},
        {id_sec, kind_secondary_unit, P}, {id_min, kind_secondary_unit, P},
        {id_hr, kind_secondary_unit, P},  {id_character, kind_enum_type, P},
    };
    // The character type has 256 literals in VHDL-93 and 128 in VHDL-87. The ids come from
    // char_literal_id() because they are not one run: code 0 has 134 but code 128 has 362.
    for (int code = 0; code < (vhdl93 ? 256 : 128); ++code)
        rows.push_back({char_literal_id(code, true), kind_enum_literal, P});
    std::vector<row> more = {
        {id_bit, kind_enum_type, P},      {182, kind_enum_literal, 0},
        {183, kind_enum_literal, 0},      {id_severity_level, kind_enum_type, P},
        {id_note, kind_enum_literal, P},  {id_warning, kind_enum_literal, P},
        {id_error, kind_enum_literal, P}, {id_failure, kind_enum_literal, P},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    if (vhdl93) {
        // The two forms of file_open share a name and differ in profile: -37 puts a status output
        // in front of the parameters of -36. Both end in an open kind with a default.
        more = {
            {file_open_kind, kind_enum_type, P},
            {read_mode, kind_enum_literal, P},
            {write_mode, kind_enum_literal, P},
            {append_mode, kind_enum_literal, P},
            {file_open_status, kind_enum_type, P},
            {open_ok, kind_enum_literal, P},
            {status_error, kind_enum_literal, P},
            {name_error, kind_enum_literal, P},
            {mode_error, kind_enum_literal, P},
            {file_open,
             kind_subprogram,
             0,
             -36,
             0,
             {{id_f, in, any},
              {external_name, in, id_string},
              {open_kind, in, file_open_kind, true}}},
            {file_open,
             kind_subprogram,
             0,
             -37,
             0,
             {{status, out, file_open_status},
              {id_f, in, any},
              {external_name, in, id_string},
              {open_kind, in, file_open_kind, true}}},
            {file_close, kind_subprogram, 0, -35, 0, {{id_f, in, any}}},
            {id_delay_length, kind_subtype, P},
        };
        rows.insert(rows.end(), more.begin(), more.end());
    }
    // now keeps profile -1 in both modes, but its result type follows the mode, since
    // id_delay_length is declared for VHDL-93 alone.
    more = {
        {id_now, kind_subprogram, P, -1, vhdl93 ? id_delay_length : id_time},
        {id_deallocate, kind_subprogram, 0, -34, 0, {{id_l, in, any}}},
        {id_natural, kind_subtype, P},
        {id_positive, kind_subtype, P},
        {id_string, kind_unconstrained_array, P},
        {id_bit_vector, kind_unconstrained_array, P},
        {490, kind_attribute, P},
        {331, kind_attribute, P},
        {id_base, kind_attribute, P},
        {id_left, kind_attribute, P},
        {id_right, kind_attribute, P},
        {id_high, kind_attribute, P},
        {id_low, kind_attribute, P},
        {id_pos, kind_attribute, P},
        {id_val, kind_attribute, P},
        {id_succ, kind_attribute, P},
        {id_pred, kind_attribute, P},
        {id_leftof, kind_attribute, P},
        {id_rightof, kind_attribute, P},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    if (vhdl93) {
        // image and value are declared twice each, first as a subprogram with a profile and then
        // as an attribute, so a search by name meets the subprogram first.
        more = {
            {id_ascending, kind_attribute, P},
            {id_image,
             kind_subprogram,
             0,
             -38,
             id_string,
             {{id_l, in, id_string}, {id_f, in, any}}},
            {id_image, kind_attribute, 0},
            {id_value, kind_subprogram, 0, -39, 0, {{id_l, in, id_string}, {id_f, in, id_string}}},
            {id_value, kind_attribute, 0},
            {id_driving, kind_attribute, P},
            {id_driving_value, kind_attribute, P},
            {id_simple_name, kind_attribute, P},
            {id_instance_name, kind_attribute, P},
            {id_path_name, kind_attribute, P},
        };
        rows.insert(rows.end(), more.begin(), more.end());
    }
    // These rows close the list in both modes. The two read subprograms are told apart by profile,
    // -30 without and -31 with a length output.
    more = {
        {id_reverse_range, kind_attribute, P},
        {id_range_attribute, kind_attribute, P},
        {id_length, kind_attribute, P},
        {id_delayed, kind_attribute, P},
        {id_stable, kind_attribute, P},
        {id_quiet, kind_attribute, P},
        {id_transaction, kind_attribute, P},
        {id_event, kind_attribute, P},
        {id_active, kind_attribute, P},
        {id_last_event, kind_attribute, P},
        {id_last_active, kind_attribute, P},
        {id_last_value, kind_attribute, P},
        {id_behavior, kind_attribute, P},
        {id_structure, kind_attribute, P},
        {id_foreign, kind_attribute, P},
        {id_read, kind_subprogram, 0, -30, 0, {{id_f, in, any}, {id_value, out, any}}},
        {id_read,
         kind_subprogram,
         0,
         -31,
         0,
         {{id_f, in, any}, {id_value, out, any}, {id_length, out, id_natural, false, 0}}},
        {id_write, kind_subprogram, 0, -32, 0, {{id_f, in, any}, {id_value, in, any}}},
        {id_endfile, kind_subprogram, 0, -33, id_boolean, {{id_f, in, any}}},
        {494, kind_subprogram, 0, -45, id_universal_integer, {{id_f, in, id_universal_real}}},
        {495, kind_subprogram, 0, -46, id_universal_real, {{id_f, in, id_universal_integer}}},
        {id_ax_run_init,
         kind_subprogram,
         0,
         -47,
         id_universal_integer,
         {{id_f, in, id_universal_integer}}},
        {id_ax_sim,
         kind_subprogram,
         0,
         -48,
         id_universal_integer,
         {{id_f, in, id_universal_integer}}},
    };
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// In declaration order (the region lists them newest first).
std::vector<row> textio_rows() {
    const int types[] = {id_bit,     id_bit_vector, id_boolean, id_character,
                         id_integer, id_real,       id_string,  id_time};
    std::vector<row> rows = {
        {id_line, kind_access_type, P},
        {id_text, kind_file_type, P},
        {id_input, kind_constant, P},
        {id_output, kind_constant, P},
        {id_side, kind_enum_type, P},
        {id_right, kind_enum_literal, 0},
        {id_left, kind_enum_literal, 0},
        {id_width, kind_subtype, P},
        {id_readline, kind_subprogram, 0, -2, 0, {{id_f, in, any}, {id_l, out, id_line}}},
    };
    // readline has -2, so counting starts at -3. The eight plain reads take -3 to -10, those with
    // a good output -11 to -18, writeline -19 and the eight writes -20 to -27. Adding a type or
    // changing the order of the types or loops renumbers what follows, and an added type would
    // also run past the fixed -28 of endline.
    int profile = -3;
    for (int t : types)
        rows.push_back({id_read,
                        kind_subprogram,
                        0,
                        profile--,
                        0,
                        {{id_l, inout, id_line}, {id_value, out, t}}});
    for (int t : types)
        rows.push_back({id_read,
                        kind_subprogram,
                        0,
                        profile--,
                        0,
                        {{id_l, inout, id_line}, {id_value, out, t}, {id_good, out, id_boolean}}});
    rows.push_back({id_writeline,
                    kind_subprogram,
                    0,
                    profile--,
                    0,
                    {{id_f, in, any}, {id_l, inout, id_line}}});
    for (int t : types) {
        row r{id_write,
              kind_subprogram,
              0,
              profile--,
              0,
              {{id_l, inout, id_line},
               {id_value, in, t},
               {id_justified, in, id_side, true},
               {id_field, in, id_width, true}}};
        // Real and time get a fifth parameter, the digits or the unit; the other six types stop at
        // four. With the order of the types above they are profiles -25 and -27.
        if (t == id_real) r.formals.push_back({id_digits, in, id_natural, true});
        if (t == id_time) r.formals.push_back({id_unit, in, id_time, true});
        rows.push_back(r);
    }
    rows.push_back({id_endline, kind_subprogram, 0, -28, id_boolean, {{id_l, in, id_line}}});
    return rows;
}

std::string describe(const decl_node* d) {
    return std::string(get_name(d->name)) + " (" + std::to_string(d->name) + ", kind " +
           std::to_string(d->kind) + ")";
}

// Walks nodes and rows side by side; both must be in declaration order. Unequal sizes end the
// function before anything is indexed, because a failed ASSERT returns from here.
void expect_rows(const std::vector<const decl_node*>& nodes, const std::vector<row>& rows) {
    ASSERT_EQ(nodes.size(), rows.size());
    // Starting at 0 makes the first object id positive, and each later one must exceed the one
    // before it.
    int previous_id = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const decl_node* d = nodes[i];
        const row& r = rows[i];
        SCOPED_TRACE("entry " + std::to_string(i) + ": " + describe(d));
        EXPECT_EQ(d->name, r.name);
        EXPECT_EQ(d->kind, r.kind);
        EXPECT_EQ((d->flags & flag_predefined) != 0, r.predefined == P);
        EXPECT_GT(d->object_id, previous_id);  // made in declaration order
        previous_id = d->object_id;
        // Other kinds have payloads of another type, so nothing below may be read for them.
        if (d->kind != kind_subprogram) continue;
        const subprogram_payload* s = d->as<subprogram_payload>();
        EXPECT_EQ(s->profile, r.profile);
        EXPECT_EQ(s->level, 0);
        EXPECT_EQ(s->result_type ? s->result_type->name : 0, r.result);
        ASSERT_NE(s->region, nullptr);
        std::size_t count = 0;
        for (const item_cell* c = s->parameters; c; c = c->next, ++count) {
            // Guards the index below against more parameters than the row has; too few are caught
            // by the count after the loop.
            ASSERT_LT(count, r.formals.size());
            const formal& f = r.formals[count];
            const decl_node* p = c->node;
            EXPECT_EQ(p->name, f.name);
            EXPECT_EQ(p->kind, kind_variable);
            // The whole flag word is compared, so an extra bit fails too. A predefined inout
            // parameter must have 0x103 plus flag_predefined.
            EXPECT_EQ(p->flags, 0x100u | unsigned(f.mode) | (f.predefined ? flag_predefined : 0));
            const object_payload* o = p->as<object_payload>();
            EXPECT_EQ(o->object_type ? o->object_type->name : any, f.type);
            // Whether a default exists is checked here; which expression it is, for the write of
            // time, in WriteDefaultsPointAtTheSharedExpressions.
            EXPECT_EQ(o->initial != nullptr, f.has_default);
        }
        EXPECT_EQ(count, r.formals.size());
        // The parameters are the members of the subprogram's region.
        std::size_t members = 0;
        for (const decl_cell* c = s->region->first; c; c = c->next) ++members;
        EXPECT_EQ(members, count);
    }
}

TEST_P(StandardTest, StandardDeclaresItsEntitiesInOrder) {
    build(GetParam());
    const StandardCells& s = standard();
    expect_rows(members(s.standard_package), standard_rows(GetParam()));
}

TEST_P(StandardTest, TextioDeclaresItsEntitiesNewestFirst) {
    build(GetParam());
    std::vector<row> rows = textio_rows();
    std::vector<const decl_node*> nodes = members(standard().textio_package);
    // The rows are in declaration order, so the newest-first list is turned round; otherwise the
    // object ids would fall instead of rise.
    std::reverse(nodes.begin(), nodes.end());
    expect_rows(nodes, rows);
}

TEST_P(StandardTest, RootRegionGetsTheUniversalTypesAndBothPackages) {
    build(GetParam());
    std::vector<std::pair<int, int>> named;
    // Anonymous nodes in the root region are passed over, and the rest come newest first: the
    // universal types were declared before STANDARD and STANDARD before TEXTIO.
    for (decl_cell* c = error_nodes().root_region->first; c; c = c->next)
        if (c->node->name != id_anonymous) named.emplace_back(c->node->name, c->node->kind);
    EXPECT_EQ(named,
              (std::vector<std::pair<int, int>>{{id_textio, kind_package},
                                                {id_standard, kind_package},
                                                {id_universal_string, kind_universal_type},
                                                {id_universal_real, kind_universal_type},
                                                {id_universal_integer, kind_universal_type}}));
    EXPECT_EQ(scopes().open_top->outer, nullptr);  // the stacks are as they were
    EXPECT_EQ(scopes().use_top, nullptr);
}

TEST_P(StandardTest, RunTimeNamesTakeTheFirstIds) {
    build(GetParam());
    const char* names_93[] = {"FILE_OPEN_KIND",   "READ_MODE",  "WRITE_MODE",    "APPEND_MODE",
                              "FILE_OPEN_STATUS", "OPEN_OK",    "STATUS_ERROR",  "NAME_ERROR",
                              "MODE_ERROR",       "FILE_OPEN",  "External_Name", "Open_Kind",
                              "Status",           "FILE_CLOSE", "VITAL_LEVEL0",  "VITAL_LEVEL1"};
    // Runs past each name as it is checked and so ends one beyond the last id: sixteen names
    // further in VHDL-93, two in VHDL-87.
    int id = first_runtime_id;
    if (GetParam())
        for (const char* text : names_93) EXPECT_STREQ(get_name(id++), text);
    else
        for (const char* text : {"VITAL_LEVEL0", "VITAL_LEVEL1"})
            EXPECT_STREQ(get_name(id++), text);
    // The two VITAL names are entered last in both modes, and the counter shows that no name
    // follows them.
    EXPECT_EQ(standard().vital_level0_id, id - 2);
    EXPECT_EQ(standard().vital_level1_id, id - 1);
    EXPECT_EQ(context_.core.names().name_counter(), id - 1);
}

TEST_P(StandardTest, ScalarTypesHoldTheirRanges) {
    build(GetParam());
    const StandardCells& s = standard();
    const decl_node* std_package = s.standard_package;

    const range_record* integer = s.integer_subtype->as<subtype_payload>()->constraint;
    EXPECT_EQ(s.integer_subtype->as<subtype_payload>()->base, s.universal_integer_type);
    EXPECT_EQ(integer->kind, range_integer);
    EXPECT_EQ(integer->left_int, -2147483647 - 1);
    EXPECT_EQ(integer->right_int, 2147483647);
    // Integer bounds are held in left_int and right_int and the double stays 0; the real range
    // below uses left_value and right_value.
    EXPECT_EQ(integer->left_value, 0.0);
    // The shared node itself is expected, not an equal one: this compares pointers.
    EXPECT_EQ(integer->direction_expr, s.one_expr);
    EXPECT_EQ(integer->range_type, s.universal_integer_type);
    EXPECT_EQ(s.one_expr->operand->as<value_record>()->integer, 1);
    EXPECT_EQ(s.zero_expr->operand->as<value_record>()->integer, 0);
    EXPECT_EQ(s.one_expr->operand->as<value_record>()->type, s.integer_subtype);

    const range_record* real = s.real_subtype->as<subtype_payload>()->constraint;
    EXPECT_EQ(real->kind, range_real);
    EXPECT_EQ(real->left_value, -3.4e38);
    EXPECT_EQ(real->right_value, 3.4e38);

    const physical_type_payload* time = s.time_type->as<physical_type_payload>();
    EXPECT_EQ(time->physical_range->kind, range_physical);
    EXPECT_EQ(time->physical_range->right_value, 1.9e19);
    EXPECT_EQ(time->physical_range->range_type, s.integer_subtype);
    EXPECT_EQ(time->base_unit->name, id_fs);
    // Values count in femtoseconds, the base unit, which is not in this list: a minute is 60 times
    // 1.0e15 and an hour 3600 times 1.0e15, or 3.6e18. The list runs from the largest unit to the
    // smallest, the reverse of their declaration.
    std::vector<std::pair<int, double>> units;
    for (const item_cell* c = time->secondary_units; c; c = c->next)
        units.emplace_back(c->node->name, c->node->as<unit_payload>()->unit_value);
    EXPECT_EQ(units, (std::vector<std::pair<int, double>>{{id_hr, 3.6e18},
                                                          {id_min, 6.0e16},
                                                          {id_sec, 1.0e15},
                                                          {id_ms, 1.0e12},
                                                          {id_us, 1.0e9},
                                                          {id_ns, 1.0e6},
                                                          {id_ps, 1000.0}}));

    const decl_node* natural = member(std_package, id_natural);
    EXPECT_EQ(natural->as<subtype_payload>()->base, s.universal_integer_type);
    EXPECT_EQ(natural->as<subtype_payload>()->constraint->left_int, 0);
    EXPECT_EQ(member(std_package, id_positive)->as<subtype_payload>()->constraint->left_int, 1);

    const decl_node* width = member(s.textio_package, id_width);
    EXPECT_EQ(width->as<subtype_payload>()->base, natural);
    // width is based on natural but must have a range record of its own.
    EXPECT_NE(width->as<subtype_payload>()->constraint, natural->as<subtype_payload>()->constraint);
    EXPECT_EQ(width->as<subtype_payload>()->constraint->right_int, 2147483647);

    // member() returns null for id_delay_length in VHDL-87, so the lookup is made in VHDL-93
    // alone.
    if (GetParam()) {
        const decl_node* delay = member(std_package, id_delay_length);
        EXPECT_EQ(delay->as<subtype_payload>()->base, s.time_type);
        EXPECT_EQ(delay->as<subtype_payload>()->constraint->range_type, s.time_type);
    }
}

TEST_P(StandardTest, EnumerationLiteralsAndTheirItems) {
    build(GetParam());
    const StandardCells& s = standard();
    // Pairs each literal's name id with its position, in list order. The two orders can differ:
    // id_true is listed first but has position 1.
    auto items = [](const decl_node* type) {
        std::vector<std::pair<int, int>> v;
        for (const item_cell* c = type->as<enum_type_payload>()->literals; c; c = c->next)
            v.emplace_back(c->node->name, c->node->as<value_record>()->integer);
        return v;
    };
    EXPECT_EQ(items(s.boolean_type),
              (std::vector<std::pair<int, int>>{{id_true, 1}, {id_false, 0}}));
    EXPECT_EQ(items(s.bit_type), (std::vector<std::pair<int, int>>{{182, 0}, {183, 1}}));
    EXPECT_EQ(items(member(s.textio_package, id_side)),
              (std::vector<std::pair<int, int>>{{id_left, 1}, {id_right, 0}}));
    auto characters = items(member(s.standard_package, id_character));
    ASSERT_EQ(characters.size(), GetParam() ? 256u : 128u);
    EXPECT_EQ(characters.front(), std::make_pair(134, 0));
    if (GetParam()) {
        EXPECT_EQ(characters[128], std::make_pair(362, 128));
        EXPECT_EQ(characters.back(), std::make_pair(489, 255));
    }
}

TEST_P(StandardTest, ArraysAttributesAndFileConstants) {
    build(GetParam());
    const StandardCells& s = standard();
    const array_type_payload* string = s.string_type->as<array_type_payload>();
    EXPECT_EQ(string->dimensions, 1);
    EXPECT_EQ(string->element_type->name, id_character);
    EXPECT_EQ(string->indexes->node->name, id_positive);
    EXPECT_EQ(string->indexes->next, nullptr);

    const decl_node* pos = member(s.standard_package, id_pos);
    EXPECT_EQ(pos->as<attribute_payload>()->attribute_type, s.integer_subtype);
    EXPECT_TRUE(pos->flags & attribute_flag::predefined_attribute);
    const decl_node* base = member(s.standard_package, id_base);
    EXPECT_EQ(base->as<attribute_payload>()->attribute_type, error_nodes().error_type);
    // foreign has the predefined flag by its row in standard_rows, yet it lacks the
    // predefined_attribute flag that pos has. Its type is string, where base has the error type.
    const decl_node* foreign = member(s.standard_package, id_foreign);
    EXPECT_FALSE(foreign->flags & attribute_flag::predefined_attribute);
    EXPECT_EQ(foreign->as<attribute_payload>()->attribute_type, s.string_type);

    const decl_node* text = member(s.textio_package, id_text);
    EXPECT_EQ(text->as<file_type_payload>()->file_of, s.string_type);
    const decl_node* input = member(s.textio_package, id_input);
    const decl_node* output = member(s.textio_package, id_output);
    // The low twelve bits are compared: 0x901 for input and 0x902 for output, which differ in the
    // mode bits.
    EXPECT_EQ(input->flags & 0xFFF, 0x800u | 0x100u | 1u);
    EXPECT_EQ(output->flags & 0xFFF, 0x800u | 0x100u | 2u);
    EXPECT_EQ(input->as<value_record>()->integer, 0);
    EXPECT_EQ(output->as<value_record>()->integer, 1);
    EXPECT_EQ(input->as<value_record>()->type, text);
}

TEST_P(StandardTest, WriteDefaultsPointAtTheSharedExpressions) {
    build(GetParam());
    const StandardCells& s = standard();
    const decl_node* right = nullptr;
    const decl_node* write_time = nullptr;
    for (const decl_node* d : members(s.textio_package)) {
        if (d->name == id_right) right = d;
        // Several subprograms are called write, so the one for time is picked by its profile, the
        // last of the eight. The name test comes first because other members need not have a
        // subprogram payload.
        if (d->name == id_write && d->as<subprogram_payload>()->profile == -27) write_time = d;
    }
    ASSERT_TRUE(right && write_time);
    // The parameters are line, value, justified, field and unit, so two steps reach justified,
    // three field and four unit.
    const item_cell* f = write_time->as<subprogram_payload>()->parameters;
    const expr_node* justified = f->next->next->node->as<object_payload>()->initial;
    EXPECT_EQ(justified->operand, right);
    EXPECT_EQ(f->next->next->next->node->as<object_payload>()->initial, s.zero_expr);
    const value_record* unit =
        f->next->next->next->next->node->as<object_payload>()->initial->operand->as<value_record>();
    EXPECT_EQ(unit->kind, value_time);
    // One million femtoseconds, which is the unit value of ns in ScalarTypesHoldTheirRanges.
    EXPECT_EQ(unit->real, 1000000.0);
    EXPECT_EQ(unit->type, s.time_type);
}

// Runs the suite in both modes; the names given below become the end of the test names, so a
// failure tells its mode.
INSTANTIATE_TEST_SUITE_P(BothModes, StandardTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Vhdl93" : "Vhdl87";
                         });

}  // namespace
}  // namespace tarn::testing
