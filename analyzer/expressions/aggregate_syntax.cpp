/*
 * Parses the elements of VHDL aggregates into cells hanging off an aggregate node, then settles
 * the node's type. Every element goes through element_association, which fills one cell with
 * choices and value and returns the value's type; the callers merge these types into a common one
 * and hand it to type resolution. What stands before `=>` may be read as an expression before it
 * is known to be a choice, and choices_after_first_expression converts it afterwards. The stack of
 * expected types steers the parsing of values and is consulted again when literals turn out to
 * have been typed too early. Errors put the error type in the node, so parsing can go on with a
 * typed aggregate.
 */
#include "analyzer/expressions/aggregate_syntax.h"

#include <vector>

#include "analyzer/expressions/aggregates.h"
#include "analyzer/expressions/calls.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/expressions/literals.h"
#include "analyzer/expressions/names.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/expressions/primaries.h"
#include "analyzer/semantics/range_queries.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/declarations/scalar_types.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/statements/statement_state.h"
#include "analyzer/declarations/subtype_indications.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

// Folds a choice range; one that is not locally static becomes 0 to 0.
range_record* folded_choice_range(range_record* range) {
    if (!range) return range;
    fold_range(range);
    // The kind is tested after folding: a range whose bounds could not be folded is still a
    // range_expr here.
    if (range->kind == range_expr) {
        print_error("C0101 : Choice ranges must have constant bounds");
        // Integer, real and expression bounds are all overwritten, so that no field still
        // describes the rejected range, whichever of them a later reader uses.
        range->kind = range_integer;
        range->left_int = range->right_int = 0;
        range->left_value = range->right_value = 0.0;
        range->left_expr = range->right_expr = nullptr;
        range->direction_expr = standard().one_expr;
        range->range_type = standard().integer_subtype;
    }
    return range;
}

choice_record* new_choice(int kind) {
    choice_record* c = alloc_record<choice_record>();
    c->kind = kind;
    return c;
}

// A declaration whose simple name cannot be a value: standing alone as a
// choice, the name is a record element's.
bool names_no_value(const decl_node* n) {
    // Only the declaration is judged here; callers check for themselves that the name is directly
    // followed by `=>` or `|`.
    return is_region_owner_kind(n->kind) ||
           kind_in(n->kind, {kind_attribute, kind_unresolved, kind_component});
}

choice_record* range_choice(range_record* range) {
    // A null range still gives a choice, of kind choice_range with a null range, because
    // folded_choice_range passes null through.
    choice_record* c = new_choice(choice_range);
    c->range = folded_choice_range(range);
    return c;
}

// A kind-2 choice of a single operand names it; a name of RANGE or
// REVERSE_RANGE stands for its range.
void normalize_choice(choice_record* c) {
    // The two steps build on each other: the leaf expression a'range first becomes a choice_name
    // holding the attribute name, and the second step then turns that into a choice_range. Running
    // this twice on one choice is harmless, which matters because more_choices normalizes a first
    // choice that choice() has already handled.
    if (c->kind == choice_expr && c->expr && c->expr->op == 0 && c->expr->operand) {
        c->kind = choice_name;
        c->name = c->expr->operand;
    }
    if (c->kind == choice_name && c->name && c->name->kind == kind_attribute_name) {
        const decl_node* attribute = c->name->as<attribute_name_payload>()->attribute;
        const int id = attribute ? attribute->name : 0;
        if (id == id_range_attribute || id == id_reverse_range) {
            // The attribute name is wrapped in a leaf because range_attribute works on an
            // expression. The name field keeps its old value, so readers must go by the kind to
            // know which field counts.
            expr_node* leaf = new_leaf(c->name);
            c->kind = choice_range;
            c->range = range_attribute(alloc_record<range_record>(), leaf);
        }
    }
}

// The expression choice `e` of type `type`, or the range it begins.
choice_record* expression_choice(expr_node* e, decl_node* type, decl_node* expected,
                                 const token_set* stop) {
    // The token after the expression decides: in `3 to 5`, `e` is 3 and becomes the left bound,
    // while before `=>` or `|` it is the whole choice.
    if (token_kind() == kw_to || token_kind() == kw_downto)
        return range_choice(range_after_left_bound(e, type, stop));
    choice_record* c = new_choice(choice_expr);
    c->expr = fold_expr(e);
    // Aggregates pass no expected type, so their choices skip this check and are judged when the
    // aggregate is finished.
    if (expected) compatible_type(type, expected, true);
    return c;
}

