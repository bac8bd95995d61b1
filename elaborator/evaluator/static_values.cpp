// Static values for the core's folder (the host hooks): predefined array and
// scalar attributes of prefixes whose ranges are static, and the constant of
// a static array aggregate, flattened into scalars.
#include <vector>

#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"
#include "elaborator/evaluator/evaluator.h"
#include "elaborator/names/scopes.h"
#include "elaborator/names/type_relations.h"

namespace tarn::elab {

namespace {

// Stops at the first subtype that has a constraint of its own, so the range found there is the one
// that applies. A subtype that is its own base ends the walk instead of looping, and null passes
// through.
decl_node* through_rangeless(decl_node* t) {
    while (t && t->kind == kind_subtype && t->payload && !t->as<subtype_payload>()->constraint &&
           t->as<subtype_payload>()->base && t->as<subtype_payload>()->base != t)
        t = t->as<subtype_payload>()->base;
    return t;
}

// Null covers both a missing type and a type without a range record, such as an enumeration;
// static_subject and static_array_aggregate read it as nothing left to evaluate and not as a
// failure.
const range_record* range_of(const decl_node* t) {
    if (!t || !t->payload) return nullptr;
    if (t->kind == kind_subtype) return t->as<subtype_payload>()->constraint;
    if (t->kind == kind_physical_type) return t->as<physical_type_payload>()->physical_range;
    return nullptr;
}

// An absent expression counts as constant, so a missing dimension or direction does not make a
// prefix non-static.
bool constant_leaf(const expr_node* e) {
    return !e || (e->op == 0 && e->operand && e->operand->kind == kind_constant);
}

// The dimension's index subtype (or the scalar type) of an attribute
// prefix whose range is known; none when it is not.
decl_node* static_subject(decl_node* prefix, expr_node* dimension, bool direction_only) {
    decl_node* t = prefix;
    if (!t) return nullptr;
    // An object stands for its type, and an object of an access type for the type it designates,
    // so the attribute of a pointer is that of the array behind it.
    if (!is_type_kind(t->kind)) {
        t = ident_type(t);
        if (t && t->kind == kind_access_type) t = t->as<access_type_payload>()->designated;
    }
    t = through_rangeless(t);
    if (!t || t->kind == kind_unconstrained_array) return nullptr;
    if (dimension && !constant_leaf(dimension)) return nullptr;
    decl_node* s = t;
    if (is_array_kind(t->kind)) {
        std::int32_t n = dimension ? real_to_integer(static_value(dimension)) : 1;
        decl_node* index = nth_index_subtype(t, n);
        if (index == t) return nullptr;
        s = through_rangeless(index);
    }
    const range_record* r = range_of(s);
    if (r && !constant_leaf(r->direction_expr)) return nullptr;
    // Bounds that are still expressions rule out every attribute but the direction, which needs
    // only the direction expression checked on the line before.
    if (r && r->kind == range_expr && !direction_only) return nullptr;
    return s;
}

// Element `i` of an element value into the buffer slots at `at`.
void store(std::vector<double>& buffer, std::size_t at, std::int32_t stride, const value_record* v) {
    switch (v->kind) {
    case value_integer: buffer[at] = v->integer; return;
    case value_time:
    case value_real: buffer[at] = v->real; return;
    case value_string:
    case value_real_array:
    case value_integer_array:
    case value_time_array:
        // Copies no more than one element's width and no more than the value holds; slots beyond a
        // shorter value keep what an earlier store or the initial 0.0 left there.
        for (std::int32_t j = 0; j < stride && j < element_count(v); ++j)
            buffer[at + static_cast<std::size_t>(j)] = element_at(v, j);
        return;
    default: fatal("C0034 : Internal error: assign_const_aggregate");
    }
}

// The value of a static index expression, such as the index of a part of
// a formal in an individual association.
std::int64_t index_value(expr_node* index) {
    // Only a compound expression is folded; a leaf already names its operand. Anything that does
    // not end as a leaf on a value-carrying node stops the run.
    if (index && index->op != 0) index = fold_expr(index);
    const decl_node* operand = index && index->op == 0 ? index->operand : nullptr;
    if (!operand || !value_record::fits(operand->kind))
        fatal("C0034 : Internal error static_array_aggregate");
    return real_to_integer(static_value(index));
}

// Array kinds fall through unchanged: when the elements are arrays themselves, the kind recorded
// by the caller is already an array kind.
int array_kind_of(int element_kind) {
    switch (element_kind) {
    case value_time: return value_time_array;
    case value_real: return value_real_array;
    case value_integer: return value_integer_array;
    default: return element_kind;
    }
}

}  // namespace

// A null result means the attribute has no static value here: the prefix was not static,
// evaluation gave up, or the attribute is not one of those handled.
value_record* static_attribute_value(int attribute, decl_node* prefix, expr_node* dimension) {
    if (attribute == id_behavior || attribute == id_structure) {
        std::int32_t flag = 1;
        if (prefix && prefix->kind == kind_block && prefix->payload)
            flag = attribute == id_behavior ? prefix->as<block_payload>()->no_instance
                                            : prefix->as<block_payload>()->instance_only;
        else if (prefix && prefix->kind == kind_architecture && prefix->payload)
            flag = attribute == id_behavior ? prefix->as<architecture_payload>()->no_instance
                                            : prefix->as<architecture_payload>()->instance_only;
        return integer_value(flag, standard().boolean_type);
    }
    decl_node* s = static_subject(prefix, dimension, attribute == id_direction_attribute);
    if (!s) return nullptr;
    value_record* result = nullptr;
    // The eval functions may give up on a bound; evaluation_entry turns this into false when no
    // evaluation is running, and otherwise lets it leave to the outer one.
    const bool done = evaluation_entry([&] {
        switch (attribute) {
        case id_left: result = eval_left(s); break;
        case id_right: result = eval_right(s); break;
        case id_high: result = eval_high(s); break;
        case id_low: result = eval_low(s); break;
        case id_length:
            result = eval_length(s);
            result->type = standard().universal_integer_type;
            break;
        case id_direction_attribute: result = eval_direction(s); break;
        default: break;
        }
    });
    return done ? result : nullptr;
}

// Works in three passes over a buffer of doubles: others fills every slot, the explicit
// associations overwrite theirs, and the buffer is then copied into the storage of the final kind.
// A type, index or bound that cannot be resolved yields the bare integer array value made at the
// start.
value_record* static_array_aggregate(decl_node* aggregate) {
    auto* p = aggregate->as<aggregate_payload>();
    decl_node* type = through_rangeless(p->type);
    value_record* r = make_value(value_integer_array, p->type);
    if (!type || type->kind != kind_constrained_array) return r;
    expr_node* others = nullptr;
    int associations = 0;
    for (element_cell* e = p->elements; e; e = e->next, ++associations)
        for (choice_record* c = e->choices; c; c = c->next)
            if (c->kind == choice_others) others = e->expr;
    decl_node* index = type->as<array_type_payload>()->indexes
                           ? through_rangeless(type->as<array_type_payload>()->indexes->node)
                           : nullptr;
    const range_record* range = range_of(index);
    // Without known bounds a lone others association is accepted quietly; anything else prints an
    // error, and both return r before elements are set.
    if (!index || (range && range->kind == range_expr)) {
        if (associations > 1 || !others) print_error("C0034 : Internal error: static_array_aggregate");
        return r;
    }
    value_record* lower_v = nullptr;
    value_record* upper_v = nullptr;
    value_record* direction_v = nullptr;
    std::int32_t stride_scalars = 1;
    const bool done = evaluation_entry([&] {
        lower_v = eval_low(index);
        upper_v = eval_high(index);
        direction_v = eval_direction(index);
        decl_node* element = through_rangeless(type->as<array_type_payload>()->element_type);
        // left_value_const puts the number of scalars of an array value in its integer field; an
        // element type indexed 0 to 7 gives a stride of 8.
        stride_scalars = element && element->kind == kind_constrained_array
                             ? left_value_const(element)->integer
                             : 1;
    });
    if (!done) return r;
    const std::int64_t lower = lower_v->kind == value_integer ? lower_v->integer : real_to_integer(lower_v->real);
    const std::int64_t upper = upper_v->kind == value_integer ? upper_v->integer : real_to_integer(upper_v->real);
    const bool ascending = direction_v->integer != 0;
    // A null range such as 0 to -1 gives n = 0, and the stride then drops to 0 so that the final
    // count is 0 too.
    const std::int64_t n = upper < lower ? 0 : upper - lower + 1;
    const std::int32_t stride = n > 0 ? stride_scalars : 0;
    std::vector<double> buffer(static_cast<std::size_t>(n * (stride > 0 ? stride : 1)) + 1, 0.0);
    int kind = -1;
    // Every element, named or positional, sets the kind: reals stay reals.
    auto put = [&](std::int64_t v, const value_record* value) {
        // Indexes outside the range are dropped. Slots run from the left bound: for 3 downto 0 and
        // a stride of 8, index 1 goes to slot 2 and its scalars start at 16.
        if (v < lower || v > upper) return;
        const std::int64_t slot = ascending ? v - lower : upper - v;
        store(buffer, static_cast<std::size_t>(slot * stride), stride, value);
        kind = value->kind;
    };
    // others goes first so that the associations handled below can overwrite its value.
    if (others) {
        value_record* value = static_constant(others);
        if (value->kind == value_string || value->kind > value_time_array)
            fatal("C0034 : Internal error: const_array_aggregate");
        for (std::int64_t v = lower; v <= upper; ++v) put(v, value);
    }
    std::int64_t position = ascending ? lower : upper;
    for (element_cell* e = p->elements; e; e = e->next) {
        if (!e->choices) {
            put(position, static_constant(e->expr));
            position += ascending ? 1 : -1;
            continue;
        }
        for (choice_record* c = e->choices; c; c = c->next) {
            switch (c->kind) {
            case choice_range: {
                const range_record* cr = c->range;
                if (!cr || cr->kind != range_integer) break;
                const bool up = !cr->direction_expr || static_value(cr->direction_expr) != 0;
                // The bounds are put in rising order, so 5 downto 2 is written as lo 2 and hi 5; a
                // null choice such as 5 to 2 writes nothing.
                std::int64_t lo = up ? cr->left_int : cr->right_int, hi = up ? cr->right_int : cr->left_int;
                value_record* value = static_constant(e->expr);
                for (std::int64_t v = lo; v <= hi; ++v) put(v, value);
                break;
            }
            case choice_name: put(real_to_integer(c->name->as<value_record>()->kind == value_integer
                                                      ? c->name->as<value_record>()->integer
                                                      : c->name->as<value_record>()->real),
                                  static_constant(e->expr));
                break;
            case choice_expr: put(index_value(c->expr), static_constant(e->expr)); break;
            default: break;
            }
        }
    }
    // If nothing was written, as with a null range, the kind is still -1 and the result becomes an
    // integer array.
    r->kind = array_kind_of(kind < 0 ? value_integer : kind);
    const std::int64_t count = n * stride;
    r->integer = static_cast<std::int32_t>(count);
    const std::size_t slots = count > 0 ? static_cast<std::size_t>(count) : 1;
    if (r->kind == value_real_array || r->kind == value_time_array) {
        r->reals = static_cast<double*>(mem_alloc(sizeof(double) * slots));
        for (std::int64_t i = 0; i < count; ++i) r->reals[i] = buffer[static_cast<std::size_t>(i)];
    } else {
        r->kind = value_integer_array;
        r->integers = static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * slots));
        for (std::int64_t i = 0; i < count; ++i)
            r->integers[i] = real_to_integer(buffer[static_cast<std::size_t>(i)]);
    }
    return r;
}

}  // namespace tarn::elab
