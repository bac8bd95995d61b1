/*
 * Works out the type of an aggregate from its associations, the type of its elements and the types
 * the context expects. scan_choices condenses the associations into counts and bounds, and the
 * matching functions compare these with a record or array type. resolve_aggregate_type tries the
 * expected types in turn and falls back on make_array_aggregate, which builds an anonymous array
 * from the choices. expressions().aggregate_depth is shared state: it limits how far a search goes
 * down into element types and tells which dimension an array aggregate stands for. Association
 * types must be set before a record is matched, and binding or fixing choices rewrites them in
 * place.
 */
#include "analyzer/expressions/aggregates.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/semantics/call_name_checks.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/semantics/range_queries.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

// Starting values of the running least and greatest; redimension_counted reads a `least` still
// equal to no_least as no static position seen.
constexpr std::int32_t no_least = 100000;
constexpr std::int32_t no_greatest = -100000;

// The base type when it is an array with a payload, else null, so callers may read
// array_type_payload after a single null test.
decl_node* array_base(decl_node* type) {
    decl_node* t = base_type(type);
    return t && is_array_kind(t->kind) && t->payload ? t : nullptr;
}

// A null range is accepted and counts as not static.
bool is_static_integer_range(const range_record* r) { return r && r->kind == range_integer; }

// The static value of a declaration that a leaf could hold.
double node_value(decl_node* node) {
    // A declaration without a payload counts as 0 rather than as an error.
    if (!node->payload) return 0.0;
    // static_value takes an expression, so the node is wrapped in a leaf that lives on the stack
    // for this call only.
    expr_node leaf{};
    leaf.operand = node;
    return static_value(&leaf);
}

// A static integer range that holds no value.
bool node_direction_null(const range_record* r) {
    // A missing direction counts as ascending. `5 to 1` is null because 5 > 1, and `1 downto 5` is
    // null because 1 < 5, while `5 downto 1` holds five values.
    const std::int32_t l = r->left_int, h = r->right_int;
    expr_node* d = r->direction_expr;
    const bool ascending = !d || static_value(d) != 0;
    return ascending ? l > h : l < h;
}

// Record element names and unresolved names fail this test; scan_choices uses it to tell array
// choices from record choices.
bool is_constant_name(const decl_node* n) {
    return n && (n->kind == kind_constant || n->kind == kind_generic_constant ||
                 n->kind == kind_enum_literal);
}

// What a scan of the associations finds.
struct ChoiceScan {
    std::int64_t positions = 0;  // a range may cover all of INTEGER
    std::int32_t least = no_least;
    std::int32_t greatest = no_greatest;
    bool counts_known = true;  // every association's number of positions known
    bool all_static = true;    // every choice static
    bool has_choices = false;
    bool has_others = false;
    bool complete = true;  // nothing stopped the scan
    // Cleared by a positional association, by `others` and by a choice without a static value.
    // make_array_aggregate moves the bounds to the reference's index only when this is false, so
    // positions that were all named statically stay as written.
    bool only_static_named = true;
    bool ranges_or_generics = true;  // every choice a static range or a generic
    bool names_constant = true;      // every name choice a constant, generic or literal
    // Direction of the last static range scanned; null is read as ascending.
    expr_node* direction = nullptr;

    void extend(std::int32_t v) {
        least = std::min(least, v);
        greatest = std::max(greatest, v);
    }
    // A choice of one position, at `value` when it is static.
    void single(std::optional<double> value) {
        // The position is counted even when its value is unknown, so counts_known stays true: a
        // generic as choice still proves one position, though not which one.
        ++positions;
        if (value) {
            extend(real_to_integer(*value));
        } else {
            // Without a value the bounds are incomplete, so make_array_aggregate may not derive an
            // index range from least and greatest.
            all_static = complete = false;
            only_static_named = false;
        }
    }
};

