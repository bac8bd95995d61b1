/*
 * Builds the declarations of STANDARD and TEXTIO as nodes in memory by driving the host's declare
 * and scope calls. init_standard runs a short-lived builder whose build() enters the universal
 * types, then opens, fills and closes one package after the other. Nodes needed later are kept in
 * the context's StandardCells or in the builder's own fields. Order matters: a row can refer just
 * to nodes made before it, and TEXTIO finds most of its types by searching the STANDARD region.
 * Where two nodes need each other, one is entered with a gap that is filled afterwards.
 */
#include "core/standard.h"

#include <initializer_list>
#include <cstdint>
#include <vector>

#include "core/context.h"
#include "core/host.h"
#include "core/memory.h"
#include "core/name_table.h"

namespace tarn {

StandardCells& standard() { return core().standard; }

// The flag is ORed in after declare returns, so flags the host has already set on the node stay.
decl_node* declare_predefined(int name, int kind) {
    decl_node* node = core().host->declare(name, kind);
    node->flags |= flag_predefined;
    return node;
}

namespace {

// How a declaration is entered.
enum class by {
    P,  // declare, then the predefined flag
    N,  // declare_new: no duplicate check, no flag
    D,  // declare: duplicate check, no flag
};

// About 19000 seconds, or 5.3 hours. The value is above what a 64-bit integer can hold, so
// physical bounds are kept as doubles.
constexpr double time_high = 1.9e19;  // femtoseconds

// One formal of a predefined subprogram. Rows fill it by position, so a row that sets entered must
// also spell out default_value. mode is ORed into the node's flags and must be one of the mode_
// bit values.
struct parameter {
    int name;
    int mode;
    decl_node* type;  // none: any
    expr_node* default_value = nullptr;
    by entered = by::P;
};

// position is both the literal's value and its slot in the vector of enumeration(), so the
// positions of one type must run from 0 to n - 1 without gap or repeat.
struct literal {
    int name;
    int position;
    by entered;
};

// Host, cells and language mode are taken from the core context at construction, while
// declare_predefined asks core() again for each node. The same context must therefore stay
// installed until build() returns.
class StandardBuilder {
public:
    StandardBuilder() : host_(*core().host), cells_(core().standard), vhdl93_(core().vhdl93_mode) {}

    void build();

private:
    decl_node* enter(by entered, int name, int kind) {
        switch (entered) {
        case by::P: return declare_predefined(name, kind);
        case by::N: return host_.declare_new(name, kind);
        case by::D: break;
        }
        return host_.declare(name, kind);
    }

    // type may be null when the type is entered later; the caller then sets it in the value
    // record.
    decl_node* integer_constant(int name, int value, decl_node* type) {
        decl_node* node = enter(by::D, name, kind_constant);
        value_record* v = node->as<value_record>();
        v->kind = value_integer;
        v->integer = value;
        v->type = type;
        return node;
    }

    // direction is an expression, not a flag: passing one_expr makes the range ascending.
    static range_record* real_range(int kind, double left, double right, expr_node* direction,
                                    decl_node* type) {
        range_record* r = alloc_record<range_record>();
        r->kind = kind;
        r->left_value = left;
        r->right_value = right;
        r->direction_expr = direction;
        r->range_type = type;
        return r;
    }

    decl_node* subtype(by entered, int name, decl_node* base, range_record* constraint) {
        decl_node* node = enter(entered, name, kind_subtype);
        subtype_payload* s = node->as<subtype_payload>();
        s->base = base;
        s->constraint = constraint;
        return node;
    }

    // The type, then its literals in the order given; the items list them
    // by position, ascending or descending.
    decl_node* enumeration(int name, std::initializer_list<literal> literals, bool descending) {
        // The type goes in first because each literal's value record points to it. Entry order and
        // list order are separate: BOOLEAN enters TRUE (1) and then FALSE (0), by_position becomes
        // FALSE, TRUE, and the descending list reads TRUE, FALSE.
        decl_node* type = enter(by::P, name, kind_enum_type);
        std::vector<decl_node*> by_position(literals.size());
        for (const literal& l : literals) by_position[l.position] = enum_literal(type, l);
        link_literals(type, by_position, descending);
        return type;
    }

    decl_node* enum_literal(decl_node* type, const literal& l) {
        decl_node* node = enter(l.entered, l.name, kind_enum_literal);
        value_record* v = node->as<value_record>();
        v->kind = value_integer;
        v->integer = l.position;
        v->type = type;
        return node;
    }