// The element type of the one-dimensional array type the context expects:
// it types the values of an array aggregate's elements.
decl_node* array_element_context_type() {
    // Only the top of the context stack counts. An array of two or more dimensions gives null: in
    // ((1, 2), (3, 4)) for a 2 by 2 array the outer elements are rows, and typing them with the
    // array's element type would be wrong.
    const context_cell* top = context_types();
    decl_node* t = top ? base_type(top->type) : nullptr;
    if (!t || !is_array_kind(t->kind) || !t->payload) return nullptr;
    const array_type_payload* a = t->as<array_type_payload>();
    return a->dimensions == 1 ? a->element_type : nullptr;
}

// The value expression after "=>", typed by the record element that the
// first choice names, or the array element, when the context knows one.
decl_node* association_value(element_cell* cell, const token_set* stop) {
    // The record is asked first, since a choice naming one of its elements is the more exact hint.
    // Without any hint nothing is pushed, and the value is parsed under the context already in
    // force.
    decl_node* element = record_element_context_type(cell->choices);
    if (!element) element = array_element_context_type();
    decl_node* type = nullptr;
    if (element) {
        ExpectedType context(element);
        cell->expr = expression(stop, &type);
    } else {
        cell->expr = expression(stop, &type);
    }
    // The type is both stored and returned: the cell keeps it for type resolution, the caller
    // joins it with the types of the other elements.
    cell->type = type;
    return type;
}

// `tail` points at the link that the next cell goes into, at first the payload's `elements` field.
// Taking it by reference lets each call append and move it on, so cells stay in source order
// without a search for the end.
element_cell* new_cell(element_cell**& tail) {
    element_cell* cell = alloc_record<element_cell>();
    *tail = cell;
    tail = &cell->next;
    return cell;
}

// Whether an element of type `type` shares the element type `common` of the
// elements before it; of two compatible array types the one with more
// elements (a constrained value beside a call's unconstrained result) is kept.
bool join_element_type(decl_node*& common, decl_node* type) {
    if (same_type_mark(type, common)) return true;
    if (!is_compatible(type, common)) return false;
    // With 4 elements in `common` and 8 in `type`, the 8 wins; on equal counts the earlier type
    // stays. When the function returns false, `common` is unchanged.
    if (array_element_count(type) > array_element_count(common)) common = type;
    return true;
}

// A string literal parsed before its parentheses were known to hold an
// aggregate took the whole array type the context expects; as the first
// positional element it is of that array's element type instead.
bool literal_taken_as_element(element_cell* first) {
    decl_node* element = array_element_context_type();
    // Only a positional element that is a bare operand qualifies; with a choice or an operator it
    // was not a lone literal.
    if (first->choices || !element || !first->expr || first->expr->op != 0) return false;
    decl_node* taken = base_type(first->type);
    // The context stack cannot be empty here: array_element_context_type found an element type,
    // which it takes from the top cell.
    decl_node* whole = base_type(context_types()->type);
    if (!taken || taken->kind != kind_constrained_array || !whole) return false;
    // A constrained expected type is replaced by the array type it constrains, because the
    // literal's own type is compared through its base_array.
    if (whole->kind == kind_constrained_array && whole->as<array_type_payload>()->base_array)
        whole = whole->as<array_type_payload>()->base_array;
    // The order of the tests matters: the literal is rebound only once its type is known to come
    // from the expected array.
    if (taken->as<array_type_payload>()->base_array != whole ||
        !rebind_string_literal(first->expr->operand, element))
        return false;
    // The cell's type is read again from the operand, which now carries the type given by the
    // rebinding.
    first->type = ident_type(first->expr->operand);
    return true;
}

// The record type the context expects, if any.
decl_node* record_context_type() {
    const context_cell* top = context_types();
    decl_node* t = top ? element_base_type(top->type) : nullptr;
    return t && t->kind == kind_record_type && t->payload ? t : nullptr;
}

