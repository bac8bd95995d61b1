/*
 * Parses ranges and scalar type definitions from the token stream and turns them into range
 * records and type payloads. A left bound, read as an expression or completed from a name the
 * caller has already parsed, goes to finish_range, which adds the direction and the right bound
 * and reconciles their types. Discrete ranges may also come from a type mark or a range attribute.
 * Type definitions fill in a node supplied by the caller, setting its kind before its payload is
 * allocated. Functions that read tokens work on the scanner's current token, so calls must follow
 * source order, and the stop sets they pass down grow with the tokens an outer rule can resume at.
 */
#include "analyzer/declarations/scalar_types.h"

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
#include "analyzer/semantics/scopes.h"
#include "analyzer/declarations/subtype_indications.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

// The 128 ids from id_c128 upward count as character literals in VHDL-93 mode only; the block from
// id_nul to id_del counts in both modes.
bool is_character_literal_id(int id) {
    return (id >= id_nul && id <= id_del) || (vhdl93_mode() && id >= id_c128 && id < id_c128 + 128);
}

bool is_direction_token(int kind) { return kind == kw_to || kind == kw_downto; }

// Records one bound of a range: its folded expression and, when static,
// its value; a bound that is not static makes the range kind 7.
void set_bound(range_record* range, expr_node* bound, bool left) {
    (left ? range->left_expr : range->right_expr) = bound;
    // Once one bound has made the range range_expr, the other leaves just its expression, and a
    // later call for the same range does not turn it back into a static one. The kind must
    // therefore be set before the first call.
    if (range->kind == range_expr) return;
    if (!bound || !static_number(bound)) {
        range->kind = range_expr;
        return;
    }
    // Both kinds of static range keep the bound as a double; integer ranges also keep the
    // converted integer, which is the field check_empty_range compares for them.
    double value = static_value(bound);
    (left ? range->left_value : range->right_value) = value;
    if (range->kind == range_integer)
        (left ? range->left_int : range->right_int) = real_to_integer(value);
}

// The range of a lone attribute name that is no bound: RANGE or
// REVERSE_RANGE.
bool is_range_attribute_leaf(const expr_node* e) {
    // An op of 0 with an operand is a lone name. A direction token after it means the attribute is
    // just a left bound, as in a'left to 7, so the caller must go on parsing.
    return e && e->op == 0 && e->operand && e->operand->kind == kind_attribute_name &&
           !is_direction_token(token_kind());
}

range_record* attribute_range(expr_node* attribute) {
    range_record* range = alloc_record<range_record>();
    range_attribute(range, attribute);
    // The result stands for a single range, so it is cut off from any chain whatever
    // range_attribute left in this field.
    range->next_range = nullptr;
    return range;
}

// The enumeration literal `name` of `type`'s base type as a leaf, when the
// type has one.
expr_node* literal_of_type(int name, decl_node* type) {
    decl_node* base = base_type(type);
    // A negative name is how bound_literal and the default left_literal say that there is no
    // literal, so callers can pass it on unchecked.
    if (name < 0 || !enum_has_literal(name, base)) return nullptr;
    // The resolver receives just the name, so the wanted type has to be in place as context before
    // the call. The test after it still confirms that the literal found belongs to that base type.
    ExpectedType context(base);
    decl_node* found = resolve_enum_literal(name);
    if (!found || found->kind != kind_enum_literal || base_type(ident_type(found)) != base)
        return nullptr;
    // The leaf gets a constant of its own with the literal's kind, value and type. Its object id
    // is cleared so that the copy does not pass for the declared literal.
    decl_node* k = new_literal_constant();
    *k->as<value_record>() = *found->as<value_record>();
    k->as<value_record>()->object_id = 0;
    return primary_leaf(k);
}

// The name id of a bound that is a lone enumeration literal; -1 otherwise.
int bound_literal(const expr_node* bound) {
    return plain_operand(bound) ? enum_literal_name(bound->operand) : -1;
}