// Scans the associations in order. Positional associations take positions
// from 0 and, with `positional_bounds`, extend the least and greatest
// position too.
ChoiceScan scan_choices(const element_cell* a, bool positional_bounds) {
    ChoiceScan s;
    // Counts positional associations only; a named association in between does not advance it.
    std::int32_t next = 0;
    for (; a; a = a->next) {
        // Three positional values give positions 3, and with positional_bounds also least 0 and
        // greatest 2. Without it the bounds stay at their starting values, which is why fits_index
        // asks for has_choices before comparing them.
        if (!a->choices) {
            if (positional_bounds) s.extend(next);
            ++next;
            ++s.positions;
            s.only_static_named = false;
            continue;
        }
        for (const choice_record* c = a->choices; c; c = c->next) {
            s.has_choices = true;
            switch (c->kind) {
            case choice_range:
                if (is_static_integer_range(c->range)) {
                    const std::int32_t l = c->range->left_int, r = c->range->right_int;
                    // The bounds are put in order first, so `3 downto 1` yields least 1, greatest
                    // 3 and three positions, just as `1 to 3` does.
                    const std::int32_t lo = std::min(l, r), hi = std::max(l, r);
                    const bool null = node_direction_null(c->range);
                    // Widened before subtracting, since the full 32-bit range has 4294967296
                    // positions. A null range adds none, yet its bounds are still recorded below.
                    if (!null) s.positions += std::int64_t{hi} - lo + 1;
                    s.extend(lo);
                    s.extend(hi);
                    s.direction = c->range->direction_expr;
                } else {
                    // A range without static integer bounds could cover any number of positions,
                    // so neither count nor bounds can be relied on afterwards.
                    s.counts_known = s.all_static = s.complete = false;
                    s.only_static_named = false;
                    s.ranges_or_generics = false;
                }
                break;
            case choice_name:
                // One name that is no constant, such as a record element, makes
                // redimension_counted refuse the array type.
                if (!is_constant_name(c->name)) s.names_constant = false;
                if (!c->name || c->name->kind != kind_generic_constant)
                    s.ranges_or_generics = false;
                // Only constants and enumeration literals contribute a value. A generic constant
                // passes the name test above but goes on as a position of unknown value.
                if (c->name &&
                    (c->name->kind == kind_constant || c->name->kind == kind_enum_literal))
                    s.single(node_value(c->name));
                else
                    s.single(std::nullopt);
                break;
            case choice_expr:
                s.ranges_or_generics = false;
                // An expression whose op is not 0 counts as one position without a value, even if
                // it is locally static.
                if (c->expr && locally_static(c->expr) && c->expr->op == 0)
                    s.single(static_value(c->expr));
                else
                    s.single(std::nullopt);
                break;
            default:
                // `others` stands for whatever positions are left, so the count is unknown and the
                // length tests are skipped for the whole aggregate.
                s.has_others = true;
                s.counts_known = s.all_static = s.complete = false;
                s.only_static_named = false;
                break;
            }
        }
    }
    return s;
}

// `left` and `right` are taken in source order: a descending range needs the greater bound first,
// as in integer_range(3, 1, false) for `3 downto 1`. The bounds are stored a second time in
// left_value and right_value, and both pairs have to agree.
range_record* integer_range(std::int32_t left, std::int32_t right, bool ascending) {
    range_record* r =
        new_integer_range(left, right, ascending ? standard().one_expr : standard().zero_expr,
                          standard().integer_subtype);
    r->left_value = left;
    r->right_value = right;
    return r;
}

// The range record is linked, not copied, so a later change to it would show in each index subtype
// that uses it.
decl_node* index_subtype_of(decl_node* base, range_record* range) {
    decl_node* s = declare(id_anonymous, kind_subtype);
    s->as<subtype_payload>()->base = base;
    s->as<subtype_payload>()->constraint = range;
    return s;
}

// Makes a new cell around an existing node. Lists are copied with it cell by cell so that an
// append to one list cannot lengthen the index list of another type.
item_cell* item_of(decl_node* node, item_cell* next = nullptr) {
    item_cell* cell = alloc_record<item_cell>();
    cell->node = node;
    cell->next = next;
    return cell;
}

// A new anonymous constrained array type of one dimension.
decl_node* anonymous_array(decl_node* element, decl_node* index) {
    decl_node* t = declare(id_anonymous, kind_constrained_array);
    if (!t->payload) alloc_payload(t);
    array_type_payload* a = t->as<array_type_payload>();
    // One index is all the associations of a single aggregate level can describe; further
    // dimensions are added by the callers that know the wanted array type.
    a->dimensions = 1;
    a->element_type = element;
    a->indexes = item_of(index);
    return t;
}

// The index subtypes of an array type, those of nested array element types
// after its own.
std::vector<decl_node*> all_indexes(decl_node* type) {
    // Entry i belongs to dimension i counted from the outside: a two-dimensional array of
    // one-dimensional arrays gives three entries. redimension_counted relies on this when it uses
    // the aggregate depth as subscript.
    std::vector<decl_node*> out;
    for (decl_node* t = array_base(type); t;
         t = array_base(t->as<array_type_payload>()->element_type))
        for (item_cell* c = t->as<array_type_payload>()->indexes; c; c = c->next)
            out.push_back(c->node);
    return out;
}

