/*
 * Rewrites indexed names, slices and 'EVENT attributes on aliases and aggregates into names on the
 * objects behind them, as far as static knowledge allows. For an alias, an index becomes its
 * distance from the left end of the alias, which is then applied from the left end of the aliased
 * object, one alias of a chain at a time. For an aggregate, static indexes are matched against the
 * choices, and an index or slice that cannot be matched comes back unchanged. The alias functions
 * edit the name in place, while the aggregate index and slice functions return the node to use
 * instead.
 */
#include "elaborator/walker/static_names.h"

#include <cstring>
#include <vector>

#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"
#include "elaborator/names/scopes.h"
#include "elaborator/names/type_relations.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

// Follows base links to a type that is not a subtype, or to a subtype without a usable base. A
// subtype that is its own base ends the walk, and the guard ends longer cycles. Null gives null.
decl_node* through_subtypes(decl_node* t) {
    for (int guard = 0; t && t->kind == kind_subtype && t->payload && t->as<subtype_payload>()->base &&
                        t->as<subtype_payload>()->base != t && guard < 10000;
         ++guard)
        t = t->as<subtype_payload>()->base;
    return t;
}

namespace {

// The first index subtype of an array type (through subtypes), or none.
decl_node* first_index(decl_node* type) {
    decl_node* t = through_subtypes(type);
    if (!t || !is_array_kind(t->kind) || !t->payload || !t->as<array_type_payload>()->indexes) return nullptr;
    return t->as<array_type_payload>()->indexes->node;
}

}  // namespace

range_record* first_range(decl_node* type) {
    decl_node* index = first_index(type);
    return index && index->kind == kind_subtype && index->payload ? index->as<subtype_payload>()->constraint
                                                                    : nullptr;
}

// 1 ascending, 0 descending, -1 not known before the simulation.
int static_direction(const range_record* r) {
    if (!r) return -1;
    const expr_node* d = r->direction_expr;
    // A range without a direction expression counts as ascending, whereas a missing range, or a
    // direction that is not a plain constant, is unknown.
    if (!d) return 1;
    if (d->op != 0 || !d->operand || d->operand->kind != kind_constant) return -1;
    return d->operand->as<value_record>()->integer != 0 ? 1 : 0;
}

namespace {

// Flips the sign of the node itself rather than building a new one, so two calls cancel out: 0
// becomes 1 and then 0 again. map_alias_index relies on this when both alias and object are
// descending.
expr_node* negated(expr_node* e) {
    e->sign = (e->sign + 1) % 2;
    return e;
}

}  // namespace

expr_node* integer_leaf(std::int32_t i) {
    value_record* v = new_value();
    v->kind = value_integer;
    v->integer = i;
    v->real = i;
    v->type = standard().integer_subtype;
    return new_leaf(anonymous_constant(v));
}

namespace {

// The left bound of a range as an expression.
expr_node* range_left_expr(range_record* r) {
    // A real bound is turned into an integer first. Null means that the kind offers no left bound,
    // on which map_sliced_alias stops.
    switch (r->kind) {
    case range_expr: return r->left_expr;
    case range_integer:
    case range_physical: return integer_leaf(r->left_int);
    case range_real: return integer_leaf(real_to_integer(r->left_value));
    default: return nullptr;
    }
}

decl_node* standard_attribute(int id) {
    for (decl_cell* c = standard().standard_package->as<package_payload>()->region->first; c; c = c->next)
        if (c->node && c->node->name == id && c->node->kind == kind_attribute) return c->node;
    fatal("C0034 : Internal error: attribute_expr");
}

bool static_leaf(expr_node* e) { return e && e->op == 0 && e->sign == 0 && locally_static(e); }

std::int32_t static_integer(expr_node* e) { return real_to_integer(static_value(e)); }

// An element expression that is a single operand of an array type with
// integer bounds: its first index range.
range_record* operand_range(expr_node* e) {
    if (!e || e->op != 0 || e->sign || !e->operand) return nullptr;
    range_record* r = first_range(ident_type(e->operand));
    return r && r->kind == range_integer ? r : nullptr;
}

}  // namespace

decl_node* indexed_by(decl_node* prefix, std::int32_t index) {
    decl_node* name = new_anon_node(kind_indexed_name);
    auto* p = name->as<indexed_name_payload>();
    p->prefix = prefix;
    p->indexes = alloc_record<expr_cell>();
    p->indexes->expr = integer_leaf(index);
    return name;
}

namespace {

bool contains(std::int32_t lo, std::int32_t hi, std::int32_t k) { return lo <= k && k <= hi; }

}  // namespace