// The one enumeration type among the visible literals named `left` that
// also has a literal named `right`; none when no type or several have both.
decl_node* common_literal_type(int left, int right) {
    decl_node* common = nullptr;
    visible_iteration it;
    for (decl_node* d = visible_begin(it, left); d; d = visible_next(it)) {
        decl_node* literal = unalias(d);
        if (!literal || literal->kind != kind_enum_literal) continue;
        decl_node* type = base_type(ident_type(literal));
        // The same type can be reached twice, for instance through an alias, and that is no
        // ambiguity. With left visible in types A and B and right a literal of B and C, the answer
        // is B; if A had both as well, the second hit would return null.
        if (type == common || !enum_has_literal(right, type)) continue;
        if (common) return nullptr;
        common = type;
    }
    return common;
}

// Both bounds lone enumeration literals of different types, each resolved
// on its own: they take the one type that has both literals, as in
// south downto east where each name is a literal of two types.
bool retype_literal_bounds(expr_node*& left, expr_node*& right, decl_node*& left_type,
                           decl_node*& right_type) {
    int left_name = bound_literal(left);
    int right_name = bound_literal(right);
    if (left_name < 0 || right_name < 0) return false;
    decl_node* common = common_literal_type(left_name, right_name);
    if (!common) return false;
    // Both literals are resolved before any reference parameter is written, so a failure leaves
    // the caller's bounds and types as they were.
    expr_node* new_left = literal_of_type(left_name, common);
    expr_node* new_right = literal_of_type(right_name, common);
    if (!new_left || !new_right) return false;
    left = new_left;
    right = new_right;
    left_type = right_type = ident_type(new_left->operand);
    return true;
}

// The rest of a range after its folded left bound: direction, right bound
// and the type check. `left_typed` says which bound gives the range type.
// A left bound that is the enumeration literal `left_literal` typed without
// context takes the right bound's type when that type has the literal too,
// as in '0' to '9'.
range_record* finish_range(expr_node* left, decl_node* left_type, bool right_typed,
                           const token_set* stop, int left_literal = -1) {
    range_record* range = alloc_record<range_record>();
    // Type classes above range_real are treated as integer ranges, so the bounds of such types are
    // stored and compared as integers.
    range->kind = type_class(left_type);
    if (range->kind > range_real) range->kind = range_integer;
    set_bound(range, left, true);
    {
        LocalSet local;
        // Expression starters are added so that recovery from a bad direction can stop at the
        // right bound instead of skipping it.
        stop_set(local, stop, {sets().first_expression}, {});
        range->direction_expr = direction(local);
        // After a syntax error the range ascends, so that the range queries
        // still find a direction.
        if (!range->direction_expr) range->direction_expr = standard().one_expr;
    }
    decl_node* right_type = nullptr;
    expr_node* right;
    {
        // The left type is the context while the right bound is parsed, which lets an overloaded
        // literal on the right settle on the type of the left one.
        ExpectedType context(left_type);
        right = fold_value(simple_expression(stop, &right_type));
    }
    // This repair is limited to a left bound that is a lone operand. If '0' was first taken as a
    // BIT its value is 0, but as a CHARACTER it is 48, so in '0' to '9' the left bound has to be
    // recorded again after retyping.
    if (plain_operand(left) && right_type && !is_compatible(left_type, right_type)) {
        if (expr_node* retyped = literal_of_type(left_literal, right_type)) {
            left = retyped;
            left_type = right_type;
            set_bound(range, left, true);
        }
    }
    // The second repair changes both bounds. The left one was already recorded and must be
    // overwritten; the right one is recorded just below, once its final type is known.
    if (right_type && !is_compatible(left_type, right_type) &&
        retype_literal_bounds(left, right, left_type, right_type))
        set_bound(range, left, true);
    set_bound(range, right, false);
    // The types are compared for the last time here, after both repairs; an earlier check would
    // complain about ranges that retyping makes valid.
    compatible_type(left_type, right_type, true);
    // A discrete range takes the type of its right bound, so in 0 to n the type comes from n. A
    // range in a type definition takes that of its left bound.
    range->range_type = right_typed ? right_type : left_type;
    check_follow(stop);
    return range;
}

