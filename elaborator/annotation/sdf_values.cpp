/*
 * Turns a generic name and its SDF values into doubles stored in the constant behind that
 * generic's actual. The two annotate entry points pass different writers to annotate_generic,
 * which gets a writable constant from lookup_generic, asks element_positions for the elements when
 * a port has an index, and runs the writer on them. The writers end in apply_sdf_value, which
 * selects min, typ or max and scales it by the settings from sdf_setup. A missing or non-VITAL
 * generic only gives a warning, while a shape that does not fit is reported as a type mismatch.
 */
#include "elaborator/annotation/sdf_values.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/static_eval.h"
#include "elaborator/names/scopes.h"
#include "elaborator/names/type_relations.h"

namespace tarn::elab {

namespace {

// The most values one element can hold, as in VitalDelayType01ZX. A delay entry with more values
// is refused.
constexpr int value_slots = 12;

struct vital_type_row {
    const char* name;
    vital_type_info info;
};

// A row gives the scalar flag, the number of transitions and the number of doubles per element.
// Types with a single delay have 0 transitions, which annotate_generic raises to 1 when it writes.
constexpr std::array<vital_type_row, 9> vital_types{{
    {"time", {true, 0, 1}},
    {"VitalDelayType", {true, 0, 1}},
    {"VitalDelayType01", {true, 2, 2}},
    {"VitalDelayType01Z", {true, 6, 6}},
    {"VitalDelayType01ZX", {true, 12, 12}},
    {"VitalDelayArrayType", {false, 0, 1}},
    {"VitalDelayArrayType01", {false, 2, 2}},
    {"VitalDelayArrayType01Z", {false, 6, 6}},
    {"VitalDelayArrayType01ZX", {false, 12, 12}},
}};

std::optional<vital_type_info> vital_type_named(int name) {
    for (const vital_type_row& row : vital_types)
        if (get_name_id(row.name) == name) return row.info;
    return std::nullopt;
}

// The left and right bounds of a type's first index range, when static.
struct index_bounds {
    long left;
    long right;
    // Both directions work: 7 downto 0 and 0 to 7 each give 7 + 1 = 8.
    long length() const { return std::labs(left - right) + 1; }
};

// The bounds of an integer range lie in the record itself. Other bounds are expressions and count
// only when they are locally static.
std::optional<long> static_bound(std::int32_t value, expr_node* expr, bool integer) {
    if (integer) return value;
    if (expr && locally_static(expr)) return static_cast<long>(static_value(expr));
    return std::nullopt;
}

std::optional<index_bounds> range_bounds(const range_record* r) {
    if (!r) return std::nullopt;
    bool integer = r->kind == range_integer;
    if (!integer && r->kind != range_expr) return std::nullopt;
    auto left = static_bound(r->left_int, r->left_expr, integer);
    auto right = static_bound(r->right_int, r->right_expr, integer);
    // One unknown bound makes the whole range unknown.
    if (!left || !right) return std::nullopt;
    return index_bounds{*left, *right};
}

// A subtype with its own constraint settles the result, and one without passes the question to its
// base. For a constrained array only the first index is looked at. The limit of 64 steps ends the
// walk even if the chain of bases should run in a circle.
std::optional<index_bounds> first_index_bounds(decl_node* type) {
    for (int depth = 0; type && type->payload && depth < 64; ++depth) {
        if (type->kind == kind_subtype) {
            auto* s = type->as<subtype_payload>();
            if (s->constraint) return range_bounds(s->constraint);
            type = s->base;
            continue;
        }
        if (type->kind != kind_constrained_array) return std::nullopt;
        item_cell* index = type->as<array_type_payload>()->indexes;
        decl_node* subtype = index ? index->node : nullptr;
        if (!subtype || subtype->kind != kind_subtype || !subtype->payload) return std::nullopt;
        return range_bounds(subtype->as<subtype_payload>()->constraint);
    }
    return std::nullopt;
}

// The generics and actuals of a block, or of an instance through the unit
// it instantiates.
struct generic_lists {
    item_cell* formals = nullptr;
    item_cell* actuals = nullptr;
};

enum class interface_kind { generics, ports };

// An entity's or component's generics or ports.
item_cell* unit_interface(decl_node* unit, interface_kind which) {
    if (!unit || !unit->payload) return nullptr;
    bool generics = which == interface_kind::generics;
    if (unit->kind == kind_entity) {
        auto* e = unit->as<entity_payload>();
        return generics ? e->generics : e->ports;
    }
    if (unit->kind == kind_component) {
        auto* c = unit->as<component_payload>();
        return generics ? c->generics : c->ports;
    }
    return nullptr;
}

// The two lists run in parallel, the n-th actual belonging to the n-th formal. For an instance the
// formals come from its unit and the actuals from its own maps. A null target, or one of another
// kind, gives empty lists.
generic_lists interface_of(decl_node* target, interface_kind which) {
    if (!target || !target->payload) return {};
    bool generics = which == interface_kind::generics;
    if (target->kind == kind_block) {
        auto* b = target->as<block_payload>();
        return generics ? generic_lists{b->generics, b->generic_map}
                        : generic_lists{b->ports, b->port_map};
    }
    if (target->kind == kind_instance) {
        auto* i = target->as<instance_payload>();
        return {unit_interface(i->component, which), generics ? i->generic_map : i->port_map};
    }
    return {};
}

// The port of the target named by the last element of an SDF port, with
// its type: the type recorded with its actual, else its declared type.
decl_node* port_type(decl_node* target, const sdf_port_instance& port) {
    const sdf_ident* last = port.name.last();
    if (!last) return nullptr;
    generic_lists ports = interface_of(target, interface_kind::ports);
    item_cell* actual = ports.actuals;
    for (item_cell* formal = ports.formals; formal; formal = formal->next) {
        decl_node* association = actual ? actual->node : nullptr;
        if (formal->node && formal->node->name == last->name) {
            // The type recorded with the actual is preferred because it can have bounds where the
            // declared type is unconstrained. If the actuals run out before the formals, the
            // declared type is used.
            if (association && association->kind == kind_association && association->payload)
                if (decl_node* type = association->as<association_payload>()->actual_type)
                    return type;
            return ident_type(formal->node);
        }
        if (actual) actual = actual->next;
    }
    return nullptr;
}

bool has_index(const sdf_port_instance* port) {
    return port && port->index && port->index->kind != sdf_index_kind::none;
}

// A range 7:4 covers 3 + 1 = 4 positions. A single index, or none, covers one.
long port_width(const sdf_port_instance* port) {
    if (!has_index(port) || port->index->kind != sdf_index_kind::range) return 1;
    long l = std::lround(sdf_number_value(port->index->left));
    long r = std::lround(sdf_number_value(port->index->right));
    return std::labs(l - r) + 1;
}

// Gives the k-th index in the order written: 7:4 yields 7, 6, 5, 4 and 0:3 yields 0, 1, 2, 3. A
// single index ignores k.
long port_index(long k, const sdf_port_instance* port) {
    if (!has_index(port)) return k;
    long l = std::lround(sdf_number_value(port->index->left));
    if (port->index->kind == sdf_index_kind::single) return l;
    long r = std::lround(sdf_number_value(port->index->right));
    return l >= r ? l - k : l + k;
}

// Counts above this are no port of a real cell; they are refused instead of
// looped over.
constexpr long max_port_width = 1 << 20;

std::string name_text(int name) { return get_name(name); }

// The value of a static actual or default, for the values an SDF entry does
// not supply; none when it cannot be computed.
value_record* static_seed(expr_node* expr) {
    if (!expr) return nullptr;
    expr_node* folded = fold_expr(expr);
    // Folding must leave a plain operand, marked by op 0, and the operand must be a constant with
    // a value record.
    if (!folded || folded->op != 0 || !folded->operand) return nullptr;
    decl_node* operand = folded->operand;
    if ((operand->kind != kind_constant && operand->kind != kind_generic_constant) ||
        !operand->payload)
        return nullptr;
    return operand->as<value_record>();
}

// Copies what fits of a seed into a new value.
bool seed_value(value_record* value, const value_record* seed, int count) {
    if (!seed) return false;
    // This path is for scalar delays. A VitalDelayArrayType of one element also has count 1, but
    // its kind is value_time_array, so it goes on to the array copy below.
    if (count == 1 && value->kind == value_time) {
        if (seed->kind == value_time || seed->kind == value_real) {
            value->real = seed->real;
            return true;
        }
        if (seed->kind == value_integer) {
            value->real = seed->integer;
            return true;
        }
        return false;
    }
    // In array values the integer field holds the number of elements. A seed is copied only when
    // the lengths agree, so one for VitalDelayType01Z must have 6.
    if (seed->integer != count) return false;
    if ((seed->kind == value_time_array || seed->kind == value_real_array) && seed->reals) {
        for (int i = 0; i < count; ++i) value->reals[i] = seed->reals[i];
        return true;
    }
    if (seed->kind == value_integer_array && seed->integers) {
        for (int i = 0; i < count; ++i) value->reals[i] = seed->integers[i];
        return true;
    }
    return false;
}

// The default lies in the object payload of a variable but in the value record of a constant.
expr_node* generic_default(decl_node* generic) {
    if (!generic || !generic->payload) return nullptr;
    if (generic->kind == kind_variable) return generic->as<object_payload>()->initial;
    if (generic->kind == kind_generic_constant || generic->kind == kind_constant)
        return generic->as<value_record>()->expr;
    return nullptr;
}

}  // namespace

// The numeral is cut out by hand because strtod alone would also accept forms such as inf or
// hexadecimal. Here 1.5e3 gives 1500, 0x10 gives 0, and 1e gives 1, since an E without digits
// after it is left out.
double sdf_number_value(const sdf_number& number) {
    const std::string& text = number.text;
    // Digits, one decimal point, digits, and an exponent when digits follow E.
    std::size_t end = 0;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    }
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) {
            while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e]))) ++e;
            end = e;
        }
    }
    std::string numeral = text.substr(0, end);
    bool digits = numeral.find_first_of("0123456789") != std::string::npos;
    double value = digits ? std::strtod(numeral.c_str(), nullptr) : 0.0;
    return number.negative ? -value : value;
}

