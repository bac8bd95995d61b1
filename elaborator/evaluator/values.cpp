// The evaluator's entry, expressions, names and aggregates.
#include <cmath>
#include <cstring>
#include <functional>

#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"
#include "elaborator/elab_context.h"
#include "elaborator/evaluator/evaluator.h"
#include "elaborator/names/scopes.h"
#include "elaborator/names/type_relations.h"
#include "elaborator/walker/node_marks.h"

namespace tarn::elab {

namespace {

// The give-up of an evaluation, caught only at the recovery point.
struct NotConstant {};

EvalState& ev() { return elab().evaluation; }

[[noreturn]] void bad_operator() { fatal("C0034 : Internal error: eval_expr2const"); }

// Strips every subtype, constrained or not. A subtype that is its own base ends the walk, and the
// counter ends it after 10000 steps should the chain form a longer cycle.
decl_node* base_type(decl_node* type) {
    for (int guard = 0; type && type->kind == kind_subtype && type->payload && guard < 10000;
         ++guard) {
        decl_node* base = type->as<subtype_payload>()->base;
        if (!base || base == type) break;
        type = base;
    }
    return type;
}

// Subtypes that carry no range of their own are followed to their base.
decl_node* through_rangeless(decl_node* type) {
    while (type && type->kind == kind_subtype && type->payload &&
           !type->as<subtype_payload>()->constraint && type->as<subtype_payload>()->base &&
           type->as<subtype_payload>()->base != type)
        type = type->as<subtype_payload>()->base;
    return type;
}

bool is_boolean(const value_record* v) {
    return v->kind == value_integer && base_type(v->type) == standard().boolean_type;
}

double as_real(const value_record* v) { return v->kind == value_integer ? v->integer : v->real; }

// Resets the interpreter's state at an entry.
void reset_calls() {
    EvalState& s = ev();
    // A depth of -1 means no call is running; local_to_call and object_value test for a negative
    // depth.
    s.depth = -1;
    s.loop_depth = s.exit_target = s.next_target = 0;
    s.aggregate_dimension = 0;
    s.loop_passes = 0;
}

// The recovery point: runs `body`; a give-up inside leaves through it.
template <class Body>
bool recover(Body body) {
    EvalState& s = ev();
    s.active = true;
    reset_calls();
    // A destructor does the clean-up so that it also happens when an exception passes through, the
    // give-up caught below or another one. Frames and loop counters that a give-up left half
    // unwound are reset here.
    struct Leave {
        ~Leave() {
            elab().evaluation.active = false;
            reset_calls();
        }
    } leave;
    try {
        body();
        return true;
    } catch (NotConstant&) {
        return false;
    }
}

// ---------------------------------------------------------------- operators

value_record* eval_logical(int op, const value_record* l, const value_record* r) {
    value_record* v = make_value(l->kind, l->type);
    if (l->kind == value_integer) {
        v->integer = logical_bits(op, l->integer, r->integer);
    } else if (l->kind == value_integer_array) {
        // The left operand sets the length, and elements the right one lacks count as 0: with 4
        // elements against 3, the last is combined with 0.
        std::int32_t n = element_count(l);
        v->integer = n;
        v->integers = static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * (n > 0 ? n : 1)));
        for (std::int32_t i = 0; i < n; ++i)
            v->integers[i] = logical_bits(op, l->integers[i],
                                     i < element_count(r) ? static_cast<std::int32_t>(element_at(r, i)) : 0);
    } else {
        bad_operator();
    }
    return v;
}

[[noreturn]] void divide_by_zero() { fatal("C0033 : Divide by Zero"); }

// Division, mod and rem as the folder computes them, but a zero divisor
// ends the run here instead of being counted with the result 1.
value_record* eval_dividing(int op, const value_record* l, const value_record* r) {
    if (l->kind != value_integer && l->kind != value_time && l->kind != value_real) bad_operator();
    if (op != op_div && (l->kind != value_integer || r->kind != value_integer)) bad_operator();
    if (as_real(r) == 0.0) divide_by_zero();
    return fold_operation(op, l, r);
}

value_record* eval_not(const value_record* l) {
    if (l->kind == value_integer_array) not_constant();
    if (l->kind != value_integer) bad_operator();
    value_record* v = make_value(value_integer, l->type);
    v->integer = l->integer == 0 ? 1 : 0;
    return v;
}

