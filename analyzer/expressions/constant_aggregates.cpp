/*
 * Folds array aggregates with static contents into one flat value record, and separately works out
 * the type that an attribute name yields. The folding first turns away whatever cannot be computed
 * yet by returning null, which callers must accept as "no value", not as an error. It then fills a
 * scratch buffer of doubles in two passes, the others value first and the remaining elements over
 * it, and finally moves the buffer into an integer or real array of the result. Attribute typing
 * shares no state with the folding: it goes by the attribute's name and, where needed, walks from
 * the prefix to its type.
 */
#include "analyzer/expressions/constant_aggregates.h"

#include <algorithm>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/semantics/range_queries.h"
#include "analyzer/semantics/type_relations.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

// 16,777,216 scalars, the limit itself still being folded; at eight bytes each the scratch buffer
// then stays within 128 MiB.
constexpr std::int64_t most_folded_elements = std::int64_t{1} << 24;

// Element value kinds and the array value kinds they give.
int array_kind_of(int element_kind) {
    // An element that is itself an array keeps its kind, because nested values are laid out flat
    // in the outer array.
    switch (element_kind) {
    case value_integer: return value_integer_array;
    case value_time: return value_time_array;
    case value_real: return value_real_array;
    default: return element_kind;
    }
}

}  // namespace

// Stores one element at slot `i` of the flat buffer, `per` being the scalars each element takes.
// With per = 4, an array value for i = 2 fills values[8] to values[11]. A longer value is cut at
// `per`, so it cannot run into the next element; a shorter one leaves the rest of its slots as
// they were. For array values `integer` is the length, not a value.
void assign_const_aggregate(std::int32_t i, double* values, const value_record* value,
                            std::int32_t per) {
    switch (value->kind) {
    case value_integer: values[i] = value->integer; break;
    case value_time:
    case value_real: values[i] = value->real; break;
    case value_real_array:
    case value_time_array:
        for (std::int32_t k = 0; k < value->integer && k < per; ++k)
            values[static_cast<std::int64_t>(i) * per + k] = value->reals ? value->reals[k] : 0.0;
        break;
    case value_integer_array:
        for (std::int32_t k = 0; k < value->integer && k < per; ++k)
            values[static_cast<std::int64_t>(i) * per + k] =
                value->integers ? value->integers[k] : 0;
        break;
    default: fatal("C0034 : Internal error: assign_const_aggregate");
    }
}