// A REAL range where a discrete range is required becomes 0 to 0.
range_record* discrete_only(range_record* range) {
    // The replacement has one element, so a later check_empty_range adds no second message.
    if (range->kind != range_real) return range;
    print_error("C0069 : Expecting a discrete range");
    return new_integer_range(0, 0, standard().one_expr, standard().integer_subtype);
}

// The range of a subtype used as a discrete range.
range_record* subtype_range(decl_node* subtype) {
    // Unconstrained subtypes add nothing to the range, so the walk goes down to the first one with
    // a constraint or to the underlying type.
    while (subtype && subtype->kind == kind_subtype &&
           !subtype->as<subtype_payload>()->constraint && subtype->as<subtype_payload>()->base)
        subtype = subtype->as<subtype_payload>()->base;
    if (subtype && subtype->kind == kind_enum_type) {
        // The range covers the literal positions: an enumeration of three literals gives 0 to 2,
        // ascending.
        std::int32_t n = 0;
        for (const item_cell* c = subtype->as<enum_type_payload>()->literals; c; c = c->next) ++n;
        return new_integer_range(0, n - 1, standard().one_expr, subtype);
    }
    if (subtype && subtype->kind == kind_subtype) {
        const range_record* constraint = subtype->as<subtype_payload>()->constraint;
        // A constraint with a further range in its chain is not a single discrete range and falls
        // through to the error.
        if (constraint && !constraint->next_range) {
            // A copy is returned so that a caller changing its range does not change the subtype's
            // own constraint.
            range_record* copy = alloc_record<range_record>();
            *copy = *constraint;
            copy->object_id = 0;
            return copy;
        }
    }
    // A null subtype, or a type that is neither an enumeration nor a subtype with a single range,
    // ends here. The caller still gets a usable record of one element with the error type.
    print_error("C0070 : Improper subtype specified for a discrete range");
    return new_integer_range(0, 0, standard().zero_expr, error_nodes().error_type);
}

// Completes a simple expression from an operand already parsed, then the
// range that follows it.
range_record* range_from_operand(expr_node* operand, decl_node* type, const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {sets().directions}, {});
    // The operand's tokens are already consumed, so it is handed over just before
    // simple_expression, which takes it as its first primary and continues with any operators that
    // follow.
    set_preparsed_primary(operand, type);
    decl_node* left_type = nullptr;
    expr_node* left = simple_expression(local, &left_type);
    return range_after_left_bound(left, left_type, stop);
}

}  // namespace

// Warns about a range without elements and returns whether it is one. 3 to 1 is empty because 3 >
// 1, 3 downto 1 is not, and 5 to 5 holds one element.
bool check_empty_range(const range_record* range) {
    const StandardCells& s = standard();
    const bool up = range->direction_expr == s.one_expr;
    const bool down = range->direction_expr == s.zero_expr;
    // The direction is recognised by identity with the two shared standard cells. Any other
    // direction expression, or bounds that are not static, leaves the question open and counts as
    // not empty.
    if ((!up && !down) || range->kind == range_expr) return false;
    bool empty;
    if (range->kind == range_integer)
        empty = up ? range->left_int > range->right_int : range->left_int < range->right_int;
    else
        empty =
            up ? range->left_value > range->right_value : range->left_value < range->right_value;
    if (empty) print_warning("C0001 : Discrete range is empty");
    return empty;
}

// Returns the shared cell for ascending (one) or descending (zero), so callers may compare
// pointers. Null means that neither keyword was found; finish_range then substitutes ascending.
expr_node* direction(const token_set* stop) {
    switch (token_kind()) {
    case kw_to: accept_token(); return standard().one_expr;
    case kw_downto: accept_token(); return standard().zero_expr;
    default: expect(kw_to, stop); return nullptr;
    }
}