SdfSettings sdf_setup(int selection_code, const sdf_timescale* timescale) {
    SdfSettings s;
    // The result is an index into the parts array of apply_sdf_value: code 1 selects min, 3
    // selects max, and any other code selects typ.
    s.selection = selection_code == 1 ? 0 : selection_code == 3 ? 2 : 1;
    if (timescale) {
        s.scale = sdf_number_value(timescale->number);
        if (timescale->unit) {
            // The factors convert delays to femtoseconds. With a timescale of 100 ps the scale is
            // 100 * 1e3 = 1e5, and a delay of 2.5 is stored as 250000. Without a unit the number
            // alone is the scale.
            switch (*timescale->unit) {
            case sdf_time_unit::ns: s.scale *= 1e6; break;
            case sdf_time_unit::ps: s.scale *= 1e3; break;
            case sdf_time_unit::us: s.scale *= 1e9; break;
            }
        }
    }
    return s;
}

std::optional<vital_type_info> vital_type_of(decl_node* type) {
    // An anonymous constrained array or subtype is judged by what it constrains.
    for (int depth = 0; type && depth < 64; ++depth) {
        if (auto info = vital_type_named(type->name)) return info;
        // Only anonymous types are looked through. A type with a name that is not in the table
        // ends the search, whatever it is based on.
        if (type->name != id_anonymous || !type->payload) return std::nullopt;
        if (type->kind == kind_constrained_array)
            type = type->as<array_type_payload>()->base_array;
        else if (type->kind == kind_subtype)
            type = type->as<subtype_payload>()->base;
        else
            return std::nullopt;
    }
    return std::nullopt;
}