std::int32_t lower_int(decl_node* index) { return real_to_integer(get_lower(index, nullptr)); }
std::int32_t upper_int(decl_node* index) { return real_to_integer(get_upper(index, nullptr)); }
// Only a range kept as expressions counts as not static; bounds and lengths are compared just for
// indexes that pass this test.
bool static_index(decl_node* index) { return get_range_kind(index, nullptr) != range_expr; }

// The count and bound tests of an aggregate against one index.
bool fits_index(const ChoiceScan& s, decl_node* index) {
    // Only a proven mismatch rejects the index, so an absent or non-static one fits.
    if (!index || !static_index(index)) return true;
    // For an index `1 to 3`, the choices 0 | 1 | 2 pass this count with 3 positions and fail the
    // bound test below, because least is 0 and not 1.
    if (s.counts_known && s.positions != get_length(index, nullptr)) return false;
    // A purely positional aggregate has all_static set but no recorded bounds, so has_choices must
    // hold before they are compared.
    if (s.all_static && s.has_choices &&
        (s.least != lower_int(index) || s.greatest != upper_int(index)))
        return false;
    return true;
}

}  // namespace

// Adds up the dimensions along the chain of element types and gives 0 for what is no array, which
// ends the recursion. A two-dimensional array whose elements are one-dimensional arrays counts 3.
std::int32_t dimension_count(decl_node* type) {
    decl_node* t = array_base(type);
    if (!t) return 0;
    const array_type_payload* a = t->as<array_type_payload>();
    return a->dimensions + dimension_count(a->element_type);
}

// Fails on a second `others` anywhere in the aggregate, and when positional associations occur
// together with a range that is not static. The order of the associations is not tested here.
bool check_aggregate_choices(const element_cell* associations) {
    bool others = false, positional = false, loose_range = false;
    for (const element_cell* a = associations; a; a = a->next) {
        if (!a->choices) positional = true;
        for (const choice_record* c = a->choices; c; c = c->next) {
            if (c->kind == choice_others) {
                if (others) return false;
                others = true;
            }
            if (c->kind == choice_range && (!c->range || c->range->kind != range_integer))
                loose_range = true;
        }
    }
    return !(positional && loose_range);
}

namespace {

// One search for an aggregate's type among the types the context expects.
// Their element types nest, and the contexts share them: what is learnt of
// a type is kept for the rest of the search.
struct CandidateSearch {
    // May be null; then an array is never the result itself, and only records within the expected
    // types can match.
    decl_node* element;
    std::int32_t element_dims;
    element_cell* associations;
    // Keyed by what array_base returns, so that subtypes of one array share an entry.
    std::unordered_map<const decl_node*, std::int32_t> dims;  // of array bases
    std::unordered_map<const decl_node*, bool> record_below;  // of base types

    std::int32_t dimensions_of(decl_node* array);
    bool reaches_record(decl_node* type);
};

decl_node* candidate_within(CandidateSearch& search, decl_node* type);
decl_node* redimension_counted(decl_node* element, decl_node* t, element_cell* associations,
                               std::int32_t de, std::int32_t dt);

}  // namespace

// The first expected type that yields a candidate wins. The first pass fits array types at the
// current aggregate depth and searches the others; only when that fails does the second pass look
// inside the array types too.
decl_node* resolve_aggregate_type(decl_node* element, element_cell* associations) {
    decl_node* found = nullptr;
    CandidateSearch search{element, dimension_count(element), associations, {}, {}};
    for (const context_cell* cell = context_types(); cell && !found; cell = cell->next) {
        decl_node* t = cell->type;
        if (!t) continue;
        if (decl_node* array = array_base(t)) {
            // Fitting an array needs the element type, so without one the array contexts are left
            // to the second pass.
            if (element)
                found = redimension_counted(element, array, associations, search.element_dims,
                                            search.dimensions_of(array));
        } else {
            found = candidate_within(search, t);
        }
    }
    for (const context_cell* cell = context_types(); cell && !found; cell = cell->next)
        if (cell->type) found = candidate_within(search, cell->type);
    if (!element) return found;
    // No expected type fits, so the array type comes from the associations alone; the result is
    // null if they do not determine an index either.
    if (!found) return make_array_aggregate(element, associations, element);
    decl_node* u = base_type(found);
    // An unconstrained array gives no bounds, so a constrained one is built from the associations
    // and then takes its dimension count and further indexes from the unconstrained type. If none
    // can be built, the unconstrained type itself is the answer.
    if (u && u->kind == kind_unconstrained_array && u->payload) {
        decl_node* n = make_array_aggregate(element, associations, element);
        if (n && n->kind == kind_constrained_array) {
            array_type_payload* np = n->as<array_type_payload>();
            const array_type_payload* up = u->as<array_type_payload>();
            np->dimensions = up->dimensions;
            // The cells after the first index are shared with the unconstrained type, not copied,
            // so they must not be changed through the new type.
            if (np->indexes && up->indexes) np->indexes->next = up->indexes->next;
            np->base_array = u;
            return n;
        }
    }
    return found;
}