value_record* eval_shift(int op, const value_record* l, const value_record* r) {
    if (l->kind != value_integer_array) bad_operator();
    // 64 bits leave room to negate the count: -2147483648 becomes 2147483648 without overflow.
    std::int64_t count = r->kind == value_integer ? r->integer : real_to_integer(r->real);
    if (count < 0) {
        // A negative count shifts the other way.
        static constexpr int opposite[] = {op_ror, op_rol, op_srl, op_sll, op_sra, op_sla};
        // The table relies on the codes rol, ror, sll, srl, sla, sra following one another in this
        // order; op - op_rol is the index, so sla at 4 becomes sra.
        op = opposite[op - op_rol];
        count = -count;
    }
    const std::int32_t n = element_count(l);
    value_record* v = make_value(l->kind, l->type);
    v->integer = n;
    v->integers = static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * (n > 0 ? n : 1)));
    // An empty array leaves here, before the modulo by n and the reads of its first and last
    // element.
    if (n == 0) return v;
    const std::int32_t* in = l->integers;
    std::int32_t* out = v->integers;
    std::int32_t fill = 0;
    // Vacated places get the leftmost value of the element type in a logical shift, the last
    // element in sla and the first element in sra.
    if (op == op_sll || op == op_srl) {
        decl_node* array = base_type(l->type);
        decl_node* element = array && is_array_kind(array->kind)
                                 ? array->as<array_type_payload>()->element_type
                                 : nullptr;
        fill = element ? left_value_const(element)->integer : 0;
    } else if (op == op_sla) {
        fill = in[n - 1];
    } else if (op == op_sra) {
        fill = in[0];
    }
    const std::int64_t c = count;
    for (std::int64_t i = 0; i < n; ++i) {
        switch (op) {
        case op_rol: out[i] = in[(i + c) % n]; break;
        // C++ keeps the sign of the dividend in a remainder, hence the second modulo. With n = 4,
        // i = 0 and c = 5, -5 % 4 is -1, plus 4 is 3, so in[3] is read.
        case op_ror: out[i] = in[((i - c) % n + n) % n]; break;
        case op_sll:
        case op_sla: out[i] = i + c < n ? in[i + c] : fill; break;
        default: out[i] = i - c >= 0 ? in[i - c] : fill; break;  // srl, sra
        }
    }
    return v;
}

value_record* apply_binary(int op, const value_record* l, const value_record* r) {
    switch (op) {
    case op_and:
    case op_or:
    case op_xor:
    case op_nand:
    case op_nor:
    case op_xnor: return eval_logical(op, l, r);
    case op_div:
    case op_mod:
    case op_rem: return eval_dividing(op, l, r);
    case op_eq:
    case op_ne: {
        bool equal = const_eq(l, r);
        // True when the wanted outcome matches the found one: op_ne with unequal operands compares
        // false with false and yields 1.
        return integer_value((op == op_eq) == equal ? 1 : 0, standard().boolean_type);
    }
    case op_lt:
    case op_le:
    case op_gt:
    case op_ge:
        // Records, arrays of composite elements and access values have no ordering here, so they
        // are refused before the folder sees them.
        if (l->kind == value_record_kind || l->kind == value_composite_array ||
            l->kind == value_access)
            bad_operator();
        return fold_operation(op, l, r);
    case op_pow:
    case op_mul:
    case op_add:
    case op_sub:
    case op_cat: return fold_operation(op, l, r);
    case op_rol:
    case op_ror:
    case op_sll:
    case op_srl:
    case op_sla:
    case op_sra: return eval_shift(op, l, r);
    default: bad_operator();
    }
}

bool unary(int op) { return op == op_abs || op == op_not || op == op_to_integer || op == op_to_real; }

// The left operand of and, or, nand and nor on booleans decides alone when
// it is false (and, nand) or true (or, nor): the right one is not evaluated.
value_record* short_circuit(int op, const value_record* l) {
    // Null tells eval_operation that the right operand is needed. Non-boolean operands give null
    // too, so arrays are evaluated on both sides.
    if (!is_boolean(l)) return nullptr;
    const bool truth = l->integer != 0;
    switch (op) {
    case op_and: return truth ? nullptr : integer_value(0, l->type);
    case op_nand: return truth ? nullptr : integer_value(1, l->type);
    case op_or: return truth ? integer_value(1, l->type) : nullptr;
    case op_nor: return truth ? integer_value(0, l->type) : nullptr;
    default: return nullptr;
    }
}

value_record* eval_operation(expr_node* e) {
    const int op = e->op;
    if (unary(op)) {
        value_record* l = eval_expr2const(e->left ? e->left : e->right);
        if (!l) bad_operator();
        if (op == op_not) return eval_not(l);
        if (op == op_abs && l->kind != value_integer && l->kind != value_time && l->kind != value_real)
            bad_operator();
        return fold_operation(op, l, nullptr);
    }
    value_record* l = eval_expr2const(e->left);
    if (!l) bad_operator();
    // This has to precede the evaluation of the right operand, which could give up or end the run.
    // In n = 0 or 10 / n > 1 with n = 0 the left side is true and the division is not reached.
    if (value_record* decided = short_circuit(op, l)) return decided;
    value_record* r = eval_expr2const(e->right);
    if (!r) bad_operator();
    return apply_binary(op, l, r);
}

// ---------------------------------------------------------------- names

// The value of a constant-like node's payload; a value that the analyzer
// could not compute is evaluated from its expression.
value_record* payload_value(decl_node* node) {
    value_record* v = node->as<value_record>();
    if (!v) not_constant();
    // The value computed here is not written back to the node, so a later use evaluates the
    // expression again.
    if (v->kind == value_not_static || v->kind == 8) {
        if (!v->expr) not_constant();
        return eval_expr2const(v->expr);
    }
    return v;
}