value_record* static_array_aggregate(decl_node* aggregate) {
    const aggregate_payload* g = aggregate->as<aggregate_payload>();
    decl_node* type = g->type;
    value_record* result = new_value();
    result->type = type;

    const expr_node* others = nullptr;
    // The others choice is looked up ahead of the passes because its value has to be in place
    // before any other element is stored. Positional elements have no choices and are passed over.
    for (const element_cell* a = g->elements; a; a = a->next)
        for (const choice_record* c = a->choices; c; c = c->next)
            if (c->kind == choice_others) others = a->expr;

    // An index range or an element known only at elaboration (an operator
    // over generics, what is left after a syntax error) gives no value.
    const bool only_others = others && g->elements && !g->elements->next;
    if (!only_others && get_range_kind(type, nullptr) == range_expr) return nullptr;
    // Every element must be readable, the others element included, and a choice still held as a
    // plain expression has no known position, so either case gives up before anything is
    // allocated.
    for (const element_cell* a = g->elements; a; a = a->next) {
        if (!readable_constant(a->expr)) return nullptr;
        for (const choice_record* c = a->choices; c; c = c->next)
            if (c->kind == choice_expr) return nullptr;
    }
    const std::int32_t lo = real_to_integer(get_lower(type, nullptr));
    const std::int32_t hi = real_to_integer(get_upper(type, nullptr));
    const bool ascending = get_direction(type, nullptr) == 1;
    // Positional elements start at the left bound, which is the high one for a descending range.
    std::int32_t position = ascending ? lo : hi;
    // A null range counts as length 0, which also keeps the division below from dividing by zero.
    std::int32_t len = std::max<std::int32_t>(get_length(type, nullptr), 0);
    const std::int32_t per = len ? array_element_count(type) / len : 0;
    // Element slot of index value k, or -1 outside the range.
    auto slot = [&](std::int64_t k) -> std::int64_t {
        // Slots count from the left bound. For 7 downto 0, index 7 is slot 0 and index 5 is slot
        // 2; for 3 to 6, index 5 is slot 2 as well. The subtraction is done in 64 bits so that
        // extreme bounds cannot overflow.
        const std::int64_t s = ascending ? k - lo : static_cast<std::int64_t>(hi) - k;
        return s >= 0 && s < len ? s : -1;
    };

    const std::int64_t total = static_cast<std::int64_t>(len) * per;
    // A larger value is left to the elaboration: here it would take
    // gigabytes, in memory and in the object file, for one line of source.
    if (len > most_folded_elements || total > most_folded_elements) return nullptr;
    // Indexes without elements: a type broken by an earlier error.
    if (len > 0 && per == 0) return nullptr;
    // At least one double is requested even for an empty array. From here on each return has to
    // release this buffer.
    double* values = static_cast<double*>(
        zalloc(static_cast<std::size_t>(std::max<std::int64_t>(total, 1)) * sizeof(double)));

    // Fills the whole range, to be overwritten by the second pass: (2 => 5, others => 1) over 0 to
    // 3 is first 1, 1, 1, 1 and then 1, 1, 5, 1.
    if (others) {
        value_record* v = static_constant(others);
        if (!v) {
            zfree(values);
            return nullptr;
        }
        // Until the passes are done this holds the kind of an element; it becomes an array kind
        // only at the end.
        result->kind = v->kind;
        switch (v->kind) {
        case value_integer:
        case value_time:
        case value_real:
        case value_real_array:
        case value_integer_array:
        case value_time_array:
            for (std::int32_t i = 0; i < len; ++i) assign_const_aggregate(i, values, v, per);
            break;
        default: fatal("C0034 : Internal error: const_array_aggregate");
        }
    }
    for (const element_cell* a = g->elements; a; a = a->next) {
        // An element whose sole choice is others was handled above and is skipped here.
        bool stores = !a->choices;
        for (const choice_record* c = a->choices; c; c = c->next)
            if (c->kind != choice_others) stores = true;
        if (!stores) continue;
        value_record* v = static_constant(a->expr);
        if (!v) {
            zfree(values);
            return nullptr;
        }
        if (!a->choices) {
            result->kind = v->kind;
            // A positional element beyond the range gets slot -1 and is dropped, though the
            // position still advances.
            const std::int64_t s = slot(position);
            if (s >= 0) assign_const_aggregate(static_cast<std::int32_t>(s), values, v, per);
            position += ascending ? 1 : -1;
            continue;
        }
        for (const choice_record* c = a->choices; c; c = c->next) {
            switch (c->kind) {
            case choice_range: {
                const range_record* r = c->range;
                if (!r) break;
                result->kind = v->kind;
                // A range without a direction expression counts as ascending. The bounds are then
                // swapped as needed so that the loop runs upwards: 5 downto 2 visits 2, 3, 4, 5,
                // and `slot` puts each in its place.
                const bool up = !r->direction_expr || static_value(r->direction_expr) != 0;
                // Only the part of the choice within the index range is stored.
                const std::int64_t from =
                    std::max<std::int64_t>(up ? r->left_int : r->right_int, lo);
                const std::int64_t to = std::min<std::int64_t>(up ? r->right_int : r->left_int, hi);
                // The 64-bit counter lets the loop end even when the upper bound is the largest
                // 32-bit integer.
                for (std::int64_t k = from; len > 0 && k <= to; ++k) {
                    const std::int64_t s = slot(k);
                    if (s >= 0)
                        assign_const_aggregate(static_cast<std::int32_t>(s), values, v, per);
                }
                break;
            }
            case choice_name: {
                result->kind = v->kind;
                // static_value takes an expression, so the choice's name is wrapped in a temporary
                // leaf.
                expr_node leaf{};
                leaf.operand = c->name;
                const std::int64_t s = slot(real_to_integer(static_value(&leaf)));
                if (s >= 0) assign_const_aggregate(static_cast<std::int32_t>(s), values, v, per);
                break;
            }
            case choice_others: break;
            default: fatal("C0034 : Internal error static_array_aggregate");
            }
        }
    }
    result->kind = array_kind_of(result->kind);
    // The count of scalars, not of elements; assign_const_aggregate reads this field as the length
    // when such a value is an element of another array.
    result->integer = static_cast<std::int32_t>(total);
    if (result->kind == value_integer_array) {
        std::int32_t* ints = static_cast<std::int32_t*>(mem_alloc(
            static_cast<std::size_t>(std::max<std::int64_t>(total, 1)) * sizeof(std::int32_t)));
        // Nothing is lost on the way through the buffer, since a double represents each 32-bit
        // integer exactly.
        for (std::int64_t i = 0; i < total; ++i) ints[i] = real_to_integer(values[i]);
        result->integers = ints;
        zfree(values);
    } else if (result->kind == value_real_array || result->kind == value_time_array) {
        double* kept = static_cast<double*>(
            mem_alloc(static_cast<std::size_t>(std::max<std::int64_t>(total, 1)) * sizeof(double)));
        std::copy(values, values + total, kept);
        result->reals = kept;
        zfree(values);
    } else {
        zfree(values);  // elements of another kind were never stored
    }
    return result;
}