namespace {

bool array_dimensions_match(decl_node* element, decl_node* t, const element_cell* associations,
                            std::int32_t array_dims, std::int32_t element_dims);

std::int32_t CandidateSearch::dimensions_of(decl_node* array) {
    // The entry is made with 0 before the recursion, so a chain that came back to the same array
    // would end here instead of running on.
    auto [at, added] = dims.try_emplace(array, 0);
    if (!added) return at->second;
    const array_type_payload* a = array->as<array_type_payload>();
    decl_node* inner = array_base(a->element_type);
    const std::int32_t n = a->dimensions + (inner ? dimensions_of(inner) : 0);
    // Looked up again instead of written through `at`: the recursive call may have added entries,
    // and a rehash invalidates iterators.
    dims[array] = n;
    return n;
}

// Whether a record type lies at the end of the chain of array element
// types that starts at `type`.
bool CandidateSearch::reaches_record(decl_node* type) {
    decl_node* t = base_type(type);
    if (!t || !t->payload) return false;
    if (t->kind == kind_record_type) return true;
    if (!is_array_kind(t->kind)) return false;
    // The provisional false ends a chain that returns to a type still being examined.
    auto [at, added] = record_below.try_emplace(t, false);
    if (!added) return at->second;
    const bool found = reaches_record(t->as<array_type_payload>()->element_type);
    record_below[t] = found;
    return found;
}

// The candidate within `type`: the type itself, or an element type within
// it as deep as the aggregate is nested.
decl_node* candidate_within(CandidateSearch& search, decl_node* type) {
    decl_node* t = base_type(type);
    if (!t || !t->payload) return nullptr;
    // A reference to the shared depth: each step down into an element type lowers it and each way
    // back restores it, so nested calls and later contexts see the right value. At depth 0 only
    // the type itself is tried.
    int& depth = expressions().aggregate_depth;
    if (t->kind == kind_record_type) {
        if (record_associations_match(t, search.associations)) {
            // Binding waits until the whole record has matched, since it overwrites the choices
            // and a failed candidate must leave them as they were.
            bind_record_choices(t, search.associations);
            // Returns the type as passed in, not its base, so a subtype is kept.
            return type;
        }
        if (depth < 1) return nullptr;
        --depth;
        decl_node* found = nullptr;
        // The elements are tried in declaration order and the first one that leads to a candidate
        // ends the search.
        for (item_cell* e = t->as<record_type_payload>()->elements; e && !found; e = e->next)
            if (e->node) found = candidate_within(search, ident_type(e->node));
        ++depth;
        return found;
    }
    if (is_array_kind(t->kind)) {
        decl_node* array = array_base(type);
        decl_node* element = search.element;
        const std::int32_t dims = array ? search.dimensions_of(array) : -1;
        if (array && element &&
            array_dimensions_match(element, array, search.associations, dims,
                                   search.element_dims))
            return type;
        decl_node* inner = t->as<array_type_payload>()->element_type;
        // The counts only fall along the chain of element types: below a
        // count smaller than the one wanted only a record could match.
        const std::int32_t wanted = array_base(element) ? search.element_dims + 1 : 1;
        if (array && (!element || dims < wanted) && !search.reaches_record(inner))
            return nullptr;
        if (depth < 1) return nullptr;
        --depth;
        decl_node* found = candidate_within(search, inner);
        ++depth;
        return found;
    }
    return nullptr;
}

}  // namespace

decl_node* aggregate_type_candidate(decl_node* type, decl_node* element,
                                    element_cell* associations) {
    // Starts with empty tables, so nothing learnt here carries over to another search.
    CandidateSearch search{element, dimension_count(element), associations, {}, {}};
    return candidate_within(search, type);
}