// The element of a record value named by `element`.
value_record* record_element(decl_node* name) {
    // Finds the element by its position in the type's element list, which is also the order in
    // which eval_record_aggregate and left_value_const fill the elements of a record value.
    auto* p = name->as<selected_name_payload>();
    value_record* prefix = eval_ident(p->prefix);
    if (!(name->flags & selected_name_flag::has_suffix)) return prefix;
    decl_node* type = through_rangeless(ident_type(p->prefix));
    if (prefix->kind != value_record_kind || !type || type->kind != kind_record_type)
        not_constant();
    std::int32_t position = 0;
    for (item_cell* c = type->as<record_type_payload>()->elements; c; c = c->next, ++position) {
        if (c->node && c->node->name == p->suffix) {
            if (position >= prefix->integer || !prefix->elements) not_constant();
            return prefix->elements[position];
        }
    }
    print_error("C0028 : Selected name is not an element of the record type");
    not_constant();
}

// The constrained array type of an array value: the value's own type, else
// the declared type of the name.
decl_node* array_type_of(const value_record* value, decl_node* name) {
    // The value's type comes first because alias_value retypes a copy with the bounds of the
    // alias, and indexing has to use those.
    decl_node* t = through_rangeless(value->type);
    if (!t || t->kind != kind_constrained_array) t = through_rangeless(ident_type(name));
    // An access type can only be followed after the subtypes around it are stripped; the
    // designated type may again be a rangeless subtype, hence the second walk.
    if (t && t->kind == kind_access_type) t = t->as<access_type_payload>()->designated;
    t = through_rangeless(t);
    if (!t || t->kind != kind_constrained_array) not_constant();
    return t;
}

// The range comes back computed: eval_range replaces bounds that are expressions, so callers can
// read left and right directly.
range_record* index_range(decl_node* index) {
    decl_node* s = index;
    while (s && s->kind == kind_subtype && s->payload && !s->as<subtype_payload>()->constraint)
        s = s->as<subtype_payload>()->base;
    if (!s || !s->payload) not_constant();
    if (s->kind == kind_subtype) return eval_range(s->as<subtype_payload>()->constraint);
    if (s->kind == kind_physical_type) return eval_range(s->as<physical_type_payload>()->physical_range);
    if (s->kind == kind_enum_type) {
        // An enumeration has no range record, so an ascending one over the literal positions is
        // built: three literals give 0 to 2.
        std::int32_t n = 0;
        for (item_cell* c = s->as<enum_type_payload>()->literals; c; c = c->next) ++n;
        return new_integer_range(0, n - 1, standard().one_expr, standard().integer_subtype);
    }
    not_constant();
}

std::int32_t integer_of(const value_record* v) {
    return v->kind == value_integer ? v->integer : real_to_integer(v->real);
}

// Element `offset` of an array value as a value of the element type.
value_record* element_value(const value_record* array, std::int32_t offset, decl_node* element_type) {
    // Composite elements are handed out by pointer, not copied, so the result must not be changed
    // in place.
    if (array->kind == value_composite_array || array->kind == value_record_kind) {
        if (!array->elements || offset >= array->integer) not_constant();
        return array->elements[offset];
    }
    if (offset >= element_count(array)) not_constant();
    double x = element_at(array, offset);
    switch (type_class(element_type)) {
    case value_time: {
        value_record* v = make_value(value_time, standard().time_type);
        v->real = x;
        return v;
    }
    case value_real: {
        value_record* v = make_value(value_real, standard().real_subtype);
        v->real = x;
        return v;
    }
    default: return integer_value(static_cast<std::int32_t>(x), standard().integer_subtype);
    }
}

// Folds the indexes into one offset with the last index running fastest. For dimensions 0 to 2 and
// 3 downto 0, the name (1, 1) gives 1 and then 1 * 4 + 2 = 6.
value_record* indexed_value(decl_node* name) {
    auto* p = name->as<indexed_name_payload>();
    value_record* prefix = eval_ident(p->prefix);
    decl_node* type = array_type_of(prefix, p->prefix);
    auto* a = type->as<array_type_payload>();
    std::int64_t offset = 0;
    item_cell* index = a->indexes;
    for (expr_cell* e = p->indexes; e; e = e->next, index = index ? index->next : nullptr) {
        if (!index) not_constant();
        range_record* r = index_range(index->node);
        std::int32_t v = integer_of(eval_expr2const(e->expr));
        std::int32_t left = r->kind == range_integer ? r->left_int : real_to_integer(r->left_value);
        std::int32_t right = r->kind == range_integer ? r->right_int : real_to_integer(r->right_value);
        std::int64_t within;
        if (range_direction(r)) {
            if (v < left || v > right) fatal("C0176 : Index or slice out of range");
            within = static_cast<std::int64_t>(v) - left;
        } else {
            if (v < right || v > left) fatal("C0176 : Index or slice out of range");
            within = static_cast<std::int64_t>(left) - v;
        }
        offset = offset * range_length(r) + within;
    }
    return element_value(prefix, static_cast<std::int32_t>(offset), a->element_type);
}