// Gives each transition a pointer to its value, or null where the entry supplies none. The
// pointers lead into values, which must outlive the result.
std::vector<const sdf_rvalue*> spread_sdf_values(const std::vector<sdf_rvalue>& values) {
    std::vector<const sdf_rvalue*> slots(value_slots, nullptr);
    std::size_t m = values.size();
    auto v = [&](int number) { return &values[number - 1]; };
    if (m == 1) {
        for (int i = 0; i < 6; ++i) slots[i] = v(1);
    } else if (m == 2) {
        // The slots follow the VITAL order 01, 10, 0Z, Z1, 1Z, Z0. Of two values, the first serves
        // 01, 0Z and Z1 and the second serves 10, 1Z and Z0.
        const int order[6] = {1, 2, 1, 1, 2, 2};
        for (int i = 0; i < 6; ++i) slots[i] = v(order[i]);
    } else if (m == 3) {
        // The third value serves the two transitions to Z, while Z1 shares the value of 01 and Z0
        // that of 10.
        const int order[6] = {1, 2, 3, 1, 3, 2};
        for (int i = 0; i < 6; ++i) slots[i] = v(order[i]);
    } else {
        // From four values on, each goes to the slot of its own position. Four values leave slots
        // 4 to 11 null, and an empty list leaves all of them null, so nothing is overwritten
        // there.
        for (std::size_t i = 0; i < m && i < value_slots; ++i) slots[i] = &values[i];
    }
    return slots;
}