range_record* range_constraint(const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {sets().first_expression}, {});
    expect(kw_range, local);
    return range_definition(stop);
}

range_record* range_definition(const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {sets().directions}, {});
    // The character has to be noted before simple_expression consumes the token. It may begin a
    // longer expression, but finish_range uses it just for a left bound that is a lone operand.
    const int left_literal =
        token_kind() == tok_char
            ? char_literal_id(analyzer().scanner.current.value & 0xFF, vhdl93_mode())
            : -1;
    decl_node* left_type = nullptr;
    expr_node* left = fold_value(simple_expression(local, &left_type));
    // A range attribute is a complete range, so neither a direction nor a right bound is read.
    if (is_range_attribute_leaf(left)) return attribute_range(left);
    return finish_range(left, left_type, false, stop, left_literal);
}

// Unlike range_definition, this gives the range the right bound's type and checks it for
// emptiness. It passes no left literal, so a mismatch between literals is left to
// retype_literal_bounds.
range_record* range_after_left_bound(expr_node* left, decl_node* left_type, const token_set* stop) {
    left = fold_value(left);
    if (is_range_attribute_leaf(left)) return attribute_range(left);
    range_record* range = finish_range(left, left_type, true, stop);
    check_empty_range(range);
    return range;
}

range_record* discrete_range(const token_set* stop) {
    range_record* range;
    if (token_kind() == tok_name) {
        LocalSet local;
        // A name may turn out to be a type mark, an attribute or the start of a left bound, so the
        // stop set holds what can follow in each case. The choice is made afterwards from the kind
        // of node the name gives.
        stop_set(local, stop,
                 {sets().directions, sets().adding_operators, sets().multiplying_operators},
                 {tok_lparen, kw_range, tok_tick});
        decl_node* name = type_name(local, true);
        range = discrete_range_after_name(name, stop);
    } else {
        range = discrete_only(range_definition(stop));
    }
    return range;
}