value_record* slice_value(decl_node* name) {
    auto* p = name->as<slice_name_payload>();
    value_record* prefix = eval_ident(p->prefix);
    decl_node* type = array_type_of(prefix, p->prefix);
    item_cell* index = type->as<array_type_payload>()->indexes;
    if (!index) not_constant();
    range_record* array = index_range(index->node);
    range_record* slice = eval_range(p->range);
    auto bound = [](range_record* r, bool left) {
        if (r->kind == range_integer) return left ? r->left_int : r->right_int;
        return real_to_integer(left ? r->left_value : r->right_value);
    };
    std::int64_t al = bound(array, true), ar = bound(array, false);
    std::int64_t sl = bound(slice, true), sr = bound(slice, false);
    std::int64_t offset, length;
    // The direction of the array, not that of the slice, sets the formulas. On 7 downto 0 the
    // slice 5 downto 2 has length 4 and offset 2; 2 to 5 gives 2 - 5 + 1 = -2, which becomes an
    // empty slice.
    if (range_direction(array)) {
        length = sr - sl + 1;
        // An empty slice may have bounds outside the array, so only a non-empty one is checked.
        if (length > 0 && (sl < al || sl > ar || sr < al || sr > ar))
            fatal("S0014: Slice range out of bounds");
        offset = sl - al;
    } else {
        length = sl - sr + 1;
        if (length > 0 && (sl < ar || sl > al || sr < ar || sr > al))
            fatal("C0176 : Index or slice out of range");
        offset = al - sl;
    }
    if (length < 0) length = 0;
    value_record* v = make_value(prefix->kind, p->slice_type ? p->slice_type : prefix->type);
    v->integer = static_cast<std::int32_t>(length);
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 1;
    // The bounds were checked against the type; each case checks again against the number of
    // elements the value really holds before it copies.
    switch (prefix->kind) {
    case value_string:
        if (offset + length > element_count(prefix)) not_constant();
        v->text = static_cast<char*>(mem_alloc(n + 1));
        std::memcpy(v->text, prefix->text + offset, static_cast<std::size_t>(length));
        break;
    case value_real_array:
    case value_time_array:
        if (offset + length > prefix->integer) not_constant();
        v->reals = static_cast<double*>(mem_alloc(sizeof(double) * n));
        std::memcpy(v->reals, prefix->reals + offset, sizeof(double) * static_cast<std::size_t>(length));
        break;
    case value_integer_array:
        if (offset + length > prefix->integer) not_constant();
        v->integers = static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * n));
        std::memcpy(v->integers, prefix->integers + offset,
                    sizeof(std::int32_t) * static_cast<std::size_t>(length));
        break;
    case value_composite_array:
        if (offset + length > prefix->integer) not_constant();
        v->elements = static_cast<value_record**>(mem_alloc(sizeof(value_record*) * n));
        // Only the pointers are copied: slice and prefix share their element values.
        std::memcpy(v->elements, prefix->elements + offset,
                    sizeof(value_record*) * static_cast<std::size_t>(length));
        break;
    default: not_constant();
    }
    return v;
}

value_record* alias_value(decl_node* node) {
    auto* a = node->as<alias_payload>();
    if (!a->aliased_name) not_constant();
    value_record* v = eval_ident(a->aliased_name);
    decl_node* t = a->alias_subtype;
    // Only an alias with a constrained array subtype gets bounds of its own, such as 7 downto 0
    // over an array 1 to 8. The copy keeps the aliased value's type as it was.
    if (t && t->kind == kind_constrained_array) {
        v = copy_value(v);
        v->type = t;
    }
    return v;
}

// An object declared in the region of the subprogram being run.
bool local_to_call(decl_node* node) {
    const EvalState& s = ev();
    if (s.depth < 0) return false;
    decl_node* sub = s.frames[s.depth].subprogram;
    decl_list* region = sub && sub->payload ? sub->as<subprogram_payload>()->region : nullptr;
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next)
        if (c->node == node) return true;
    return false;
}

value_record* object_value(decl_node* node) {
    // A value bound in the frame wins: it is the current one, while the initial expression is only
    // the starting one.
    if (value_record* bound = frame_value(node)) return bound;
    auto* o = node->as<object_payload>();
    const bool constant = (node->flags & flag_interface_constant) != 0;
    // Outside a call the node itself is turned into a constant. o points at the old payload from
    // then on, so the value is read from the node again.
    if (constant && ev().depth < 0) {
        make_constant(node);
        return node->as<value_record>();
    }
    // Inside a call a constant, or a variable of the function with an
    // initial value not yet assigned, has the value of its expression;
    // a constant is not frozen: it may depend on the call's parameters.
    if ((constant || local_to_call(node)) && o && o->initial &&
        !(node->flags & object_flag::interface_object)) {
        value_record* v = eval_expr2const(o->initial);
        if (!v) not_constant();
        // Both conditions that lead here imply a running call, so there is a frame to bind in.
        // Later reads find the binding first and do not evaluate the initial expression again.
        bind_value(node, v);
        return v;
    }
    not_constant();
}