// The place keeps its number when the value is empty or the triple lacks the selected part; no
// other part is used instead. With scale 1e3, value 2 and a place holding 5000, replace gives 2000
// and add gives 7000.
void SdfValues::apply_sdf_value(sdf_mode mode, double& place, const sdf_rvalue* value) const {
    if (!value || value->kind == sdf_rvalue_kind::empty) return;
    const sdf_number* number = &value->single;
    if (value->kind == sdf_rvalue_kind::triple) {
        const std::optional<sdf_number>* parts[3] = {&value->triple.min, &value->triple.typ,
                                                     &value->triple.max};
        const std::optional<sdf_number>& part = *parts[settings_.selection];
        if (!part) return;
        number = &*part;
    }
    double v = sdf_number_value(*number) * settings_.scale;
    place = mode == sdf_mode::add ? place + v : v;
}

// Returns false so that a caller can report and leave in one statement.
bool SdfValues::type_mismatch(int name) {
    print_error(std::string("C0191 : ") + name_text(name) + " type does not match SDF file");
    return false;
}

// The first entry for a generic swaps its actual for a new anonymous constant filled from the old
// value. Later entries find that constant and write into it, so an INCREMENT builds on earlier
// results. The map is not changed until name, type and shape have been accepted.
std::optional<SdfValues::generic_value> SdfValues::lookup_generic(int name, decl_node* target) {
    generic_lists lists = interface_of(target, interface_kind::generics);
    item_cell* actual = lists.actuals;
    item_cell* formal = lists.formals;
    for (; formal && actual; formal = formal->next, actual = actual->next)
        if (formal->node && formal->node->name == name) break;
    // The break leaves both pointers at the same position. If either list ends first, the generic
    // counts as not found.
    if (!formal || !actual) {
        print_warning("C0009 : SDF generic " + name_text(name) + " not found");
        return std::nullopt;
    }
    decl_node* generic = formal->node;
    decl_node* type = ident_type(generic);
    std::optional<vital_type_info> info = vital_type_of(type);
    if (!info) {
        print_warning("C0010 : SDF generic " + name_text(name) + " has non-VITAL type");
        return std::nullopt;
    }
    int count = info->per_element;
    if (!info->scalar) {
        std::optional<index_bounds> bounds = first_index_bounds(type);
        if (!bounds) {
            type_mismatch(name);
            return std::nullopt;
        }
        // For VitalDelayArrayType01 with index 7 downto 0 this gives 2 * 8 = 16. The cap keeps the
        // product within an int: at most 12 * 1048576 = 12582912.
        count *= static_cast<int>(std::min(bounds->length(), max_port_width));
    }
    decl_node* association = actual->node;
    if (!association || association->kind != kind_association || !association->payload)
        fatal("C0034 : Internal error in lookup_generic");
    auto* a = association->as<association_payload>();
    // Only a single delay goes into the real field. VitalDelayType01 is scalar too, but its two
    // values need the array.
    bool scalar_one = info->scalar && count == 1;
    // An anonymous constant of the right shape made by an earlier entry is
    // written again; a named constant keeps its value for its other readers.
    if (a->actual_kind == 0 && a->actual_name && a->actual_name->kind == kind_constant &&
        a->actual_name->name == id_anonymous && a->actual_name->payload) {
        auto* v = a->actual_name->as<value_record>();
        if ((scalar_one && v->kind == value_time) ||
            (!scalar_one && v->kind == value_time_array && v->integer == count && v->reals))
            return generic_value{type, *info, v, count};
    }
    // The code below handles kind 0, a named actual, kind 2, an expression, and kind 3, the
    // generic's default.
    if (a->actual_kind > 3 || a->actual_kind == 1)
        fatal("C0034 : Internal error in lookup_generic");
    decl_node* constant = new_anon_node(kind_constant);
    auto* v = constant->as<value_record>();
    v->type = type;
    if (scalar_one) {
        v->kind = value_time;
    } else {
        v->kind = value_time_array;
        v->integer = count;
        v->reals = static_cast<double*>(mem_alloc(sizeof(double) * static_cast<std::size_t>(count)));
    }
    // What the entry does not supply keeps the old actual's value.
    expr_node* old = a->actual_kind == 2   ? a->actual_expr
                     : a->actual_kind == 3 ? generic_default(generic)
                     : nullptr;
    // A constant named as the actual is itself the seed, while an expression or default must first
    // be folded by static_seed.
    value_record* seed = a->actual_kind == 0 && a->actual_name && a->actual_name->payload &&
                                 a->actual_name->kind == kind_constant
                             ? a->actual_name->as<value_record>()
                             : static_seed(old);
    bool had_value = a->actual_kind == 0 || old;
    // seed_value stands first in the condition because the copy must be tried in every case. The
    // warning is only for a generic that had a value which could not be copied.
    if (!seed_value(v, seed, count) && had_value)
        print_warning("SDF generic " + name_text(name) +
                      " : the value of its actual is not static; values the SDF file does not "
                      "give are 0");
    // These fields are what the reuse test above looks for at the next entry. The old constant
    // itself is not altered, so its other readers see no change.
    a->actual_kind = 0;
    a->actual_name = constant;
    a->actual_expr = nullptr;
    a->actual_type = type;
    return generic_value{type, *info, v, count};
}