// Positional character and enumeration literals were typed before their
// record element was known; each that is not of its element's type takes
// the literal of that name of the element's type. True when one changed.
bool retype_positional_literals(element_cell* elements) {
    decl_node* record = record_context_type();
    if (!record) return false;
    bool changed = false;
    item_cell* e = record->as<record_type_payload>()->elements;
    // Cells and record elements advance in step, which is valid only for positional elements; the
    // walk ends at the first cell with choices, or when either list runs out.
    for (element_cell* a = elements; a && e && !a->choices; a = a->next, e = e->next) {
        decl_node* element = e->node ? ident_type(e->node) : nullptr;
        // Only an unsigned bare operand can be a literal to exchange; signed values and operator
        // expressions keep their type.
        if (!element || !a->expr || a->expr->op != 0 || a->expr->sign) continue;
        // Take a record of a bit and a character, and ('0', '1') with both literals typed as bit:
        // the first is related to its element and stays, the second is replaced by the character
        // '1', and the result is true.
        if (is_related(element, a->type)) continue;
        decl_node* found = literal_of_type(a->expr->operand, element);
        if (!found) continue;
        a->expr->operand = found;
        a->type = ident_type(found);
        changed = true;
    }
    return changed;
}

// Types the finished aggregate node from the common element type.
void finish_aggregate(decl_node* node, decl_node* common) {
    aggregate_payload* a = node->as<aggregate_payload>();
    // Choices are checked before the type is resolved, so a malformed list gets this one message
    // and no second one about its type.
    if (!check_aggregate_choices(a->elements)) {
        print_error("C0099 : Improper aggregate");
        a->type = error_nodes().error_type;
        return;
    }
    a->type = resolve_aggregate_type(common, a->elements);
    // The second attempt passes no common type: retyping has changed cells one by one, so the type
    // joined earlier no longer describes them.
    if (!a->type && retype_positional_literals(a->elements))
        a->type = resolve_aggregate_type(nullptr, a->elements);
    if (!a->type) {
        print_error("C0098 : Couldn't resolve aggregate type");
        a->type = error_nodes().error_type;
        return;
    }
    // This comes last because it receives the node with its type already set; the error exits
    // above skip it.
    fix_aggregate_choices(node);
}

}  // namespace

// Only subtypes with a resolution function are looked through, so std_logic and std_ulogic count
// as one mark, while a plain subtype keeps its own. Two null types are the same; a null and a
// non-null one are not.
bool same_type_mark(decl_node* a, decl_node* b) {
    auto follow = [](decl_node* t) {
        while (t && t->kind == kind_subtype && t->payload && t->as<subtype_payload>()->resolution &&
               t->as<subtype_payload>()->base)
            t = t->as<subtype_payload>()->base;
        return t;
    };
    a = follow(a);
    b = follow(b);
    if (a == b) return true;
    // Distinct declarations still match when they carry the same name id.
    return a && b && a->name == b->name;
}

// The opening parenthesis must already be consumed: parsing starts at the first element and ends
// by expecting the closing one.
decl_node* aggregate(const token_set* stop) {
    ExpressionState& x = expressions();
    ScopedSetting<int> depth(x.aggregate_depth, x.aggregate_depth + 1);
    decl_node* node = new_anon_node(kind_aggregate);
    LocalSet local;
    // Comma and closing parenthesis join the caller's stop set, so that an error inside one
    // element need not swallow the elements after it.
    stop_set(local, stop, {}, {tok_comma, tok_rparen});
    element_cell** tail = &node->as<aggregate_payload>()->elements;
    decl_node* common = element_association(new_cell(tail), local);
    bool same = true;
    while (token_kind() == tok_comma) {
        accept_token();
        decl_node* type = element_association(new_cell(tail), local);
        // Once two types fail to join, `same` stays false and later elements are parsed without
        // being compared. finish_aggregate then gets a null common type, as is normal for a record
        // with elements of different types.
        if (same) same = join_element_type(common, type);
    }
    expect(tok_rparen, stop);
    finish_aggregate(node, same ? common : nullptr);
    return node;
}