// The parameter asks for the first dimension. A new leaf is built on each call, which lets
// map_alias_index negate it without touching another expression.
expr_node* attribute_expr(decl_node* prefix, int attribute) {
    decl_node* name = declare(id_anonymous, kind_attribute_name);
    auto* p = name->as<attribute_name_payload>();
    p->prefix = prefix;
    p->attribute = standard_attribute(attribute);
    p->parameter = standard().one_expr;
    return new_leaf(name);
}

decl_node* constrained_subtype(decl_node* array, range_record* range) {
    decl_node* base = through_subtypes(array);
    decl_node* type = new_anon_node(kind_constrained_array);
    std::memcpy(type->payload, base->payload, sizeof(array_type_payload));
    auto* a = type->as<array_type_payload>();
    a->object_id = 0;
    a->dimensions = 1;
    decl_node* index = new_anon_node(kind_subtype);
    // Copying the old index subtype keeps its base, so that only the constraint changes; without
    // one, the index falls back to integer. range is stored as it is, shared with the caller.
    if (decl_node* old = first_index(base); old && old->kind == kind_subtype && old->payload)
        std::memcpy(index->payload, old->payload, sizeof(subtype_payload));
    else
        index->as<subtype_payload>()->base = standard().integer_subtype;
    index->as<subtype_payload>()->object_id = 0;
    index->as<subtype_payload>()->constraint = range;
    a->indexes = alloc_record<item_cell>();
    a->indexes->node = index;
    return type;
}

expr_node* map_alias_index(decl_node* alias, expr_node* i) {
    auto* a = alias->as<alias_payload>();
    // An unknown direction would be taken as descending here, so it has to be ruled out
    // beforehand; map_indexed_alias and map_sliced_alias do so through mappable_alias.
    const bool ascending = static_direction(first_range(a->alias_subtype)) == 1;
    // After this step i + b is the distance from the left end of the alias: i - low when
    // ascending, high - i when descending. For an alias 7 downto 0 and index 5, b is 7, i becomes
    // -5 and the distance is 2.
    expr_node* b;
    if (ascending) {
        b = negated(attribute_expr(alias, id_low));
    } else {
        b = attribute_expr(alias, id_high);
        i = negated(i);
    }
    decl_node* x = a->aliased_name;
    expr_node* result;
    decl_node* type = x->kind == kind_slice_name ? nullptr : through_subtypes(ident_type(x));
    range_record* r = x->kind == kind_slice_name ? x->as<slice_name_payload>()->range
                      : type && type->kind == kind_constrained_array ? first_range(type)
                                                                      : nullptr;
    if (r) {
        expr_node* left = range_left_expr(r);
        // Counts the distance down from left for a descending object and up for an ascending one.
        // With the distance of 2 from above, an object 15 downto 8 gives 5 + (15 - 7) = 13, and
        // one of 8 to 15 gives -5 + (7 + 8) = 10.
        if (static_direction(r) == 0)
            result = new_operation(op_add, negated(i), new_operation(op_sub, left, b));
        else
            result = new_operation(op_add, i, new_operation(op_add, b, left));
    } else if (type && type->kind == kind_unconstrained_array) {
        // The bounds of an unconstrained object are not known from its type, so the direction
        // becomes arithmetic: 1 gives a step of 1 * 2 - 1 = 1, 0 gives -1, and step times distance
        // is added to 'LEFT.
        expr_node* up = new_operation(op_to_integer, attribute_expr(x, id_direction_attribute), nullptr);
        expr_node* step = new_operation(op_sub, new_operation(op_mul, up, integer_leaf(2)), integer_leaf(1));
        result = new_operation(op_add, new_operation(op_mul, step, new_operation(op_add, i, b)),
                               attribute_expr(x, id_left));
    } else {
        fatal("C0034 : Internal error in map_alias_index");
    }
    return fold_expr(result);
}

namespace {

// An alias whose first index has a static direction: its indexes map.
bool mappable_alias(const decl_node* prefix) {
    if (!prefix || prefix->kind != kind_alias || !prefix->payload) return false;
    auto* a = prefix->as<alias_payload>();
    decl_node* index = first_index(a->alias_subtype);
    return a->aliased_name && index && index->kind == kind_subtype && index->payload &&
           static_direction(index->as<subtype_payload>()->constraint) >= 0;
}

}  // namespace

bool map_indexed_alias(decl_node* indexed) {
    auto* p = indexed->as<indexed_name_payload>();
    // An alias may stand for another alias, so each round peels one, changing index and prefix
    // together. If a later alias cannot be mapped, false is returned but the rounds already done
    // stay. Only the first index is translated; further ones are kept.
    while (p->prefix && p->prefix->kind == kind_alias) {
        if (!mappable_alias(p->prefix) || !p->indexes) return false;
        p->indexes->expr = map_alias_index(p->prefix, p->indexes->expr);
        p->prefix = p->prefix->as<alias_payload>()->aliased_name;
    }
    return true;
}