std::optional<std::vector<int>> SdfValues::element_positions(decl_node* target,
                                                             const sdf_port_instance* first,
                                                             const sdf_port_instance* second,
                                                             const generic_value& generic) const {
    // The caller has checked that at least one port has an index, so p is not null. If only the
    // second port has one, it becomes p and q stays null.
    const sdf_port_instance* p = has_index(first) ? first : second;
    const sdf_port_instance* q = p == first && has_index(second) ? second : nullptr;
    long count = port_width(p) * port_width(q);
    if (count > max_port_width) return std::nullopt;
    std::optional<index_bounds> g = first_index_bounds(generic.type);
    std::optional<index_bounds> pb = first_index_bounds(port_type(target, *p));
    if (!g || !pb) return std::nullopt;
    index_bounds qb{0, 0};
    if (q) {
        std::optional<index_bounds> bounds = first_index_bounds(port_type(target, *q));
        if (!bounds) return std::nullopt;
        qb = *bounds;
    }
    std::vector<int> positions;
    for (long k = 0; k < count; ++k) {
        // The offset is counted from the right bound of the port. For p with bounds 1 downto 0 and
        // index 1, and q with bounds 3 downto 0 and index 2, lin becomes 2 + 1 * 4 = 6.
        long lin = std::labs(port_index(k, p) - pb->right);
        if (q)
            lin = std::labs(port_index(k, q) - qb.right) +
                  lin * (std::labs(qb.left - qb.right) + 1);
        long span = std::labs(g->left - g->right);
        // Offsets count from the right but elements are stored from the left. In a generic with
        // index 0 to 7, span is 7 and lin 6 gives position 1. An offset beyond the span turns
        // negative here and is refused.
        long position = span == 0 ? 0 : span - lin;
        if (position < 0 || position > span) return std::nullopt;
        positions.push_back(static_cast<int>(position));
    }
    return positions;
}