// ---------------------------------------------------------------- aggregates

value_record* eval_record_aggregate(decl_node* aggregate, decl_node* type) {
    // Goes through the elements of the type in declared order and looks up the association for
    // each, so the values end up in the order record_element counts by.
    auto* p = aggregate->as<aggregate_payload>();
    std::int32_t count = 0;
    for (item_cell* c = type->as<record_type_payload>()->elements; c; c = c->next) ++count;
    value_record* v = make_value(value_record_kind, p->type);
    v->integer = count;
    v->elements = static_cast<value_record**>(mem_alloc(sizeof(value_record*) * (count > 0 ? count : 1)));
    std::int32_t position = 0;
    for (item_cell* c = type->as<record_type_payload>()->elements; c; c = c->next, ++position) {
        expr_node* found = nullptr;
        expr_node* others = nullptr;
        std::int32_t at = 0;
        // at counts the associations; a positional one belongs to the element at the same
        // position. A direct match ends the search, while others is only remembered.
        for (element_cell* e = p->elements; e && !found; e = e->next, ++at) {
            if (!e->choices) {
                if (at == position) found = e->expr;
                continue;
            }
            for (choice_record* ch = e->choices; ch; ch = ch->next) {
                if (ch->kind == choice_name && ch->name && c->node && ch->name->name == c->node->name)
                    found = e->expr;
                else if (ch->kind == choice_others)
                    others = e->expr;
            }
        }
        if (!found) found = others;
        if (!found) fatal("C0034 : Internal error: eval_record_aggregate");
        v->elements[position] = eval_expr2const(found);
    }
    return v;
}

std::int32_t product_of_lengths(decl_node* array) {
    std::int64_t n = 1;
    for (item_cell* c = array->as<array_type_payload>()->indexes; c; c = c->next)
        n *= range_length(index_range(c->node));
    return static_cast<std::int32_t>(n);
}

// Scalars of one whole value of `type`.
std::int32_t scalar_size(decl_node* type) {
    decl_node* t = through_rangeless(type);
    if (!t || t->kind != kind_constrained_array) return 1;
    return product_of_lengths(t);
}

// Collects an array aggregate before its kind is chosen. Scalars go into reals and integers alike,
// so either can become the result; elements holds one pointer per position. n is the number of
// positions, m the scalars under each, follow the number of dimensions still below this one.
struct aggregate_buffer {
    double* reals;
    std::int32_t* integers;
    value_record** elements;
    std::int32_t n, m;
    int follow;
};

void assign_array_aggregate(aggregate_buffer& b, std::int64_t position, value_record* value) {
    if (position < 0 || position >= b.n) fatal("C0176 : Index or slice out of range");
    switch (value->kind) {
    case value_integer: b.integers[position] = value->integer; b.reals[position] = value->integer; return;
    case value_time:
    case value_real: b.reals[position] = value->real; b.integers[position] = real_to_integer(value->real); return;
    case value_real_array:
    case value_integer_array:
    case value_time_array:
    case value_record_kind:
    case value_composite_array:
        // With dimensions left below, the value is a sub-aggregate and is flattened: position 2
        // with m = 4 fills slots 8 to 11. In the last dimension, or for records and composite
        // arrays, it is kept whole as one element.
        if (b.follow > 0 && value->kind != value_record_kind && value->kind != value_composite_array) {
            for (std::int32_t j = 0; j < b.m && j < element_count(value); ++j) {
                double x = element_at(value, j);
                b.reals[position * b.m + j] = x;
                b.integers[position * b.m + j] = real_to_integer(x);
            }
        } else {
            b.elements[position] = value;
        }
        return;
    default: fatal("C0034 : Internal error: assign_array_aggregate");
    }
}