range_record* discrete_range_after_name(decl_node* n, const token_set* stop) {
    // The branches below read n->kind, so a failed name is replaced by the error type.
    if (!n) n = error_nodes().error_type;
    range_record* range = nullptr;
    bool checked = false;  // range_after_left_bound checked it for emptiness
    if (is_type_kind(n->kind)) {
        // The mark may go on with a range or index constraint.
        LocalSet follow;
        stop_set(follow, stop, {}, {kw_range, tok_lparen, tok_tick});
        decl_node* mark = check_type_mark(n, follow);
        ExpectedType context(mark);
        // A tick is consumed here just when a parenthesis follows, which marks a qualified
        // expression such as natural'(3). The next test looks at the previous token, so it also
        // holds for a tick consumed earlier.
        if (token_kind() == tok_tick && peeked_token(0).kind == tok_lparen) accept_token();
        if (token_kind() == tok_lparen && analyzer().scanner.previous.kind == tok_tick) {
            decl_node* type = nullptr;
            expr_node* tree = qualified_expression(mark, &type, stop);
            range = range_from_operand(tree, type, stop);
            checked = true;
        } else if (token_kind() == tok_lparen && !is_array_kind(base_type(mark)->kind)) {
            // A scalar mark cannot take an index constraint: a conversion
            // that starts the left bound, as in natural(x) - 1 downto 0.
            decl_node* type = nullptr;
            expr_node* tree = type_conversion(mark, &type, stop);
            range = range_from_operand(tree, type, stop);
            checked = true;
        } else {
            range = subtype_range(subtype_indication_rest(mark, stop));
        }
    } else if (n->kind == kind_attribute_name) {
        decl_node* attribute = n->as<attribute_name_payload>()->attribute;
        int id = attribute ? attribute->name : 0;
        expr_node* leaf = new_leaf(n);
        if (id == id_range_attribute || id == id_reverse_range) {
            range = attribute_range(leaf);
        } else {
            // Any other attribute is a value that starts the left bound, as in x'length - 1 downto
            // 0.
            range = range_from_operand(leaf, ident_type(n), stop);
            checked = true;
        }
    } else if (n->kind == kind_subprogram && token_kind() != tok_lparen) {
        // A subprogram name without a parenthesis is taken as a resolution function in front of a
        // type mark, and an anonymous subtype is built to hold both.
        decl_node* resolved = new_anon_node(kind_subtype);
        resolved->as<subtype_payload>()->resolution = n;
        decl_node* mark = type_mark(stop);
        resolved->as<subtype_payload>()->base = mark;
        ExpectedType context(mark);
        decl_node* rest = subtype_indication_rest(mark, stop);
        // If the rest gives back the mark unchanged, the subtype with the resolution stands in for
        // it; otherwise the rest supplies the range.
        range = subtype_range(rest == mark ? resolved : rest);
    } else {
        LocalSet local;
        stop_set(local, stop,
                 {sets().directions, sets().adding_operators, sets().multiplying_operators},
                 {tok_lparen, tok_dot, tok_tick});
        // The name is an object or a function call that begins the left bound, as in v(3) to 7.
        // Its parentheses and selections are completed before it becomes the first operand.
        decl_node* operand = n;
        if (n->kind == kind_subprogram)
            operand = name_part(function_call(nullptr, n, local), local);
        else if (token_kind() == tok_lparen || token_kind() == tok_dot)
            operand = name_part(n, local);
        expr_node* leaf = primary_leaf(operand);
        range = range_from_operand(leaf, ident_type(operand), stop);
        checked = true;
    }
    // The real range is replaced before the emptiness test, so that one mistake does not give two
    // messages.
    range = discrete_only(range);
    if (!checked) check_empty_range(range);
    return range;
}

// ---------------------------------------------------------------- type definitions

void scalar_type_definition(decl_node* type, const token_set* stop) {
    if (token_kind() == tok_lparen) {
        enumeration_type_definition(type, stop);
        return;
    }
    LocalSet local;
    // A physical type is told from an integer or real one by the token after its range, so the
    // range must be able to end at UNITS.
    stop_set(local, stop, {}, {kw_units});
    range_record* range = range_constraint(local);
    if (token_kind() == kw_units) {
        physical_type_definition(type, range, stop);
        return;
    }
    const StandardCells& s = standard();
    // An integer or real type is represented as a constrained subtype: range 0 to 255 becomes a
    // subtype of the standard integer subtype with that range as its constraint.
    type->kind = kind_subtype;
    alloc_payload(type);
    subtype_payload* p = type->as<subtype_payload>();
    p->base = is_related(range->range_type, s.integer_subtype) ? s.integer_subtype : s.real_subtype;
    p->constraint = range;
    check_follow(stop);
}

// Returns the name id of an identifier or character literal, or 0 when the token is neither; the
// caller declares nothing for ids that are not positive.
int enumeration_literal(const token_set* stop) {
    switch (token_kind()) {
    case tok_name: return identifier(stop);
    case tok_char: return character_literal(stop);
    default: expect(tok_name, stop); return 0;
    }
}