bool record_associations_match(decl_node* record, const element_cell* associations) {
    item_cell* e = record->as<record_type_payload>()->elements;
    const element_cell* a = associations;
    // Leading positional associations are paired with the record's elements in order, and each
    // pair must have related types.
    for (; e && a && !a->choices; e = e->next, a = a->next)
        if (!e->node || !is_related(ident_type(e->node), a->type)) return false;
    // More positional values than the record has elements.
    if (a && !a->choices && !e) return false;
    std::vector<const choice_record*> matched;
    // Each element not taken by position needs a related value, either under its own name or
    // through `others`.
    for (; e; e = e->next) {
        if (!e->node) return false;
        decl_node* element_type = ident_type(e->node);
        bool found = false;
        for (const element_cell* r = a; r; r = r->next) {
            for (const choice_record* c = r->choices; c; c = c->next) {
                // Ranges and expressions cannot name a record element, so such a choice rules the
                // record out.
                if (c->kind == choice_range || c->kind == choice_expr) return false;
                if (c->kind == choice_others) {
                    if (is_related(element_type, r->type)) found = true;
                } else if (c->kind == choice_name && c->name && c->name->name == e->node->name) {
                    if (is_related(element_type, r->type)) {
                        found = true;
                        matched.push_back(c);
                    }
                }
            }
        }
        if (!found) return false;
    }
    // A name left unmatched is unknown to the record, already filled by position or of an
    // unrelated type. With elements x and y, (1, 2, x => 3) fails here, since both elements were
    // taken by position.
    for (const element_cell* r = a; r; r = r->next)
        for (const choice_record* c = r->choices; c; c = c->next)
            if (c->kind == choice_name &&
                std::find(matched.begin(), matched.end(), c) == matched.end())
                return false;
    return true;
}

// Replaces each choice name with the record's own element declaration of that name. Names the
// record lacks are left alone, so call it after record_associations_match has succeeded.
void bind_record_choices(decl_node* record, element_cell* associations) {
    for (element_cell* a = associations; a; a = a->next)
        for (choice_record* c = a->choices; c; c = c->next) {
            if (c->kind != choice_name || !c->name) continue;
            for (item_cell* e = record->as<record_type_payload>()->elements; e; e = e->next)
                if (e->node && e->node->name == c->name->name) {
                    c->name = e->node;
                    break;
                }
        }
}

namespace {

// Whether the associations fit array type `t` (`array_dims` dimensions in
// all) with elements of type `element` (`element_dims` of them).
bool array_dimensions_match(decl_node* element, decl_node* t, const element_cell* associations,
                            std::int32_t array_dims, std::int32_t element_dims) {
    // Positional associations give no bounds here: they fix how many elements there are, not where
    // the index starts.
    const ChoiceScan s = scan_choices(associations, false);
    decl_node* e = array_base(element);
    const array_type_payload* ta = t->as<array_type_payload>();
    decl_node* first_index = ta->indexes ? ta->indexes->node : nullptr;
    // With elements that are no arrays, the aggregate can fill only an array of one dimension in
    // all, and the element types must be related.
    if (!e) {
        if (array_dims != 1) return false;
        if (t->kind == kind_constrained_array && !fits_index(s, first_index)) return false;
        return is_related(element, ta->element_type);
    }
    // With array elements the aggregate itself adds exactly one dimension to theirs.
    if (array_dims != element_dims + 1) return false;
    if (t->kind == kind_constrained_array && e->kind == kind_constrained_array) {
        if (!fits_index(s, first_index)) return false;
        std::vector<decl_node*> ti = all_indexes(t), ei = all_indexes(e);
        // ti[0] was tested by fits_index, so the target's index i is paired with the element's
        // index i - 1. Lengths are compared, not bounds, and pairs with a non-static index are
        // passed over.
        for (std::size_t i = 1; i < ti.size() && i - 1 < ei.size(); ++i)
            if (static_index(ti[i]) && static_index(ei[i - 1]) &&
                get_length(ti[i], nullptr) != get_length(ei[i - 1], nullptr))
                return false;
    }
    return true;
}

}  // namespace

// For callers without a running search: the dimensions are counted afresh on each call.
bool array_associations_match(decl_node* element, decl_node* array,
                              const element_cell* associations) {
    decl_node* t = array_base(array);
    if (!t) return false;
    return array_dimensions_match(element, t, associations, dimension_count(t),
                                  dimension_count(element));
}