value_record* eval_array_aggregate(decl_node* aggregate) {
    EvalState& s = ev();
    auto* p = aggregate->as<aggregate_payload>();
    decl_node* type = through_rangeless(p->type);
    if (!type || type->kind != kind_constrained_array) not_constant();
    auto* a = type->as<array_type_payload>();
    // A nested aggregate finds its own depth in aggregate_dimension. With two dimensions the outer
    // one sees 0, sets 1 and has follow = 1; the inner one sees 1, sets 0 and has follow = 0. The
    // wrap to 0 lets an element that is an array of its own start afresh.
    const int saved = s.aggregate_dimension;
    // Restored by a destructor because the function is left by exceptions as well as by return.
    struct Restore {
        int& slot;
        int value;
        ~Restore() { slot = value; }
    } restore{s.aggregate_dimension, saved};
    s.aggregate_dimension = saved + 1 >= a->dimensions ? 0 : saved + 1;
    const int follow = a->dimensions - saved - 1;
    if (!a->indexes) not_constant();
    range_record* r = index_range(a->indexes->node);
    const bool ascending = range_direction(r) != 0;
    std::int32_t left = r->kind == range_integer ? r->left_int : real_to_integer(r->left_value);
    std::int32_t right = r->kind == range_integer ? r->right_int : real_to_integer(r->right_value);
    std::int64_t low = ascending ? left : right, high = ascending ? right : left;
    std::int64_t n = high < low ? 0 : high - low + 1;
    // Beyond 16777216 positions the evaluation gives up instead of allocating the buffers.
    if (n > (1 << 24)) not_constant();
    // Scalars per position: a type of 3 by 4 has 12, and 12 / 3 = 4.
    std::int64_t m = follow > 0 && n > 0 ? scalar_size(type) / n : 1;
    if (m < 1) m = 1;
    aggregate_buffer b{};
    b.n = static_cast<std::int32_t>(n);
    b.m = static_cast<std::int32_t>(m);
    b.follow = follow;
    const std::size_t slots = static_cast<std::size_t>(n * m > 0 ? n * m : 1);
    b.reals = static_cast<double*>(pool_alloc(sizeof(double) * slots));
    b.integers = static_cast<std::int32_t*>(pool_alloc(sizeof(std::int32_t) * slots));
    b.elements = static_cast<value_record**>(pool_alloc(sizeof(value_record*) * slots));
    auto position_of = [&](std::int64_t x) { return ascending ? x - low : high - x; };
    // others is spread over all positions first, and the explicit associations below overwrite it.
    // The reverse order would destroy them.
    for (element_cell* e = p->elements; e; e = e->next)
        for (choice_record* c = e->choices; c; c = c->next)
            if (c->kind == choice_others) {
                value_record* v = eval_expr2const(e->expr);
                for (std::int64_t i = 0; i < n; ++i) assign_array_aggregate(b, i, v);
            }
    std::int64_t next = ascending ? low : high;
    for (element_cell* e = p->elements; e; e = e->next) {
        if (!e->choices) {
            assign_array_aggregate(b, position_of(next), eval_expr2const(e->expr));
            next += ascending ? 1 : -1;
            continue;
        }
        // Evaluated at the first choice that needs it and shared by the rest of the association;
        // an association with others alone is not evaluated a second time.
        value_record* v = nullptr;
        for (choice_record* c = e->choices; c; c = c->next) {
            if (c->kind == choice_others) continue;
            if (!v) v = eval_expr2const(e->expr);
            if (c->kind == choice_range) {
                range_record* cr = eval_range(c->range);
                std::int64_t cl = cr->kind == range_integer ? cr->left_int : real_to_integer(cr->left_value);
                std::int64_t crt = cr->kind == range_integer ? cr->right_int : real_to_integer(cr->right_value);
                std::int64_t from = range_direction(cr) ? cl : crt, to = range_direction(cr) ? crt : cl;
                for (std::int64_t x = from; x <= to; ++x) assign_array_aggregate(b, position_of(x), v);
            } else {
                value_record* at = c->kind == choice_name ? eval_ident(c->name) : eval_expr2const(c->expr);
                assign_array_aggregate(b, position_of(integer_of(at)), v);
            }
        }
    }
    // The type, not the assigned values, picks the kind, and the matching buffer becomes the
    // storage of the value without a copy.
    value_record* v = make_value(type_class(type), p->type);
    v->integer = static_cast<std::int32_t>(n * m);
    switch (v->kind) {
    case value_real_array:
    case value_time_array: v->reals = b.reals; break;
    case value_integer_array: v->integers = b.integers; break;
    default:
        // Elements kept as pointers work for the last dimension only, and each position needs a
        // value.
        if (follow > 0) not_constant();
        v->integer = static_cast<std::int32_t>(n);
        v->elements = b.elements;
        for (std::int64_t i = 0; i < n; ++i)
            if (!b.elements[i]) not_constant();
        break;
    }
    return v;
}

}  // namespace

// ---------------------------------------------------------------- entry

[[noreturn]] void not_constant() { throw NotConstant{}; }

bool evaluating() { return ev().active; }

// Turns an object node into a constant in place. The evaluation that can give up comes before the
// first change to the node, so a failed one leaves it a variable.
void make_constant(decl_node* node) {
    auto* o = node->as<object_payload>();
    if (!o || !o->initial) not_constant();
    decl_node* type = o->object_type;
    value_record* v = eval_expr2const(o->initial);
    if (!v) not_constant();
    // The copy is needed because the evaluated value may belong to another node, whose expr and
    // type must not change.
    v = copy_value(v);
    v->expr = nullptr;
    if (type && !is_composite_type(type)) v->type = type;
    // Kind and payload change together: readers choose the payload's type by the kind, as
    // eval_ident does.
    node->kind = kind_constant;
    // On a constant the bit means an unconstrained declared subtype.
    node->flags &= ~flag_interface_constant;
    node->payload = v;
}

void fold_constant(decl_node* node) {
    if (!node || node->kind != kind_variable || !node->payload ||
        !(node->flags & flag_interface_constant))
        return;
    // Arrays and records stay variables here; object_value still converts them when a value is
    // asked for outside a call.
    if (is_composite_type(node->as<object_payload>()->object_type)) return;
    // Calling recover here would reset the depth and clear active under the running evaluation. A
    // give-up in this branch abandons the outer evaluation too.
    if (evaluating()) {
        // Entries do not nest: the generic is converted under the outer one.
        make_constant(node);
        return;
    }
    recover([node] { make_constant(node); });
}