void map_sliced_alias(decl_node* slice) {
    auto* p = slice->as<slice_name_payload>();
    while (mappable_alias(p->prefix)) {
        decl_node* alias = p->prefix;
        range_record* old = p->range;
        expr_node* left = range_left_expr(old);
        expr_node* right = old->kind == range_expr ? old->right_expr
                                                   : integer_leaf(old->kind == range_real ? real_to_integer(old->right_value)
                                                                                          : old->right_int);
        if (!left || !right) return;
        range_record* r = alloc_record<range_record>();
        *r = *old;
        r->object_id = 0;
        r->kind = range_expr;
        // Each bound is mapped by itself, and the direction then comes from the aliased name: with
        // an alias 7 downto 0 of an object 8 to 15, the slice 5 downto 2 becomes 10 to 13.
        r->left_expr = map_alias_index(alias, left);
        r->right_expr = map_alias_index(alias, right);
        decl_node* x = alias->as<alias_payload>()->aliased_name;
        decl_node* type = x->kind == kind_slice_name ? nullptr : through_subtypes(ident_type(x));
        if (x->kind == kind_slice_name)
            r->direction_expr = x->as<slice_name_payload>()->range->direction_expr;
        else if (type && type->kind == kind_constrained_array && first_range(type))
            r->direction_expr = first_range(type)->direction_expr;
        else if (type && type->kind == kind_unconstrained_array)
            r->direction_expr = attribute_expr(x, id_direction_attribute);
        else
            fatal("C0034 : Internal error in map_sliced_alias");
        p->range = r;
        scan_range(r);
        p->prefix = x;
    }
}

decl_node* index_aggregate(decl_node* indexed) {
    auto* p = indexed->as<indexed_name_payload>();
    // Only a single static index can be matched; a name with several indexes, or with one not
    // known yet, comes back as it is.
    if (!p->indexes || p->indexes->next || !static_leaf(p->indexes->expr)) return indexed;
    const std::int32_t k = static_integer(p->indexes->expr);
    for (element_cell* e = p->prefix->as<aggregate_payload>()->elements; e; e = e->next) {
        const bool single = e->expr && e->expr->op == 0 && !e->expr->sign && e->expr->operand;
        for (choice_record* c = e->choices; c; c = c->next) {
            switch (c->kind) {
            case choice_name:
                if (single && c->name && c->name->kind == kind_constant &&
                    c->name->as<value_record>()->kind == value_integer &&
                    c->name->as<value_record>()->integer == k)
                    return e->expr->operand;
                break;
            case choice_expr:
                if (single && static_leaf(c->expr) && static_integer(c->expr) == k) return e->expr->operand;
                break;
            case choice_range: {
                const range_record* r = c->range;
                range_record* target = operand_range(e->expr);
                if (!r || r->kind != range_integer || !target) break;
                const bool up = static_direction(r) != 0;
                if (!contains(up ? r->left_int : r->right_int, up ? r->right_int : r->left_int, k)) break;
                // The element of a range choice is itself an array, so k selects by distance from
                // the left end. With choice 4 to 7, k = 5 and an operand 3 downto 0, offset is 1
                // and at is 3 - 1 = 2.
                const std::int32_t offset = up ? k - r->left_int : r->left_int - k;
                const std::int32_t at = static_direction(target) != 0 ? target->left_int + offset
                                                                       : target->left_int - offset;
                decl_node* element = indexed_by(e->expr->operand, at);
                // The new name may itself index an alias or an aggregate, so it is scanned at
                // once; scan_id takes element by address and may replace it.
                scan_id(&element);
                return element;
            }
            default: break;
            }
        }
    }
    return indexed;
}