// The result is true also for a generic that was skipped with a warning; false means that a
// mismatch was reported.
bool SdfValues::annotate_generic(int name, decl_node* target, const sdf_port_instance* first,
                                 const sdf_port_instance* second, const element_writer& write) {
    std::optional<generic_value> g = lookup_generic(name, target);
    if (!g) return true;
    bool indexed = has_index(first) || has_index(second);
    if (!indexed) {
        // Index and type must agree: without an index the generic has to be scalar, and with one
        // it has to be an array.
        if (!g->info.scalar) return type_mismatch(name);
        if (g->value->kind == value_time)
            write(&g->value->real, 1);
        else
            write(g->value->reals, std::min(std::max(g->info.transitions, 1), g->count));
        return true;
    }
    if (g->info.scalar) return type_mismatch(name);
    std::optional<std::vector<int>> positions = element_positions(target, first, second, *g);
    if (!positions) return type_mismatch(name);
    int n = std::max(g->info.transitions, 1);
    for (int position : *positions) {
        // An element takes n doubles in a row, so with n 2, position 3 covers reals[6] and
        // reals[7]. The test can fail where lookup_generic capped the length; elements written
        // before that keep their new values.
        if ((position + 1) * n > g->count) return type_mismatch(name);
        write(g->value->reals + position * n, n);
    }
    return true;
}

bool SdfValues::annotate_delay_generic(int name, decl_node* target, sdf_mode mode,
                                       const sdf_port_instance* first,
                                       const sdf_port_instance* second,
                                       const std::vector<sdf_rvalue>& values) {
    // spread_sdf_values drops whatever follows the twelfth value, so a longer list is refused
    // before it gets there.
    if (values.size() > value_slots) return type_mismatch(name);
    std::vector<const sdf_rvalue*> slots = spread_sdf_values(values);
    return annotate_generic(name, target, first, second, [&](double* element, int n) {
        // VitalDelayType01 has n 2 and reads only the slots for 01 and 10. No table row has more
        // than 12 transitions, so n stays within the slots.
        for (int i = 0; i < n; ++i) apply_sdf_value(mode, element[i], slots[i]);
    });
}

// Timing-check values replace the first value of the element.
bool SdfValues::annotate_tchk_generic(int name, decl_node* target, const sdf_port_instance* first,
                                      const sdf_port_instance* second, const sdf_rvalue& value) {
    // The element width is ignored, since a check supplies one number. An empty value leaves the
    // element as it was.
    return annotate_generic(name, target, first, second, [&](double* element, int) {
        apply_sdf_value(sdf_mode::replace, element[0], &value);
    });
}

}  // namespace tarn::elab