// Serves a caller that has read `(` and one expression before finding an aggregate. `first` is
// either the first value or the start of its choices, and the rest runs as in aggregate().
decl_node* aggregate_after_first(expr_node* first, decl_node* first_type, const token_set* stop) {
    ExpressionState& x = expressions();
    ScopedSetting<int> depth(x.aggregate_depth, x.aggregate_depth + 1);
    decl_node* node = new_anon_node(kind_aggregate);
    LocalSet local;
    stop_set(local, stop, {}, {tok_comma, tok_rparen});
    element_cell** tail = &node->as<aggregate_payload>()->elements;
    element_cell* cell = new_cell(tail);
    decl_node* common = choices_after_first_expression(first, cell, local);
    // The cell's choices, not the returned type, tell the cases apart. If they are set, the cell
    // already holds the value after `=>`, and storing `first` would overwrite it.
    if (!cell->choices) {
        cell->expr = first;
        cell->type = first_type;
        common = first_type;
    }
    bool same = true;
    while (token_kind() == tok_comma) {
        accept_token();
        decl_node* type = element_association(new_cell(tail), local);
        if (same) same = join_element_type(common, type);
    }
    expect(tok_rparen, stop);
    // Tried only after a mismatch. For ("ab", "cd") where an array of strings is expected, "ab"
    // may have taken the whole array's type while "cd" was parsed under the element type. Once
    // "ab" is rebound, all later cells are joined again from the start, since the first pass
    // compared them with the wrong type.
    if (!same && literal_taken_as_element(cell)) {
        common = cell->type;
        same = true;
        for (element_cell* c = cell->next; c && same; c = c->next)
            same = join_element_type(common, c->type);
    }
    finish_aggregate(node, same ? common : nullptr);
    return node;
}

bool element_name_choice_follows() {
    if (token_kind() != tok_name) return false;
    // The peek must come before peeked_token(0), which then gives the token after the current
    // name.
    peek_tokens(1);
    const int next = peeked_token(0).kind;
    if (next != tok_arrow && next != tok_bar) return false;
    const decl_node* visible = lookup_ident(analyzer().scanner.current.value);
    // A visible object or literal, as in `a | b =>`, may be a value and is left to the expression
    // parser. A name that is invisible or can hold no value must be a record element, and goes to
    // choices() instead.
    return !visible || names_no_value(visible);
}

decl_node* element_association(element_cell* cell, const token_set* stop) {
    // One token of lookahead recognizes a choice made of a single token, such as `3 =>`. Longer
    // choices are found only after their expression has been read.
    peek_tokens(1);
    if (token_kind() == kw_others || peeked_token(0).kind == tok_arrow ||
        element_name_choice_follows()) {
        LocalSet local;
        stop_set(local, stop, {sets().first_expression}, {tok_arrow});
        cell->choices = choices(nullptr, local);
        expect(tok_arrow, local);
        return association_value(cell, stop);
    }
    LocalSet local;
    // These tokens end the expression if it proves to be a choice or the left bound of a range.
    stop_set(local, stop, {}, {tok_arrow, tok_bar, kw_to, kw_downto});
    decl_node* type = nullptr;
    expr_node* e;
    // The expression is typed as if it were the element's value, since nothing read so far says
    // otherwise.
    if (decl_node* element = array_element_context_type()) {
        ExpectedType context(element);
        e = expression(local, &type);
    } else {
        e = expression(local, &type);
    }
    decl_node* value_type = choices_after_first_expression(e, cell, stop);
    // With choices set, the cell's expression is the value after `=>`; the two assignments below
    // would replace it with the choice.
    if (cell->choices) return value_type;
    cell->expr = e;
    cell->type = type;
    return type;
}