// ---------------------------------------------------------------- values

value_record* make_value(int kind, decl_node* type) {
    value_record* v = new_value();
    v->kind = kind;
    v->type = type;
    return v;
}

value_record* integer_value(std::int32_t i, decl_node* type) {
    value_record* v = make_value(value_integer, type);
    v->integer = i;
    v->real = i;
    return v;
}

value_record* eval_expr2const(expr_node* e) {
    // Null in, null out: callers that need an operand test for it.
    if (!e) return nullptr;
    // A pending node only wraps its operand. Its sign moves to the operand by parity, two minuses
    // giving (1 + 1) % 2 = 0, and is cleared on the wrapper; otherwise a second evaluation of the
    // same tree would flip the sign again.
    if (e->op == op_pending) {
        expr_node* operand = e->left ? e->left : e->right;
        if (!operand) bad_operator();
        operand->sign = (operand->sign + e->sign) % 2;
        e->sign = 0;
        return eval_expr2const(operand);
    }
    value_record* v;
    if (e->op == op_leaf) {
        if (!e->operand) not_constant();
        v = eval_ident(e->operand);
    } else if ((e->op >= op_and && e->op <= op_sra) || e->op == op_to_integer || e->op == op_to_real) {
        v = eval_operation(e);
    } else {
        bad_operator();
    }
    if (!v) not_constant();
    return e->sign ? negated_value(v) : v;
}

// Central dispatch on the kind of a name; prefixes, calls and attributes come back here through
// recursion. A kind that is not listed gives up.
value_record* eval_ident(decl_node* node) {
    if (!node) not_constant();
    switch (node->kind) {
    case kind_enum_literal:
    case kind_constant:
    case kind_generic_constant: return payload_value(node);
    case kind_variable:
        if (!node->payload) not_constant();
        return object_value(node);
    case kind_attribute: {
        expr_node* value = node->payload ? node->as<attribute_payload>()->attribute_value : nullptr;
        if (!value) not_constant();
        return eval_expr2const(value);
    }
    case kind_alias:
        if (!node->payload) not_constant();
        return alias_value(node);
    case kind_selected_name: {
        decl_node* prefix = node->as<selected_name_payload>()->prefix;
        // A prefix that owns a declarative region makes this an expanded name for a declaration;
        // otherwise it selects a record element. The test against node and prefix stops a name
        // that resolves to itself from recursing without end.
        if (prefix && is_region_owner_kind(prefix->kind)) {
            decl_node* target = resolve_selected(node);
            if (!target || target == node || target == prefix) not_constant();
            return eval_ident(target);
        }
        return record_element(node);
    }
    case kind_indexed_name: return indexed_value(node);
    case kind_slice_name: return slice_value(node);
    case kind_attribute_name: return eval_attribute_name(node);
    case kind_aggregate: return eval_aggregate(node);
    case kind_call: {
        auto* p = node->as<call_payload>();
        return eval_call(p->subprogram, p->associations);
    }
    default: not_constant();
    }
}

value_record* eval_aggregate(decl_node* aggregate) {
    decl_node* type = through_rangeless(aggregate->as<aggregate_payload>()->type);
    if (type && type->kind == kind_record_type) return eval_record_aggregate(aggregate, type);
    return eval_array_aggregate(aggregate);
}

bool const_eq(const value_record* a, const value_record* b) {
    // The left operand's kind picks the comparison: with an integer on the left a real on the
    // right is converted to an integer first, with a real on the left both are compared as reals.
    switch (a->kind) {
    case value_integer:
    case value_access: return a->integer == (b->kind == value_integer || b->kind == value_access ? b->integer : real_to_integer(b->real));
    case value_time:
    case value_real: return a->real == as_real(b);
    case value_string:
        if (b->kind == value_string) return std::strcmp(a->text ? a->text : "", b->text ? b->text : "") == 0;
        return compare_arrays(a, b) == 0;
    case value_real_array:
    case value_integer_array:
    case value_time_array: return compare_arrays(a, b) == 0;
    case value_record_kind:
    case value_composite_array:
        // Composites are equal when kind, element count and each element match; two empty ones are
        // equal without their elements arrays being read.
        if (a->kind != b->kind || a->integer != b->integer) return false;
        for (std::int32_t i = 0; i < a->integer; ++i)
            if (!a->elements || !b->elements || !const_eq(a->elements[i], b->elements[i])) return false;
        return true;
    default: fatal("C0034 : Internal error: const_eq");
    }
}

namespace {

// Whether an array value of kind `array_kind` stores elements of kind
// `element_kind`.
bool holds_elements_of(int array_kind, int element_kind) {
    switch (element_kind) {
    case value_integer: return array_kind == value_integer_array;
    case value_time:
    case value_real: return array_kind == value_time_array;
    default: return true;
    }
}

}  // namespace

