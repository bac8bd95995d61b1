// Predefined attributes at elaboration time: bounds, length and direction of
// types and array objects, the position functions of discrete types, the
// analyzer's conversions, and the dispatch of 'IMAGE and 'VALUE.
#include <string>

#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"
#include "elaborator/elab_context.h"
#include "elaborator/evaluator/evaluator.h"
#include "elaborator/names/scopes.h"
#include "elaborator/names/type_relations.h"

namespace tarn::elab {

namespace {

bool is_error_type(const decl_node* t) { return t == elab().scopes.placeholders.error_type; }

// Enumeration values are handled as positions from 0, so this count gives both the length and,
// less one, the last position.
std::int32_t literal_count(decl_node* enumeration) {
    std::int32_t n = 0;
    for (item_cell* c = enumeration->as<enum_type_payload>()->literals; c; c = c->next) ++n;
    return n;
}

// The range of a subtype or physical type, evaluated.
range_record* own_range(decl_node* t) {
    // A subtype must have a constraint here; type_attribute sends one without to its base before
    // calling.
    range_record* r = t->kind == kind_physical_type ? t->as<physical_type_payload>()->physical_range
                                                    : t->as<subtype_payload>()->constraint;
    return eval_range(r);
}

// Builds the value of one end of an evaluated range. An integer bound fills both number fields, so
// a reader of either gets it; another bound fills only the real field.
value_record* bound_value(range_record* r, bool left) {
    value_record* v = make_value(r->kind == range_integer ? value_integer : value_real, r->range_type);
    if (r->kind == range_integer) {
        v->integer = left ? r->left_int : r->right_int;
        v->real = v->integer;
    } else {
        v->real = left ? r->left_value : r->right_value;
    }
    // A physical range keeps the kind of its type's values (TIME in fs).
    if (r->kind != range_integer && type_class(r->range_type) == value_time) v->kind = value_time;
    return v;
}

enum class Which { left, right, low, high, length, direction };

// The default branch takes the direction, so no path runs off the end of a function declared not
// to return.
[[noreturn]] void internal(Which which) {
    switch (which) {
    case Which::left: fatal("C0034 : Internal error: eval_left");
    case Which::right: fatal("C0034 : Internal error: eval_right");
    case Which::low: fatal("C0034 : Internal error: eval_low");
    case Which::high: fatal("C0034 : Internal error: eval_high");
    case Which::length: fatal("C0034 : Internal error: eval_length");
    default: fatal("C0034 : Internal error: eval_direction");
    }
}

// Universal types have no range record, so their bounds are fixed here. Left equals low and right
// equals high because the direction is always 1, ascending; a length has no value and is fatal.
value_record* universal_bound(decl_node* t, Which which) {
    const bool lower = which == Which::left || which == Which::low;
    if (which == Which::length) internal(which);
    if (which == Which::direction) return integer_value(1, standard().integer_subtype);
    // The lowest integer is written as a subtraction because 2147483648 does not fit an int.
    if (t->name == id_universal_integer)
        return integer_value(lower ? -2147483647 - 1 : 2147483647, standard().integer_subtype);
    if (t->name == id_universal_real) {
        value_record* v = make_value(value_real, standard().real_subtype);
        v->real = lower ? -3.4e38 : 3.4e38;
        return v;
    }
    // The error placeholder gives 0 for a bound, so an earlier error does not end the run here.
    if (is_error_type(t)) return integer_value(0, standard().integer_subtype);
    fatal(lower ? "C0034 :Internal error: eval_left" : "C0034 :Internal error: eval_right");
}

// Answers all six attributes for a scalar type. Array types must already be replaced by an index
// subtype, as attribute_prefix_type does; any kind not handled below is fatal.
value_record* type_attribute(decl_node* t, Which which) {
    if (!t) internal(which);
    switch (t->kind) {
    case kind_universal_type: return universal_bound(t, which);
    case kind_enum_type: {
        // Four literals give left and low 0, right and high 3, length 4 and direction 1.
        const std::int32_t n = literal_count(t);
        switch (which) {
        case Which::left:
        case Which::low: return integer_value(0, standard().integer_subtype);
        case Which::right:
        case Which::high: return integer_value(n - 1, standard().integer_subtype);
        case Which::length: return integer_value(n, standard().integer_subtype);
        default: return integer_value(1, standard().integer_subtype);
        }
    }
    case kind_subtype:
        // Without a constraint the subtype has its base's bounds, so the question is passed on;
        // the base may be an enumeration or another subtype. With one, it shares the range code
        // below.
        if (!t->as<subtype_payload>()->constraint) return type_attribute(t->as<subtype_payload>()->base, which);
        [[fallthrough]];
    case kind_physical_type: {
        range_record* r = own_range(t);
        // Low is the left end of an ascending range and the right end of a descending one. For 7
        // downto 0, left is 7 and right 0, so low takes the right end, 0, and high the left end,
        // 7.
        const int ascending = range_direction(r);
        switch (which) {
        case Which::left: return bound_value(r, true);
        case Which::right: return bound_value(r, false);
        case Which::low: return bound_value(r, ascending != 0);
        case Which::high: return bound_value(r, ascending == 0);
        case Which::length: return integer_value(range_length(r), standard().integer_subtype);
        default:
            return integer_value(t->kind == kind_physical_type ? 1 : ascending, standard().integer_subtype);
        }
    }
    default: internal(which);
    }
}

// Tells a type prefix from an object prefix, whose type has still to be looked up. Null counts as
// no type.
bool prefix_is_type(const decl_node* n) {
    return n && (n->kind == kind_universal_type || n->kind == kind_enum_type ||
                 n->kind == kind_subtype || n->kind == kind_physical_type ||
                 n->kind == kind_record_type || n->kind == kind_access_type ||
                 n->kind == kind_file_type || n->kind == kind_constrained_array ||
                 n->kind == kind_incomplete_type || n->kind == kind_unconstrained_array);
}

// Strips subtypes that add no range, so that the kind underneath shows. It stops at a constrained
// subtype, at any other kind, and at a missing or self-referring base, which would otherwise loop
// forever.
decl_node* through_rangeless(decl_node* t) {
    while (t && t->kind == kind_subtype && t->payload && !t->as<subtype_payload>()->constraint &&
           t->as<subtype_payload>()->base && t->as<subtype_payload>()->base != t)
        t = t->as<subtype_payload>()->base;
    return t;
}

// The dimension `dimension` (1 without one) of an array type, or the type.
decl_node* select_dimension(decl_node* type, expr_node* dimension) {
    // Stripping comes first: a plain subtype of an array type would otherwise fail the array test
    // and be returned as if it were scalar.
    type = through_rangeless(type);
    if (!type || !is_array_kind(type->kind)) return type;
    std::int32_t n = 1;
    if (dimension) {
        value_record* d = eval_expr2const(dimension);
        n = d->kind == value_integer ? d->integer : real_to_integer(d->real);
    }
    // For an array indexed 0 to 3 and 7 downto 0, dimension 2 selects the second index subtype,
    // whose left bound is then 7.
    return nth_index_subtype(type, n);
}

value_record* parameter_value(decl_node* name) {
    // Callers use the result without a null test and rely on the check below.
    value_record* v = eval_expr2const(name->as<attribute_name_payload>()->parameter);
    if (!v) not_constant();
    return v;
}

value_record* stepped(decl_node* name, double delta) {
    // The step is made on a copy, leaving the parameter's own value alone. Both number fields
    // move, so the result holds whichever of them the kind uses.
    value_record* v = copy_value(parameter_value(name));
    v->integer = wrap_add(v->integer, static_cast<std::int32_t>(delta));
    v->real += delta;
    return v;
}

// The parameter converted to the prefix type's value kind.
value_record* converted(decl_node* prefix, const value_record* p) {
    // Integer kinds keep their number in the integer field, time and real kinds in the real field,
    // so crossing over moves it: integer 3 converted to a real type gets 3.0 in the real field.
    // Between time and real only the kind changes, and integer to integer changes only the type.
    const int kind = type_class(prefix);
    value_record* v = copy_value(p);
    v->type = prefix;
    const bool real_in = p->kind == value_time || p->kind == value_real;
    const bool real_out = kind == value_time || kind == value_real;
    if (real_in && kind == value_integer) {
        v->kind = value_integer;
        v->integer = real_to_integer(p->real);
    } else if (p->kind == value_integer && real_out) {
        v->kind = kind;
        v->real = p->integer;
    } else if (real_in && real_out) {
        v->kind = kind;
    }
    return v;
}

}  // namespace

// These six take a type already reduced to a scalar or index subtype; passing an array type itself
// ends in the fatal error of type_attribute.
value_record* eval_left(decl_node* type) { return type_attribute(type, Which::left); }
value_record* eval_right(decl_node* type) { return type_attribute(type, Which::right); }
value_record* eval_high(decl_node* type) { return type_attribute(type, Which::high); }
value_record* eval_low(decl_node* type) { return type_attribute(type, Which::low); }
value_record* eval_length(decl_node* type) { return type_attribute(type, Which::length); }
value_record* eval_direction(decl_node* type) { return type_attribute(type, Which::direction); }

// Goes from an object to its type, then to the chosen index subtype if that is an array. The last
// stripping is needed because the index subtype may itself add no range.
decl_node* attribute_prefix_type(decl_node* prefix, expr_node* dimension) {
    decl_node* t = prefix;
    if (t && !prefix_is_type(t)) t = ident_type(t);
    return through_rangeless(select_dimension(t, dimension));
}

value_record* eval_attribute(decl_node* name) {
    auto* p = name->as<attribute_name_payload>();
    const int id = p->attribute->name;
    decl_node* prefix = p->prefix;
    if (!prefix) not_constant();
    // An object of an unconstrained array type has no bounds in its type, so the attribute is not
    // constant. An access object is judged by the type it designates. The direction attribute
    // skips this test.
    if (!prefix_is_type(prefix) && id != id_direction_attribute) {
        decl_node* t = through_rangeless(ident_type(prefix));
        if (t && t->kind == kind_access_type) t = through_rangeless(t->as<access_type_payload>()->designated);
        if (!t || t->kind == kind_unconstrained_array) not_constant();
    }
    // For these attributes the parameter is the dimension number, not a value to convert or step.
    decl_node* t = attribute_prefix_type(prefix, p->parameter);
    switch (id) {
    case id_left: return eval_left(t);
    case id_right: return eval_right(t);
    case id_high: return eval_high(t);
    case id_low: return eval_low(t);
    case id_length: return eval_length(t);
    case id_ascending:
    case id_direction_attribute: return eval_direction(t);
    default: fatal("C0034 : Internal error: eval_attribute");
    }
}

value_record* eval_attribute_name(decl_node* name) {
    auto* p = name->as<attribute_name_payload>();
    decl_node* attribute = p->attribute;
    if (!attribute) fatal("C0034: internal error: eval_ident");
    // A user attribute's value is its specification's, read by the simulator.
    if (!(attribute->flags & attribute_flag::predefined_attribute)) not_constant();
    decl_node* prefix = p->prefix;
    switch (attribute->name) {
    case id_left:
    case id_right:
    case id_high:
    case id_low:
    case id_length:
    case id_ascending:
    case id_direction_attribute: return eval_attribute(name);
    // The position is the value's number itself, retyped as integer; a value held as a real is
    // converted first.
    case id_pos: {
        value_record* v = parameter_value(name);
        std::int32_t position = v->kind == value_integer ? v->integer : real_to_integer(v->real);
        return integer_value(position, standard().integer_subtype);
    }
    // The reverse of 'POS: the number stays and takes the prefix's type and kind. For a kind other
    // than integer it is also copied to the real field, so 5 becomes 5.0 there.
    case id_val: {
        value_record* v = copy_value(parameter_value(name));
        v->kind = type_class(prefix);
        v->type = prefix;
        if (v->kind != value_integer) v->real = v->integer;
        return v;
    }
    case id_succ: return stepped(name, 1);
    case id_pred: return stepped(name, -1);
    case id_leftof:
    case id_rightof: {
        // The direction d is 1 or 0, which turns into a step. Ascending, leftof gives -1 and
        // rightof 1; descending, the signs swap, so in 7 downto 0 the value left of 3 is 4.
        const int d = eval_direction(attribute_prefix_type(prefix, nullptr))->integer;
        return stepped(name, attribute->name == id_leftof ? 1 - 2 * d : 2 * d - 1);
    }
    case id_behavior:
    case id_structure: {
        // A prefix that is neither a block nor an architecture with a payload keeps the answer 1,
        // true.
        std::int32_t flag = 1;
        if (prefix && prefix->kind == kind_block && prefix->payload)
            flag = attribute->name == id_behavior ? prefix->as<block_payload>()->no_instance
                                                  : prefix->as<block_payload>()->instance_only;
        else if (prefix && prefix->kind == kind_architecture && prefix->payload)
            flag = attribute->name == id_behavior ? prefix->as<architecture_payload>()->no_instance
                                                  : prefix->as<architecture_payload>()->instance_only;
        return integer_value(flag, standard().boolean_type);
    }
    case id_value: {
        value_record* text = parameter_value(name);
        // Text may come as a character string or as an array of positions. The second form is
        // rebuilt one character at a time, position 65 giving "A", before the same parser reads
        // it.
        if (text->kind == value_string) return image2value(prefix, text->text ? text->text : "");
        // A string held as character positions.
        std::int32_t n = element_count(text);
        std::string s;
        for (std::int32_t i = 0; i < n; ++i) s.push_back(static_cast<char>(element_at(text, i)));
        return image2value(prefix, s.c_str());
    }
    case id_image: return value2image(prefix, parameter_value(name));
    case id_conversion_attribute: return converted(prefix, parameter_value(name));
    // Meeting one of these is an internal error that ends the run, unlike the signal attributes
    // under default, which only make the expression not constant.
    case id_event:
    case id_active:
    case id_last_event:
    case id_last_active:
    case id_last_value:
    case id_driving:
    case id_driving_value:
    case 491:
    case 492: fatal("C0034 : Internal error: eval_attribute");
    default:
        // The signal-valued attributes and the names have no value here.
        if (attribute->name == id_delayed || attribute->name == id_stable ||
            attribute->name == id_quiet || attribute->name == id_transaction ||
            attribute->name == id_simple_name || attribute->name == id_instance_name ||
            attribute->name == id_path_name ||
            attribute->name == id_base || attribute->name == id_range_attribute ||
            attribute->name == id_reverse_range)
            not_constant();
        fatal("C0034: internal error: eval_ident");
    }
}

}  // namespace tarn::elab