    static void link_literals(decl_node* type, const std::vector<decl_node*>& by_position,
                              bool descending) {
        // tail points at the link to fill next, so the first cell lands in the payload and later
        // ones in the previous cell without a special case. Nothing here writes the last cell's
        // next; the list's end relies on alloc_record leaving it null.
        item_cell** tail = &type->as<enum_type_payload>()->literals;
        auto append = [&tail](decl_node* node) {
            item_cell* cell = alloc_record<item_cell>();
            cell->node = node;
            *tail = cell;
            tail = &cell->next;
        };
        // Code that walks the list by counting depends on this choice: a descending SEVERITY_LEVEL
        // reads FAILURE, ERROR, WARNING, NOTE.
        if (descending)
            for (auto i = by_position.rbegin(); i != by_position.rend(); ++i) append(*i);
        else
            for (decl_node* node : by_position) append(node);
    }

    // The subprogram is entered in the current scope and its formals in a region of its own, so
    // overloads can reuse formal names such as F and L. profile is the number that tells overloads
    // of one name apart. Formals are appended to made in order, after whatever it already holds.
    decl_node* subprogram(by entered, int name, int profile, decl_node* result,
                          const std::vector<parameter>& parameters,
                          std::vector<decl_node*>* made = nullptr) {
        decl_node* node = enter(entered, name, kind_subprogram);
        subprogram_payload* s = node->as<subprogram_payload>();
        s->level = 0;
        s->region = host_.new_decl_list();
        s->result_type = result;
        s->profile = profile;
        // Leaving before push_scope keeps the scope stack balanced; the region exists but stays
        // empty.
        if (parameters.empty()) return node;
        host_.push_scope(s->region, node);
        item_cell** tail = &s->parameters;
        for (const parameter& p : parameters) {
            decl_node* formal = enter(p.entered, p.name, kind_variable);
            formal->flags |= object_flag::interface_object | static_cast<std::uint32_t>(p.mode);
            object_payload* o = formal->as<object_payload>();
            o->object_type = p.type;
            o->initial = p.default_value;
            item_cell* cell = alloc_record<item_cell>();
            cell->node = formal;
            *tail = cell;
            tail = &cell->next;
            if (made) made->push_back(formal);
        }
        host_.pop_scope();
        return node;
    }

    decl_node* attribute(by entered, int name, decl_node* type, bool predefined_attribute = true) {
        decl_node* node = enter(entered, name, kind_attribute);
        attribute_payload* a = node->as<attribute_payload>();
        a->entity_class = 0;
        a->attribute_type = type;
        if (predefined_attribute) node->flags |= attribute_flag::predefined_attribute;
        return node;
    }

    // Leaves the package's scope open so that following rows land in its region. The caller must
    // call pop_scope once the package is filled.
    decl_node* package(int name) {
        decl_node* node = enter(by::P, name, kind_package);
        node->as<package_payload>()->region = host_.new_decl_list();
        host_.push_scope(node->as<package_payload>()->region, node);
        return node;
    }

    void build_standard();
    void build_attributes();
    void build_textio();

    CoreHost& host_;
    StandardCells& cells_;
    bool vhdl93_;