decl_node* slice_aggregate(decl_node* slice) {
    auto* p = slice->as<slice_name_payload>();
    const range_record* s = p->range;
    if (!s || s->kind != range_integer) return slice;
    const bool up = static_direction(s) != 0;
    const std::int32_t lo = up ? s->left_int : s->right_int, hi = up ? s->right_int : s->left_int;
    auto* aggregate = p->prefix->as<aggregate_payload>();
    // Every choice must be static; a range choice must lie wholly inside or
    // wholly outside the slice.
    for (element_cell* e = aggregate->elements; e; e = e->next) {
        // An element without choices has no index to compare, so the slice is left alone. Checking
        // the elements before building means that a refusal leaves nothing half made.
        if (!e->choices) return slice;
        for (choice_record* c = e->choices; c; c = c->next) {
            switch (c->kind) {
            case choice_name:
                if (!c->name || c->name->kind != kind_constant || c->name->as<value_record>()->kind != value_integer)
                    return slice;
                break;
            case choice_expr:
                if (!static_leaf(c->expr)) return slice;
                break;
            case choice_range: {
                const range_record* r = c->range;
                if (!r || r->kind != range_integer || c != e->choices || c->next || !operand_range(e->expr))
                    return slice;
                const bool rup = static_direction(r) != 0;
                const std::int32_t rlo = rup ? r->left_int : r->right_int, rhi = rup ? r->right_int : r->left_int;
                // For a slice 3 downto 0, the choice 7 downto 4 is outside and 3 downto 0 is
                // inside. A choice 4 downto 2 overlaps in part and would need its operand cut, so
                // the slice is refused.
                const bool inside = lo <= rlo && rhi <= hi, outside = rhi < lo || rlo > hi;
                if (!inside && !outside) return slice;
                break;
            }
            default: return slice;
            }
        }
    }
    decl_node* copy = new_anon_node(kind_aggregate);
    auto* q = copy->as<aggregate_payload>();
    q->type = aggregate->type ? constrained_subtype(aggregate->type, p->range) : nullptr;
    element_cell** tail = &q->elements;
    int kept = 0;
    for (element_cell* e = aggregate->elements; e; e = e->next) {
        choice_record* choices = nullptr;
        choice_record** ctail = &choices;
        for (choice_record* c = e->choices; c; c = c->next) {
            bool keep;
            if (c->kind == choice_name)
                keep = contains(lo, hi, c->name->as<value_record>()->integer);
            else if (c->kind == choice_expr)
                keep = contains(lo, hi, static_integer(c->expr));
            else
                keep = contains(lo, hi, c->range->left_int) && contains(lo, hi, c->range->right_int);
            if (!keep) continue;
            // Choices and cells are copied because their links change, while the source aggregate
            // must keep its own lists. The element expressions stay shared.
            auto* kept_choice = alloc_record<choice_record>();
            *kept_choice = *c;
            kept_choice->next = nullptr;
            *ctail = kept_choice;
            ctail = &kept_choice->next;
        }
        if (!choices) continue;
        auto* cell = alloc_record<element_cell>();
        *cell = *e;
        cell->choices = choices;
        cell->next = nullptr;
        *tail = cell;
        tail = &cell->next;
        ++kept;
    }
    // only is null when nothing was kept, which is why kept is tested first. In the example above,
    // the slice 3 downto 0 yields the operand of that choice itself, without an aggregate around
    // it.
    element_cell* only = q->elements;
    if (kept == 1 && (!only->choices || !only->choices->next) && only->expr && only->expr->op == 0 &&
        !only->expr->sign)
        return only->expr->operand;
    return copy;
}

expr_node* event_of_aggregate(expr_node* leaf) {
    decl_node* name = leaf->operand;
    if (!name || name->kind != kind_attribute_name || !name->payload) return nullptr;
    auto* p = name->as<attribute_name_payload>();
    if (!p->attribute || p->attribute->name != id_event || !p->prefix || p->prefix->kind != kind_aggregate)
        return nullptr;
    element_cell* first = p->prefix->as<aggregate_payload>()->elements;
    if (!first || !first->expr || first->expr->op != 0) return nullptr;
    if (!first->next) {
        p->prefix = first->expr->operand;
        return leaf;
    }
    // Right-nested: a'EVENT or (b'EVENT or c'EVENT).
    expr_node* chain = nullptr;
    std::vector<decl_node*> operands;
    for (element_cell* e = first; e; e = e->next) {
        if (!e->expr || e->expr->op != 0) fatal("C0034 : Internal error in scan_subexpr");
        operands.push_back(e->expr->operand);
    }
    // Runs backwards so that the last operand starts the chain and each earlier one is put in
    // front of it as the left side of an or.
    for (auto it = operands.rbegin(); it != operands.rend(); ++it) {
        decl_node* event = declare(id_anonymous, kind_attribute_name);
        auto* q = event->as<attribute_name_payload>();
        q->prefix = *it;
        q->attribute = p->attribute;
        expr_node* one = new_leaf(event);
        chain = chain ? new_operation(op_or, one, chain) : one;
    }
    // The result is written into the leaf passed in, so that expressions already pointing at it
    // see the change. sign is not copied, so a negation on the leaf then applies to the whole
    // chain.
    leaf->op = chain->op;
    leaf->left = chain->left;
    leaf->right = chain->right;
    leaf->operand = chain->operand;
    return leaf;
}

}  // namespace tarn::elab