value_record* left_value_const(decl_node* type) {
    // Builds the default value of a type recursively: the leftmost value for scalars, one default
    // per element for records and arrays.
    decl_node* base = base_type(type);
    if (!base) fatal("C0034 : Internal error in left_value_const");
    switch (base->kind) {
    case kind_universal_type:
    case kind_enum_type:
    // type and not base is passed on, so a subtype's own range decides the leftmost value.
    case kind_physical_type: return eval_left(type);
    case kind_record_type: {
        std::int32_t count = 0;
        for (item_cell* c = base->as<record_type_payload>()->elements; c; c = c->next) ++count;
        value_record* v = make_value(value_record_kind, type);
        v->integer = count;
        v->elements = static_cast<value_record**>(mem_alloc(sizeof(value_record*) * (count > 0 ? count : 1)));
        std::int32_t i = 0;
        for (item_cell* c = base->as<record_type_payload>()->elements; c; c = c->next)
            v->elements[i++] = left_value_const(ident_type(c->node));
        return v;
    }
    case kind_access_type:
    // Access and file types have no left bound; their value is 0.
    case kind_file_type: return integer_value(0, type);
    case kind_constrained_array: {
        decl_node* element = base->as<array_type_payload>()->element_type;
        const std::int32_t n = product_of_lengths(base);
        value_record* left = left_value_const(element);
        value_record* v = make_value(type_class(base), type);
        // The length is set even if the elements are not kept below; static_array_aggregate reads
        // it as its stride.
        v->integer = n;
        const std::size_t slots = n > 0 ? static_cast<std::size_t>(n) : 1;
        // Scalars of another class than the array's (access values) are
        // not kept.
        if (!holds_elements_of(v->kind, left->kind)) return v;
        switch (left->kind) {
        case value_integer:
            v->integers = static_cast<std::int32_t*>(mem_alloc(sizeof(std::int32_t) * slots));
            for (std::int32_t i = 0; i < n; ++i) v->integers[i] = left->integer;
            break;
        case value_time:
        case value_real:
            v->reals = static_cast<double*>(mem_alloc(sizeof(double) * slots));
            for (std::int32_t i = 0; i < n; ++i) v->reals[i] = left->real;
            break;
        default:
            v->elements = static_cast<value_record**>(mem_alloc(sizeof(value_record*) * slots));
            // All positions point to the one element value, so none of them may be changed in
            // place.
            for (std::int32_t i = 0; i < n; ++i) v->elements[i] = left;
            break;
        }
        return v;
    }
    default: fatal("C0034 : Internal error in left_value_const");
    }
}

// A range whose bounds are known is returned as it is, so the result may be the caller's own
// record. A range of expressions is computed into a new record and stays unevaluated itself, since
// its bounds can differ from one call to the next.
range_record* eval_range(range_record* range) {
    if (!range) not_constant();
    if (range->kind != range_expr) return range;
    range_record* r = alloc_record<range_record>();
    r->range_type = range->range_type;
    value_record* left = eval_expr2const(range->left_expr);
    value_record* right = eval_expr2const(range->right_expr);
    if (!left || !right) not_constant();
    r->kind = left->kind == value_integer ? range_integer : range_real;
    r->left_value = as_real(left);
    r->left_int = integer_of(left);
    r->right_value = as_real(right);
    r->right_int = integer_of(right);
    r->direction_expr = new_leaf(const_node(range->direction_expr));
    return r;
}

// 1 is ascending, 0 descending. A range without a direction expression gives up.
int range_direction(range_record* range) {
    value_record* d = eval_expr2const(range->direction_expr);
    if (!d) not_constant();
    return integer_of(d) != 0 ? 1 : 0;
}

// Null ranges have length 0: 0 to -1 gives -1 - 0 + 1 = 0, and anything below is raised to 0. The
// 64-bit sum matters at the limits, where -2147483648 to 2147483647 gives 4294967296 and is cut to
// 2147483647.
std::int32_t range_length(range_record* range) {
    range_record* r = eval_range(range);
    const bool ascending = range_direction(r) != 0;
    std::int64_t n;
    if (r->kind == range_integer)
        n = ascending ? static_cast<std::int64_t>(r->right_int) - r->left_int + 1
                      : static_cast<std::int64_t>(r->left_int) - r->right_int + 1;
    else
        n = real_to_integer(ascending ? r->right_value - r->left_value + 1 : r->left_value - r->right_value + 1);
    if (n < 0) return 0;
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<std::int32_t>(n);
}

decl_node* const_node(expr_node* expr) {
    if (!expr) return nullptr;
    return anonymous_constant(copy_value(eval_expr2const(expr)));
}

bool is_composite_type(decl_node* type) {
    decl_node* t = base_type(type);
    return t && (t->kind == kind_constrained_array || t->kind == kind_unconstrained_array ||
                 t->kind == kind_record_type);
}

// Runs body under the evaluation in progress, or opens a recovery point if there is none. Nested,
// it returns true or not at all: a give-up passes through to the outer entry. A false result
// therefore comes from the outermost entry, and what body assigned before giving up must not be
// used.
bool evaluation_entry(const std::function<void()>& body) {
    if (evaluating()) {
        body();
        return true;
    }
    return recover(body);
}

}  // namespace tarn::elab