// Returns null and leaves the cell alone when the current token continues no choice; `first` is
// then the value itself. Otherwise it reads the remaining choices, the arrow and the value, and
// returns the value's type.
decl_node* choices_after_first_expression(expr_node* first, element_cell* cell,
                                          const token_set* stop) {
    choice_record* c;
    if (token_kind() == tok_bar || token_kind() == tok_arrow) {
        if (first && first->op != 0) {
            c = new_choice(choice_expr);
            c->expr = first;
        } else {
            decl_node* operand = first ? first->operand : nullptr;
            if (!operand || operand->kind == kind_unresolved) {
                c = new_choice(choice_name);
                // A missing or unresolved operand is replaced by the error interface, so the
                // choice has a name to work with.
                c->name = error_nodes().error_interface;
            } else if (operand->kind == kind_subtype) {
                c = new_choice(choice_range);
                // A subtype name as a choice stands for its range. The constraint is copied into a
                // new record, so that later changes to the choice leave the subtype's own
                // constraint intact.
                c->range = alloc_record<range_record>();
                if (const range_record* k = operand->as<subtype_payload>()->constraint) {
                    const std::int32_t id = c->range->object_id;
                    *c->range = *k;
                    // The structure copy also overwrote the new record's id and its link; the id
                    // is put back, and the link is cut so the choice does not run on into the
                    // subtype's further ranges.
                    c->range->object_id = id;
                    c->range->next_range = nullptr;
                }
            } else {
                c = new_choice(choice_name);
                c->name = operand;
            }
        }
    } else if (token_kind() == kw_to || token_kind() == kw_downto) {
        LocalSet local;
        stop_set(local, stop, {}, {tok_bar, tok_arrow});
        // The only choice of an aggregate may have bounds known at run time
        // only: it is folded but kept.
        c = new_choice(choice_range);
        c->range = range_after_left_bound(first, error_nodes().error_type, local);
        if (c->range) fold_range(c->range);
    } else {
        return nullptr;
    }
    LocalSet local;
    stop_set(local, stop, {sets().first_expression}, {tok_arrow});
    // Called even when no `|` follows, because it also normalizes the first choice: a'range still
    // becomes a range here.
    cell->choices = more_choices(c, nullptr, local);
    expect(tok_arrow, local);
    return association_value(cell, stop);
}

choice_record* choices(decl_node* expected, const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {}, {tok_bar});
    choice_record* first = choice(expected, local);
    return more_choices(first, expected, stop);
}

choice_record* more_choices(choice_record* first, decl_node* expected, const token_set* stop) {
    // Needed for a first choice built by choices_after_first_expression, which arrives without
    // having been normalized.
    normalize_choice(first);
    LocalSet local;
    stop_set(local, stop, {}, {tok_bar});
    choice_record* last = first;
    while (token_kind() == tok_bar) {
        // Tested at each bar, on the choice before it: `others | 1` is reported, yet the 1 is
        // still read and linked.
        if (last->kind == choice_others)
            print_error("C0100 : Choices with others can have only that one choice");
        accept_token();
        last->next = choice(expected, local);
        last = last->next;
    }
    return first;
}

choice_record* choice(decl_node* expected, const token_set* stop) {
    choice_record* c;
    if (token_kind() == tok_name) {
        LocalSet local;
        stop_set(local, stop, {sets().adding_operators, sets().multiplying_operators},
                 {tok_tick, kw_to, kw_downto, tok_lparen, tok_dot});
        decl_node* n = type_name(local, false);
        // Both flags are taken before anything more is consumed, as they describe the token right
        // after the name.
        const bool tick = token_kind() == tok_tick;
        const bool alone = token_kind() == tok_arrow || token_kind() == tok_bar;
        if (n->kind == kind_unresolved || (n->kind == kind_subprogram && alone) ||
            (names_no_value(n) && alone && !expected)) {
            // A name not visible, or one of a subprogram or, in an aggregate,
            // of no value: a record element name.
            c = new_choice(choice_name);
            // The new node carries only the name, not the visible declaration that happens to
            // share it. That is enough, since record elements are matched by name id.
            c->name = n->kind == kind_unresolved ? n : new_named_node(n->name, kind_unresolved);
        } else if (((is_type_kind(n->kind) || n->kind == kind_subtype) && !tick) ||
                   (n->kind == kind_subprogram && token_kind() != tok_lparen)) {
            // Reached by a type name without a tick, and by a subprogram name followed by none of
            // `(`, `=>` and `|`. A type name with a tick, as in t'low or t'(x), is part of an
            // expression and handled below.
            c = range_choice(discrete_range_after_name(n, stop));
        } else {
            LocalSet range_stop;
            stop_set(range_stop, stop, {}, {kw_to, kw_downto});
            decl_node* type = nullptr;
            expr_node* e;
            peek_tokens(1);
            // A tick alone does not settle it: t'(x) is a qualified expression, while t'low is an
            // attribute name that name_part completes.
            if (tick && peeked_token(0).kind == tok_lparen) {
                accept_token();
                e = qualified_expression(n, &type, range_stop);
            } else {
                decl_node* completed = name_part(n, range_stop);
                e = primary_leaf(completed);
                // The finished name becomes the left operand, so that in `n + 1` the rest of the
                // sum is read from here.
                e = adding_operations(e, ident_type(completed), range_stop, &type);
            }
            c = expression_choice(e, type, expected, stop);
        }
    } else if (token_kind() == kw_others) {
        accept_token();
        c = new_choice(choice_others);
        check_follow(stop);
    } else if (set_member(sets().first_expression, token_kind())) {
        LocalSet local;
        stop_set(local, stop, {}, {kw_to, kw_downto});
        decl_node* type = nullptr;
        // A simple expression has no relational operators, as VHDL requires of a choice; it stops
        // before `to` or `downto`, so a range can follow.
        expr_node* e = simple_expression(local, &type);
        c = expression_choice(e, type, expected, stop);
    } else {
        c = range_choice(discrete_range(stop));
    }
    normalize_choice(c);
    return c;
}