void enumeration_type_definition(decl_node* type, const token_set* stop) {
    type->kind = kind_enum_type;
    alloc_payload(type);
    enum_type_payload* p = type->as<enum_type_payload>();
    LocalSet local;
    stop_set(local, stop, {}, {tok_comma, tok_rparen, tok_name, tok_char});
    expect(tok_lparen, local);
    bool all_characters = true;
    std::int32_t position = 0;
    for (;;) {
        int id = enumeration_literal(local);
        if (id > 0) {
            decl_node* literal = declare_new(id, kind_enum_literal);
            value_record* v = literal->as<value_record>();
            v->kind = value_integer;
            v->integer = position;
            v->type = type;
            item_cell* cell = alloc_record<item_cell>();
            cell->node = literal;
            // Cells are added at the front, so (a, b, c) is listed as c, b, a. The position is in
            // each literal's value, 0, 1 and 2, and must not be taken from its place in the list.
            cell->next = p->literals;
            p->literals = cell;
            if (!is_character_literal_id(id)) all_characters = false;
        } else {
            all_characters = false;
        }
        // A literal that failed still uses up a position, so those after it keep the positions
        // they have in the source.
        ++position;
        if (token_kind() != tok_comma) break;
        accept_token();
    }
    expect(tok_rparen, stop);
    if (all_characters) type->flags |= enum_type_flag::character_type;
    check_follow(stop);
}

namespace {

// The value of a secondary unit in primary units: [abstract literal] unit.
void physical_literal(decl_node* type, decl_node* unit, const token_set* stop) {
    // A unit without a number means one of that unit.
    double number = 1.0;
    if (token_kind() == tok_integer || token_kind() == tok_real) {
        decl_node* literal_type = nullptr;
        number = abstract_literal(&literal_type, stop);
    }
    decl_node* named = name(stop);
    if (!named || (named->kind != kind_primary_unit && named->kind != kind_secondary_unit)) {
        report_undefined("unit");
        return;
    }
    std::int32_t value = real_to_integer(number);
    if (named->kind == kind_secondary_unit) {
        // An earlier secondary unit already holds its value in primary units, so one
        // multiplication is enough. With ps = 1000 fs and ns = 1000 ps, ns becomes 1000 * 1000 =
        // 1000000 fs.
        value = real_to_integer(value * named->as<unit_payload>()->unit_value);
        decl_node* of = named->as<unit_payload>()->unit_type;
        // A secondary unit is replaced by the base unit of its own type, so the comparison below
        // works for both kinds of unit. A mismatch is reported, but the value is still stored.
        named = of ? of->as<physical_type_payload>()->base_unit : nullptr;
    }
    if (named != type->as<physical_type_payload>()->base_unit)
        print_error("C0066 : Physical literal does not belong to the base unit");
    unit->as<unit_payload>()->unit_value = value;
}

}  // namespace

void physical_type_definition(decl_node* type, range_record* range, const token_set* stop) {
    type->kind = kind_physical_type;
    alloc_payload(type);
    physical_type_payload* p = type->as<physical_type_payload>();
    p->physical_range = range;
    LocalSet local;
    stop_set(local, stop, {}, {tok_name, tok_semicolon, kw_end});
    expect(kw_units, local);
    decl_node* primary = declare(declared_identifier(local), kind_primary_unit);
    primary->as<unit_payload>()->unit_type = type;
    expect(tok_semicolon, local);
    // The base unit must be set before the loop, because physical_literal compares the unit of
    // each definition with it.
    p->base_unit = primary;
    while (token_kind() == tok_name) {
        // The unit is declared before its literal is parsed, because physical_literal stores the
        // result in the unit's payload.
        decl_node* unit = declare(declared_identifier(local), kind_secondary_unit);
        unit->as<unit_payload>()->unit_type = type;
        LocalSet value_stop;
        stop_set(value_stop, local, {sets().first_abstract_literal}, {});
        expect(tok_eq, value_stop);
        physical_literal(type, unit, local);
        expect(tok_semicolon, local);
        item_cell* cell = alloc_record<item_cell>();
        cell->node = unit;
        // Units are added at the front, so the list runs from the last one declared to the first.
        cell->next = p->secondary_units;
        p->secondary_units = cell;
    }
    LocalSet end_stop;
    // UNITS is added to the stop set so that recovery from a missing END can stop at the closing
    // keyword, which is expected next.
    stop_set(end_stop, stop, {}, {kw_units});
    expect(kw_end, end_stop);
    expect(kw_units, stop);
    check_follow(stop);
}

}  // namespace tarn