namespace {

// redimension_array for array base `t` with `dt` dimensions in all and an
// element of `de`.
decl_node* redimension_counted(decl_node* element, decl_node* t, element_cell* associations,
                               std::int32_t de, std::int32_t dt) {
    const int depth = expressions().aggregate_depth;
    const ChoiceScan s = scan_choices(associations, false);
    if (!s.names_constant) return nullptr;
    // The enclosing aggregates use up `depth` dimensions, this one uses one and its elements use
    // the rest. At depth 1 with one-dimensional elements the array must count 1 + 1 + 1 = 3.
    if (dt != depth + 1 + de) return nullptr;
    const std::vector<decl_node*> indexes = all_indexes(t);
    // Also guards the subscript below, since `depth` is used directly as an index into the list.
    if (depth < 0 || static_cast<std::size_t>(depth) >= indexes.size()) return nullptr;
    if (t->kind == kind_constrained_array && !s.has_others) {
        decl_node* index = indexes[depth];
        if (static_index(index) && s.positions != get_length(index, nullptr)) return nullptr;
        decl_node* e = array_base(element);
        if (e && e->kind == kind_constrained_array) {
            // The element may group the remaining dimensions differently, so only totals are
            // compared: remaining lengths 3 and 4 require an element array of 12.
            std::int64_t product = 1;
            for (std::size_t i = depth + 1; i < indexes.size(); ++i)
                product *= get_length(indexes[i], nullptr);
            if (product != array_element_count(e)) return nullptr;
        }
    }
    // The array type whose index is meant, and the dimension within it.
    decl_node* inner = t;
    std::int32_t r = depth;
    // Strips whole array types until the wanted dimension lies in `inner`. For a two-dimensional
    // array of one-dimensional arrays, depth 1 stays in the outer type with r = 1, while depth 2
    // moves to the element type with r = 0.
    while (r >= inner->as<array_type_payload>()->dimensions) {
        decl_node* next = array_base(inner->as<array_type_payload>()->element_type);
        if (!next) return nullptr;
        r -= inner->as<array_type_payload>()->dimensions;
        inner = next;
    }
    const array_type_payload* ia = inner->as<array_type_payload>();
    bool mismatch = false;
    // The length can agree while the positions do not, as with the choice `0 to 2` for an index `1
    // to 3`; the aggregate then gets a type with its own bounds.
    if (!contains_unconstrained(inner) && !s.has_others && s.has_choices && s.ranges_or_generics &&
        ia->indexes) {
        decl_node* first = ia->indexes->node;
        // Generics alone record no bounds, so there is nothing to compare and no mismatch is
        // assumed.
        if (s.least != no_least && (s.least != lower_int(first) || s.greatest != upper_int(first)))
            mismatch = true;
    }
    decl_node* result;
    if (mismatch || inner->kind != kind_constrained_array) {
        result = make_array_aggregate(element, associations, inner);
        // The associations do not determine an index, as with `others` alone, so the expected type
        // is used unchanged.
        if (!result) return inner;
        // Only a result that begins at the first dimension stands for the whole of `inner`; for r
        // > 0 it covers just a part and gets no base array.
        if (r == 0) result->as<array_type_payload>()->base_array = inner;
    } else if (r > 0) {
        // The aggregate is one slice of a multi-dimensional array: it takes the index of dimension
        // r, and the remaining dimensions are appended below.
        item_cell* index = ia->indexes;
        for (std::int32_t i = 0; i < r && index; ++i) index = index->next;
        if (!index) return nullptr;
        result = declare(id_anonymous, kind_constrained_array);
        if (!result->payload) alloc_payload(result);
        array_type_payload* ra = result->as<array_type_payload>();
        ra->dimensions = ia->dimensions - r;
        ra->element_type = element;
        ra->indexes = item_of(index->node);
    } else {
        return inner;
    }
    // A result for one index of a multi-dimensional array takes the
    // array's further indexes from its element type; an array whose
    // elements are arrays keeps them as its element type.
    if (ia->dimensions - r >= 2 && dimension_count(result) >= r + 2) {
        // The type changed here is always one made above, because a fitting `inner` was returned
        // already; no declared type is altered. Example: one index over a one-dimensional element
        // array becomes a two-dimensional array with the element type of that array.
        array_type_payload* ra = result->as<array_type_payload>();
        decl_node* e = array_base(ra->element_type);
        if (!e || dimension_count(e) != dimension_count(result) - ra->dimensions)
            fatal("C0034 : Internal error: redimension_array.1");
        const array_type_payload* ea = e->as<array_type_payload>();
        ra->dimensions = ia->dimensions - r;
        item_cell** tail = &ra->indexes;
        while (*tail) tail = &(*tail)->next;
        for (item_cell* c = ea->indexes; c; c = c->next) {
            *tail = item_of(c->node);
            tail = &(*tail)->next;
        }
        ra->element_type = ea->element_type;
    }
    return result;
}

}  // namespace

// Works for the current aggregate_depth. Null means the array cannot take the aggregate; the
// result may also be the given array's base or one of its element types.
decl_node* redimension_array(decl_node* element, decl_node* array, element_cell* associations) {
    decl_node* t = array_base(array);
    if (!t) return nullptr;
    return redimension_counted(element, t, associations, dimension_count(element),
                               dimension_count(t));
}