namespace {

// A type declaration other than a subtype.
bool names_type(const decl_node* n) {
    // Subtypes are left out so that callers look through them to the type beneath.
    return n && is_type_kind(n->kind) && n->kind != kind_subtype;
}

decl_node* prefix_or_its_type(decl_node* prefix) {
    return names_type(prefix) ? prefix : ident_type(prefix);
}

// The index type that LEFT, RIGHT, HIGH, LOW, RANGE and REVERSE_RANGE of the
// prefix give for the dimension `parameter`.
decl_node* index_type_of(decl_node* prefix, expr_node* parameter) {
    decl_node* t = prefix;
    // Walks through objects and unconstrained subtypes until it meets a type, or a constrained
    // subtype, whose range supplies the type directly. The guard bounds the walk should
    // declarations refer to each other in a circle.
    for (int guard = 0; t && guard < 64; ++guard) {
        if (t->kind == kind_subtype && t->payload) {
            const subtype_payload* s = t->as<subtype_payload>();
            if (s->constraint) {
                t = s->constraint->range_type;
                break;
            }
            if (!s->base) break;
            t = s->base;
        } else if (!names_type(t)) {
            decl_node* next = ident_type(t);
            if (next == t) break;
            t = next;
        } else {
            break;
        }
    }
    // A prefix of an access type stands for the object it designates.
    if (t && t->kind == kind_access_type && t->payload)
        t = t->as<access_type_payload>()->designated;
    if (!t || !is_array_kind(t->kind) || !t->payload) return t;
    item_cell* index = t->as<array_type_payload>()->indexes;
    if (!index || !parameter || !locally_static(parameter)) return t;
    std::int32_t n = real_to_integer(static_value(parameter));
    // Dimensions count from 1, so parameter 2 takes one step. A number past the last dimension
    // stays on the last index, and one below 1 on the first.
    for (std::int32_t i = 1; i < n && index->next; ++i) index = index->next;
    decl_node* item = index->node;
    if (item && item->kind == kind_subtype && item->payload &&
        item->as<subtype_payload>()->constraint)
        return item->as<subtype_payload>()->constraint->range_type;
    return item;
}

}  // namespace

decl_node* attrib_type(decl_node* name) {
    const attribute_name_payload* a = name->as<attribute_name_payload>();
    decl_node* attribute = a->attribute;
    if (!attribute || !attribute->payload) return error_nodes().error_type;
    // A user-defined attribute has the type it was declared with, whatever its name; only
    // predefined ones are told apart by name below.
    if (!(attribute->flags & attribute_flag::predefined_attribute)) {
        if (attribute->kind != kind_attribute) return error_nodes().error_type;
        return attribute->as<attribute_payload>()->attribute_type;
    }
    const StandardCells& s = standard();
    switch (attribute->name) {
    case id_base: return error_nodes().error_type;
    case id_left:
    case id_right:
    case id_high:
    case id_low:
    case id_range_attribute:
    case id_reverse_range: return index_type_of(a->prefix, a->parameter);
    case id_pos:
    case id_length: return s.integer_subtype;
    case id_val:
    case id_succ:
    case id_pred:
    case id_leftof:
    case id_rightof:
    case id_value:
    case id_conversion_attribute:
    case id_delayed:
    case id_last_value:
    // The prefix may be a type, as for VAL, or an object, as for DELAYED. The conversion attribute
    // belongs here because qualified_expression stores the target type as the prefix of its
    // wrapper.
    case id_driving_value: return prefix_or_its_type(a->prefix);
    case id_stable:
    case id_quiet:
    case id_event:
    case id_active:
    case id_behavior:
    case id_structure:
    case id_ascending:
    case id_driving:
    case id_direction_attribute:
    case 491: return s.boolean_type;
    case id_transaction: return s.bit_type;
    case id_last_event:
    case id_last_active: return s.time_type;
    case id_image:
    case id_simple_name:
    case id_instance_name:
    case id_path_name: return s.string_type;
    // A predefined attribute not listed above stops the analysis, so a new one needs a case here.
    default: fatal("C0034 : Internal error: attrib_type");
    }
}

}  // namespace tarn