    // Nodes that later rows refer to.
    decl_node* natural_ = nullptr;
    decl_node* positive_ = nullptr;
    decl_node* character_ = nullptr;
    // Stays null outside VHDL-93 mode; NOW tests the same mode before using it.
    decl_node* delay_length_ = nullptr;
    // Made while TIME is built and used again in TEXTIO as the default of UNIT.
    expr_node* one_ns_expr_ = nullptr;
    std::vector<decl_node*> external_names_;  // typed STRING once it exists
};

void StandardBuilder::build() {
    host_.empty_library_lists();
    // Assigns through the reference, so the context's own cells are cleared and no pointer from an
    // earlier build survives.
    cells_ = StandardCells{};

    cells_.universal_integer_type = enter(by::P, id_universal_integer, kind_universal_type);
    cells_.universal_real_type = enter(by::P, id_universal_real, kind_universal_type);
    cells_.universal_string_type = enter(by::P, id_universal_string, kind_universal_type);

    cells_.standard_package = package(id_standard);
    build_standard();
    host_.pop_scope();

    cells_.textio_package = package(id_textio);
    build_textio();
    host_.pop_scope();

    // Done after TEXTIO is built, because build_textio searches this region through find_decl and
    // would otherwise meet the list already turned round. The TEXTIO list is not reversed.
    decl_list* standard_region = cells_.standard_package->as<package_payload>()->region;
    standard_region->first = reverse_list(standard_region->first);

    cells_.vital_level0_id = lookup_name("VITAL_LEVEL0");
    cells_.vital_level1_id = lookup_name("VITAL_LEVEL1");
}

void StandardBuilder::build_standard() {
    decl_node* universal_integer = cells_.universal_integer_type;
    decl_node* universal_real = cells_.universal_real_type;

    enter(by::P, id_std, kind_entity);

    // The direction is null at first: it has to be the constant 1 of type INTEGER, which cannot
    // exist before INTEGER does. The lower bound is written as a subtraction because 2147483648
    // does not fit an int.
    decl_node* integer =
        subtype(by::P, id_integer, universal_integer,
                new_integer_range(-2147483647 - 1, 2147483647, nullptr, universal_integer));
    cells_.integer_subtype = integer;
    cells_.one_expr = new_leaf(integer_constant(id_anonymous, 1, integer));
    new_leaf(integer_constant(id_anonymous, 2, integer));
    // Closes the cycle: the range of INTEGER now has its direction, and ranges built from here on
    // can take one_expr directly.
    integer->as<subtype_payload>()->constraint->direction_expr = cells_.one_expr;

    cells_.real_subtype =
        subtype(by::P, id_real, universal_real,
                real_range(range_real, -3.4e38, 3.4e38, cells_.one_expr, universal_real));

    // The constant is entered ahead of its type, so it starts without one and gets it two steps
    // later. Creating the type first would change the order of declarations.
    decl_node* null_constant = integer_constant(129, 0, nullptr);
    decl_node* null_access = enter(by::D, 330, kind_access_type);
    null_access->as<access_type_payload>()->designated = universal_integer;
    null_constant->as<value_record>()->type = null_access;

    // This one leaf is shared: it is also the default of FIELD and DIGITS in TEXTIO and the source
    // of INPUT's value. Changing it in place would alter them together.
    cells_.zero_expr = new_leaf(integer_constant(id_anonymous, 0, integer));

    cells_.boolean_type =
        enumeration(id_boolean, {{id_true, 1, by::P}, {id_false, 0, by::P}}, true);

    // TIME with its units; the secondary-unit chain lists them newest first.
    decl_node* time = enter(by::P, id_time, kind_physical_type);
    cells_.time_type = time;
    physical_type_payload* t = time->as<physical_type_payload>();
    t->physical_range = real_range(range_physical, 0.0, time_high, cells_.one_expr, integer);
    decl_node* fs = enter(by::P, id_fs, kind_primary_unit);
    fs->as<unit_payload>()->unit_value = 0.0;
    fs->as<unit_payload>()->unit_type = time;
    t->base_unit = fs;
    // Enters a unit whose value is its length in femtoseconds and puts it at the head of the
    // chain, so HR ends up first and PS last.
    auto secondary = [&](int name, double value) {
        decl_node* unit = enter(by::P, name, kind_secondary_unit);
        unit->as<unit_payload>()->unit_value = value;
        unit->as<unit_payload>()->unit_type = time;
        item_cell* cell = alloc_record<item_cell>();
        cell->node = unit;
        cell->next = t->secondary_units;
        t->secondary_units = cell;
    };
    // The running value climbs in femtoseconds: PS 1e3, NS 1e6, US 1e9, MS 1e12, SEC 1e15, then
    // times 60 for MIN at 6e16 and HR at 3.6e18, still below time_high.
    double value = 1000.0;
    secondary(id_ps, value);
    // An unnamed constant of 1 ns, that is 1000000 fs. It is entered between PS and NS, and that
    // place is part of the declaration order.
    decl_node* one_ns = enter(by::D, id_anonymous, kind_constant);
    value_record* ns_value = one_ns->as<value_record>();
    ns_value->kind = value_time;
    ns_value->real = 1000000.0;
    ns_value->type = time;
    one_ns_expr_ = new_leaf(one_ns);
    // The value is multiplied before the unit is entered, so NS, coming after PS at 1000, gets
    // 1000000.
    for (int unit : {id_ns, id_us, id_ms, id_sec}) {
        value *= 1000.0;
        secondary(unit, value);
    }
    value *= 60.0;
    secondary(id_min, value);
    value *= 60.0;
    secondary(id_hr, value);

    // CHARACTER: one literal per code, position = code.
    character_ = enter(by::P, id_character, kind_enum_type);
    // CHARACTER has 256 values in VHDL-93 and 128 in VHDL-87.
    int codes = vhdl93_ ? 256 : 128;
    std::vector<decl_node*> characters(codes);
    for (int code = 0; code < codes; ++code)
        characters[code] = enum_literal(character_, {char_literal_id(code, true), code, by::P});
    link_literals(character_, characters, false);

    // CHARACTER has already entered '0' and '1' in this region, so these literals use by::N to
    // skip the duplicate check.
    cells_.bit_type = enumeration(
        id_bit, {{char_literal_id('0', true), 0, by::N}, {char_literal_id('1', true), 1, by::N}},
        false);

    enumeration(
        id_severity_level,
        {{id_note, 0, by::P}, {id_warning, 1, by::P}, {id_error, 2, by::P}, {id_failure, 3, by::P}},
        true);

    if (vhdl93_) {
        int file_open_kind_id = lookup_name("FILE_OPEN_KIND");
        int read_mode_id = lookup_name("READ_MODE");
        int write_mode_id = lookup_name("WRITE_MODE");
        int append_mode_id = lookup_name("APPEND_MODE");
        decl_node* open_kind = enumeration(
            file_open_kind_id,
            {{read_mode_id, 0, by::P}, {write_mode_id, 1, by::P}, {append_mode_id, 2, by::P}},
            true);
        // The list is descending: APPEND_MODE, WRITE_MODE, READ_MODE. Two steps from the head
        // reach READ_MODE, the default of Open_Kind; an ascending list would give APPEND_MODE
        // here.
        decl_node* read_mode = open_kind->as<enum_type_payload>()->literals->next->next->node;

        int file_open_status_id = lookup_name("FILE_OPEN_STATUS");
        int open_ok_id = lookup_name("OPEN_OK");
        int status_error_id = lookup_name("STATUS_ERROR");
        int name_error_id = lookup_name("NAME_ERROR");
        int mode_error_id = lookup_name("MODE_ERROR");
        decl_node* open_status = enumeration(file_open_status_id,
                                             {{open_ok_id, 0, by::P},
                                              {status_error_id, 1, by::P},
                                              {name_error_id, 2, by::P},
                                              {mode_error_id, 3, by::P}},
                                             true);

        int file_open_id = lookup_name("FILE_OPEN");
        int external_name_id = lookup_name("External_Name");
        int open_kind_id = lookup_name("Open_Kind");
        std::vector<decl_node*> made;
        subprogram(by::N, file_open_id, -36, nullptr,
                   {{id_f, mode_in, nullptr},
                    {external_name_id, mode_in, nullptr},
                    {open_kind_id, mode_in, open_kind, new_leaf(read_mode)}},
                   &made);
        // Index 1 is External_Name. It has no type yet, since STRING needs POSITIVE and CHARACTER
        // and is declared further down.
        external_names_.push_back(made[1]);
        // subprogram() appends, so without this made[2] below would still be Open_Kind of the
        // first FILE_OPEN.
        made.clear();
        int status_id = lookup_name("Status");
        subprogram(by::N, file_open_id, -37, nullptr,
                   {{status_id, mode_out, open_status},
                    {id_f, mode_in, nullptr},
                    {external_name_id, mode_in, nullptr},
                    {open_kind_id, mode_in, open_kind, new_leaf(read_mode)}},
                   &made);
        // Status comes first in this overload, which moves External_Name from index 1 to 2.
        external_names_.push_back(made[2]);
        subprogram(by::N, lookup_name("FILE_CLOSE"), -35, nullptr, {{id_f, mode_in, nullptr}});

        delay_length_ = subtype(by::P, id_delay_length, time,
                                real_range(range_physical, 0.0, time_high, cells_.one_expr, time));
    }

    subprogram(by::P, id_now, -1, vhdl93_ ? delay_length_ : time, {});
    subprogram(by::N, id_deallocate, -34, nullptr, {{id_l, mode_in, nullptr}});

    // NATURAL and POSITIVE are based on the universal integer type directly, as INTEGER is, not on
    // INTEGER.
    natural_ = subtype(by::P, id_natural, universal_integer,
                       new_integer_range(0, 2147483647, cells_.one_expr, universal_integer));
    positive_ = subtype(by::P, id_positive, universal_integer,
                        new_integer_range(1, 2147483647, cells_.one_expr, universal_integer));

    // Makes a one-dimensional unconstrained array. dimensions and the length of the index list
    // must agree, hence one cell.
    auto array = [&](int name, decl_node* index, decl_node* element) {
        decl_node* node = enter(by::P, name, kind_unconstrained_array);
        array_type_payload* a = node->as<array_type_payload>();
        a->dimensions = 1;
        a->element_type = element;
        item_cell* cell = alloc_record<item_cell>();
        cell->node = index;
        a->indexes = cell;
        return node;
    };
    cells_.string_type = array(id_string, positive_, character_);
    array(id_bit_vector, natural_, cells_.bit_type);
    // FILE_OPEN names STRING before the type is declared; its parameters
    // take the type now that it exists.
    for (decl_node* formal : external_names_)
        formal->as<object_payload>()->object_type = cells_.string_type;

    // Has to follow STRING, because the attribute rows copy the STRING, BOOLEAN, BIT and TIME
    // cells as they are at this moment.
    build_attributes();

    subprogram(by::N, id_read, -30, nullptr,
               {{id_f, mode_in, nullptr}, {id_value, mode_out, nullptr}});
    // The null default is spelled out just to reach the last member: LENGTH is entered without the
    // duplicate check.
    subprogram(by::N, id_read, -31, nullptr,
               {{id_f, mode_in, nullptr},
                {id_value, mode_out, nullptr},
                {id_length, mode_out, natural_, nullptr, by::N}});
    subprogram(by::N, id_write, -32, nullptr,
               {{id_f, mode_in, nullptr}, {id_value, mode_in, nullptr}});
    subprogram(by::N, id_endfile, -33, cells_.boolean_type, {{id_f, mode_in, nullptr}});
    subprogram(by::N, 494, -45, universal_integer, {{id_f, mode_in, universal_real}});
    subprogram(by::N, 495, -46, universal_real, {{id_f, mode_in, universal_integer}});
    subprogram(by::N, id_ax_run_init, -47, universal_integer, {{id_f, mode_in, universal_integer}});
    subprogram(by::N, id_ax_sim, -48, universal_integer, {{id_f, mode_in, universal_integer}});
}

void StandardBuilder::build_attributes() {
    decl_node* error = host_.error_type();
    decl_node* integer = cells_.integer_subtype;
    decl_node* boolean = cells_.boolean_type;
    decl_node* string = cells_.string_type;
    decl_node* time = cells_.time_type;

    attribute(by::P, 490, error);  // type conversions and qualified expressions
    attribute(by::P, 331, error);  // direction of a range at run time
    // In VHDL the type of these results follows from the prefix, so no fixed type can be given and
    // the host's error type fills the field.
    for (int name : {id_base, id_left, id_right, id_high, id_low}) attribute(by::P, name, error);
    attribute(by::P, id_pos, integer);
    for (int name : {id_val, id_succ, id_pred, id_leftof, id_rightof})
        attribute(by::P, name, error);
    if (vhdl93_) {
        attribute(by::P, id_ascending, boolean);
        // IMAGE and VALUE are each entered twice, as a subprogram and then as an attribute of the
        // same name, so both rows use by::N.
        subprogram(by::N, id_image, -38, string,
                   {{id_l, mode_in, string}, {id_f, mode_in, nullptr}});
        attribute(by::N, id_image, string);
        subprogram(by::N, id_value, -39, nullptr,
                   {{id_l, mode_in, string}, {id_f, mode_in, string}});
        attribute(by::N, id_value, error);
        attribute(by::P, id_driving, error);
        attribute(by::P, id_driving_value, error);
        attribute(by::P, id_simple_name, string);
        attribute(by::P, id_instance_name, string);
        attribute(by::P, id_path_name, string);
    }
    attribute(by::P, id_reverse_range, error);
    attribute(by::P, id_range_attribute, error);
    attribute(by::P, id_length, integer);
    attribute(by::P, id_delayed, error);
    attribute(by::P, id_stable, boolean);
    attribute(by::P, id_quiet, boolean);
    attribute(by::P, id_transaction, cells_.bit_type);
    attribute(by::P, id_event, boolean);
    attribute(by::P, id_active, boolean);
    attribute(by::P, id_last_event, time);
    attribute(by::P, id_last_active, time);
    attribute(by::P, id_last_value, error);
    attribute(by::P, id_behavior, boolean);
    attribute(by::P, id_structure, boolean);
    // FOREIGN is an attribute that a VHDL design sets itself through an attribute specification.
    // It goes without the predefined_attribute flag but still gets the general predefined one.
    attribute(by::P, id_foreign, string, false);
}

// Runs after the scope of STANDARD has been popped, so types from there are fetched by name from
// its region.
void StandardBuilder::build_textio() {
    decl_list* standard_region = cells_.standard_package->as<package_payload>()->region;
    auto standard_type = [&](int name) { return host_.find_decl(standard_region, name); };

    decl_node* line = enter(by::P, id_line, kind_access_type);
    line->as<access_type_payload>()->designated = cells_.string_type;
    decl_node* text = enter(by::P, id_text, kind_file_type);
    text->as<file_type_payload>()->file_of = line->as<access_type_payload>()->designated;

    // Copies the whole value record of a constant and then replaces the type; in the other order
    // the copy would bring INTEGER back. INPUT thus holds 0 and OUTPUT 1, both of type TEXT.
    auto file_constant = [&](int name, int mode, const expr_node* like) {
        decl_node* node = enter(by::P, name, kind_constant);
        node->flags |= object_flag::interface_object | static_cast<std::uint32_t>(mode);
        value_record* v = node->as<value_record>();
        *v = *like->operand->as<value_record>();
        v->type = text;
    };
    file_constant(id_input, mode_in, cells_.zero_expr);
    file_constant(id_output, mode_out, cells_.one_expr);

    decl_node* side_type = enumeration(id_side, {{id_right, 0, by::N}, {id_left, 1, by::N}}, true);
    // The list is descending, LEFT then RIGHT, so one step from the head gives RIGHT, the default
    // of JUSTIFIED.
    decl_node* right = side_type->as<enum_type_payload>()->literals->next->node;

    decl_node* natural = standard_type(id_natural);
    // WIDTH gets its own range record, so later changes to its bounds do not reach NATURAL. The
    // direction expression is still shared.
    range_record* width_range = alloc_record<range_record>();
    *width_range = *natural->as<subtype_payload>()->constraint;
    subtype(by::P, id_width, natural, width_range);

    decl_node* line_type = host_.lookup_ident(id_line);
    decl_node* side = host_.lookup_ident(id_side);
    decl_node* width = host_.lookup_ident(id_width);

    subprogram(by::N, id_readline, -2, nullptr,
               {{id_f, mode_in, nullptr}, {id_l, mode_out, line_type}});

    // The length and order of this table fix the profile numbers: READ takes -3 to -10, READ with
    // GOOD -11 to -18, WRITELINE -19, WRITE -20 to -27 and ENDLINE -28. STANDARD uses -30 and
    // below, so one more type would push ENDLINE to -31, which a READ there already has.
    const int value_types[] = {id_bit,     id_bit_vector, id_boolean, id_character,
                               id_integer, id_real,       id_string,  id_time};
    int profile = -3;
    for (int type : value_types)
        subprogram(by::N, id_read, profile--, nullptr,
                   {{id_l, mode_inout, line_type}, {id_value, mode_out, standard_type(type)}});
    for (int type : value_types)
        subprogram(by::N, id_read, profile--, nullptr,
                   {{id_l, mode_inout, line_type},
                    {id_value, mode_out, standard_type(type)},
                    {id_good, mode_out, standard_type(id_boolean)}});

    subprogram(by::N, id_writeline, profile--, nullptr,
               {{id_f, mode_in, nullptr}, {id_l, mode_inout, line_type}});

    // JUSTIFIED, FIELD and the extra formal carry defaults, so a call may leave them out. REAL
    // adds DIGITS with default 0, TIME adds UNIT with default 1 ns; the other types stop at four
    // formals.
    for (int type : value_types) {
        std::vector<parameter> formals = {{id_l, mode_inout, line_type},
                                          {id_value, mode_in, standard_type(type)},
                                          {id_justified, mode_in, side, new_leaf(right)},
                                          {id_field, mode_in, width, cells_.zero_expr}};
        if (type == id_real)
            formals.push_back({id_digits, mode_in, standard_type(id_natural), cells_.zero_expr});
        else if (type == id_time)
            formals.push_back({id_unit, mode_in, standard_type(id_time), one_ns_expr_});
        subprogram(by::N, id_write, profile--, nullptr, formals);
    }

    subprogram(by::N, id_endline, profile--, cells_.boolean_type, {{id_l, mode_in, line_type}});
}

}  // namespace

// The builder is a temporary; its results live on in the context's cells and in the declared
// nodes.
void init_standard() { StandardBuilder().build(); }

}  // namespace tarn