decl_node* make_array_aggregate(decl_node* element, const element_cell* associations,
                                decl_node* reference) {
    // Here positional associations do extend the bounds, numbered from 0, because the index range
    // is made from them.
    const ChoiceScan s = scan_choices(associations, true);
    decl_node* type = nullptr;
    // Accepts only choices without gaps: 2 | 3 | 4 span 3 with 3 positions, while 1 | 5 span 5
    // with 2. Requiring a position leaves a single null range to the branch below, which keeps it
    // as written.
    if (s.complete && s.positions > 0 &&
        static_cast<std::int64_t>(s.greatest) - s.least + 1 <= s.positions) {
        const bool ascending = !s.direction || static_value(s.direction) != 0;
        // A descending range has its greatest position on the left.
        range_record* r = ascending ? integer_range(s.least, s.greatest, true)
                                    : integer_range(s.greatest, s.least, false);
        type = anonymous_array(element, index_subtype_of(standard().integer_subtype, r));
    } else if (associations && !associations->next && associations->choices &&
               associations->choices->kind != choice_others) {
        const choice_record* c = associations->choices;
        decl_node* index;
        if (c->kind == choice_name) {
            if (c->name && c->name->kind == kind_constant) {
                const std::int32_t v = real_to_integer(node_value(c->name));
                range_record* r = integer_range(v, v, true);
                r->range_type = ident_type(c->name);
                index = index_subtype_of(ident_type(c->name), r);
            } else {
                // The value is not known yet, so both bounds are the same expression: an index of
                // exactly one position, wherever that will be.
                range_record* r = alloc_record<range_record>();
                r->kind = range_expr;
                r->left_expr = r->right_expr = new_leaf(c->name);
                r->direction_expr = standard().one_expr;
                r->range_type = ident_type(c->name);
                index = index_subtype_of(r->range_type, r);
            }
        } else if (c->kind == choice_expr) {
            range_record* r = alloc_record<range_record>();
            r->kind = range_expr;
            r->left_expr = r->right_expr = c->expr;
            r->direction_expr = standard().one_expr;
            r->range_type = standard().integer_subtype;
            index = index_subtype_of(standard().integer_subtype, r);
        } else if (c->kind == choice_range && c->range) {
            // The index subtype shares the choice's own range record. fix_aggregate_choices
            // therefore replaces a range instead of editing it.
            index = index_subtype_of(c->range->range_type, c->range);
        } else {
            fatal("C0034 : Internal error: make_array_aggregate");
        }
        type = anonymous_array(element, index);
    }
    // Null when nothing fixes the index, for example with `others` alone or several associations
    // that leave gaps; callers must expect it.
    if (!type) return nullptr;
    decl_node* ref = reference ? base_type(reference) : nullptr;
    // Positional values were numbered from 0, but in an array of the reference type they begin at
    // its index's lower bound. Three of them over an index starting at 1 move from `0 to 2` to `1
    // to 3`.
    if (ref && ref->kind == kind_unconstrained_array && ref->payload &&
        ref->as<array_type_payload>()->dimensions == 1 && !s.only_static_named) {
        const array_type_payload* ra = ref->as<array_type_payload>();
        array_type_payload* ta = type->as<array_type_payload>();
        ta->element_type = ra->element_type;
        decl_node* ref_index = ra->indexes ? ra->indexes->node : nullptr;
        decl_node* index = ta->indexes->node;
        range_record* r = index->as<subtype_payload>()->constraint;
        // A range kept as expressions has no static bounds to move and stays as it is.
        if (ref_index && r && r->kind == range_integer) {
            index->as<subtype_payload>()->base = base_type(ref_index);
            const std::int32_t length = get_length(index, nullptr);
            const std::int32_t start = lower_int(ref_index);
            const bool ascending = get_direction(index, nullptr) == 1;
            // Length and direction are kept, and only the lower bound moves to `start`.
            range_record* moved = ascending ? integer_range(start, start + length - 1, true)
                                            : integer_range(start + length - 1, start, false);
            moved->range_type = base_type(ref_index);
            index->as<subtype_payload>()->constraint = moved;
        }
    }
    return type;
}