decl_node* record_element_context_type(const choice_record* choices) {
    if (!choices || choices->kind != choice_name || !choices->name) return nullptr;
    const int name = choices->name->name;
    // Unlike the array lookup, this walks outward through the whole stack. Cells that are no
    // record, or a record without that element, are passed over, and the nearest match gives the
    // type.
    for (const context_cell* cell = context_types(); cell; cell = cell->next) {
        decl_node* t = element_base_type(cell->type);
        if (!t || t->kind != kind_record_type || !t->payload) continue;
        for (item_cell* e = t->as<record_type_payload>()->elements; e; e = e->next)
            if (e->node && e->node->name == name) return ident_type(e->node);
    }
    return nullptr;
}

// Unlike aggregate(), this consumes the opening parenthesis itself.
decl_node* aggregate_target(const token_set* stop) {
    // The elements are written, not read: out ports may stand there.
    ScopedSetting<bool> out_ports(expressions().out_port_switch, true);
    LocalSet local;
    stop_set(local, stop, {}, {tok_comma, tok_rparen});
    expect(tok_lparen, local);
    decl_node* node = new_anon_node(kind_aggregate);
    aggregate_payload* a = node->as<aggregate_payload>();
    element_cell** tail = &a->elements;
    std::vector<decl_node*> elements;
    bool same = true;
    decl_node* last = nullptr;
    for (;;) {
        decl_node* type = element_association(new_cell(tail), local);
        // Each value type is also wrapped in an anonymous element node, because
        // target_aggregate_type takes an array of nodes rather than the cells. The loop body runs
        // at least once, so that array is never empty.
        decl_node* element = new_anon_node(kind_record_element);
        element->as<object_payload>()->object_type = type;
        // Each type is compared with the one before it, by type mark alone; mere compatibility,
        // which join_element_type accepts, is not enough here.
        if (!elements.empty() && !same_type_mark(last, type)) same = false;
        elements.push_back(element);
        last = type;
        if (token_kind() != tok_comma) break;
        accept_token();
    }
    expect(tok_rparen, stop);
    if (!check_aggregate_choices(a->elements)) {
        print_error("C0099 : Improper aggregate");
        a->type = error_nodes().error_type;
        return node;
    }
    a->type = resolve_aggregate_type(same ? last : nullptr, a->elements);
    // The ordinary resolution goes first; only when it finds no type is one sought from the
    // element nodes.
    if (!a->type)
        a->type = target_aggregate_type(same ? last : nullptr, elements.data(),
                                        static_cast<std::int32_t>(elements.size()));
    if (!a->type) {
        print_error("C0098 : Couldn't resolve aggregate type");
        // Setting the error type in this branch also skips the target check, so one faulty
        // aggregate does not give two messages.
        a->type = error_nodes().error_type;
    } else if (!check_target_aggregate(a->type, a->elements)) {
        print_error("C0099 : Improper aggregate for a target");
    }
    return node;
}

}  // namespace tarn