// Choices of an enumeration type may have been resolved to a literal of another type with the same
// name. Each is looked up again by name for the array's first index, and its position replaced if
// it differs. Changes the aggregate's choices in place.
void fix_aggregate_choices(decl_node* aggregate) {
    aggregate_payload* g = aggregate->as<aggregate_payload>();
    decl_node* t = array_base(g->type);
    if (!t || !t->as<array_type_payload>()->indexes) return;
    decl_node* index = t->as<array_type_payload>()->indexes->node;
    decl_node* index_type = index;
    // The type behind the constraint is preferred to the anonymous subtype around it.
    if (index && index->kind == kind_subtype && index->as<subtype_payload>()->constraint)
        index_type = index->as<subtype_payload>()->constraint->range_type;
    // Has to stay alive to the end: the lookups in remap and the read of context_types()->type
    // below depend on the expected index type.
    ExpectedType context(index_type);
    // The position of the visible literal named like the literal at
    // `position` of the enumeration type `type`.
    auto remap = [](decl_node* type, std::int32_t position) {
        // Goes from position to literal name to the visible literal's position. If `b` is at 1 in
        // (a, b) but the visible `b` is the first of (b, c), 1 becomes 0. The position comes back
        // unchanged when the type is no enumeration or no literal is found.
        decl_node* e = base_type(type);
        if (!e || e->kind != kind_enum_type || !e->payload) return position;
        for (item_cell* c = e->as<enum_type_payload>()->literals; c; c = c->next) {
            if (!c->node || !c->node->payload || real_to_integer(node_value(c->node)) != position)
                continue;
            decl_node* literal = lookup_ident_kind(c->node->name, kind_enum_literal);
            if (!literal || !literal->payload) return position;
            return real_to_integer(node_value(literal));
        }
        return position;
    };
    for (element_cell* a = g->elements; a; a = a->next)
        for (choice_record* c = a->choices; c; c = c->next) {
            if (c->kind == choice_name && c->name &&
                (c->name->kind == kind_constant || c->name->kind == kind_enum_literal)) {
                decl_node* type = ident_type(c->name);
                decl_node* b = base_type(type);
                if (!b || b->kind != kind_enum_type) continue;
                const std::int32_t old = real_to_integer(node_value(c->name));
                const std::int32_t now = remap(type, old);
                if (now == old) continue;
                // The value is copied because the old record belongs to the declared constant or
                // literal, which other expressions may use.
                value_record* v = copy_value(c->name->as<value_record>());
                v->integer = now;
                v->real = now;
                v->type = context_types()->type;
                c->name = anonymous_constant(v);
            } else if (c->kind == choice_range && c->range && c->range->kind == range_integer) {
                decl_node* b = base_type(c->range->range_type);
                if (!b || b->kind != kind_enum_type) continue;
                const std::int32_t left = remap(c->range->range_type, c->range->left_int);
                const std::int32_t right = remap(c->range->range_type, c->range->right_int);
                if (left == c->range->left_int && right == c->range->right_int) continue;
                range_record* r = alloc_record<range_record>();
                // The structure copy overwrites the whole record, so the new record's own id is
                // saved first and put back after it. Direction and range type come over with the
                // copy.
                const std::int32_t id = r->object_id;
                *r = *c->range;
                r->object_id = id;
                r->left_int = left;
                r->right_int = right;
                r->left_value = left;
                r->right_value = right;
                c->range = r;
            }
        }
}

// Goes through all associations and reports once at the end, however many of them are improper. A
// base type that is neither record nor array leaves only the test of the expressions.
bool check_target_aggregate(decl_node* type, const element_cell* associations) {
    decl_node* t = base_type(type);
    bool improper = false;
    for (const element_cell* a = associations; a; a = a->next) {
        if (!a->expr || a->expr->op != 0) improper = true;
        for (const choice_record* c = a->choices; c; c = c->next) {
            // Record elements are named by simple names; the statement's
            // target checks judge the choices of a record target.
            if (t && t->kind == kind_record_type && c->kind != choice_name) improper = true;
            if (t && is_array_kind(t->kind)) {
                // Which elements a target covers has to be known statically, so array ranges need
                // static integer bounds.
                if (c->kind == choice_range && !is_static_integer_range(c->range)) improper = true;
                if (c->kind == choice_name && !is_constant_name(c->name) &&
                    !(c->name && c->name->kind == kind_generic_constant))
                    improper = true;
            }
        }
    }
    if (improper) print_error("C0035 : Improper aggregate for a target");
    return !improper;
}

// Elements of one constrained array type give an array of them, indexed from 0: three elements
// yield `0 to 2`. In the other cases, equal scalar types included, the result is an anonymous
// record with the given nodes as elements, in order.
decl_node* target_aggregate_type(decl_node* same, decl_node* const* elements, std::int32_t count) {
    decl_node* b = base_type(same);
    if (same && b && b->kind == kind_constrained_array) {
        range_record* r = integer_range(0, count - 1, true);
        return anonymous_array(same, index_subtype_of(standard().integer_subtype, r));
    }
    decl_node* record = declare(id_anonymous, kind_record_type);
    if (!record->payload) alloc_payload(record);
    item_cell** tail = &record->as<record_type_payload>()->elements;
    for (std::int32_t i = 0; i < count; ++i) {
        *tail = item_of(elements[i]);
        // Moving the tail pointer along keeps the elements in the order given, which positional
        // matching against this record depends on.
        tail = &(*tail)->next;
    }
    return record;
}

}  // namespace tarn
