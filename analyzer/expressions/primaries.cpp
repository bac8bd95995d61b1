/*
 * Reads one operand of an expression from the token stream and returns a leaf for it, with its
 * type in the out parameter. primary picks the route by the current token; an identifier goes on
 * to named_primary, which chooses by the kind of declaration the name denotes. A parenthesis leads
 * back into expression or over to the aggregate parser, depending on the tokens inside.
 * primary_leaf checks an operand before building its leaf, while error_leaf skips those checks.
 * The shared expression state carries last_identifier and aggregate_depth between these steps.
 */
#include "analyzer/expressions/primaries.h"

#include "analyzer/expressions/calls.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/expressions/literals.h"
#include "analyzer/expressions/names.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/semantics/call_name_checks.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/expressions/aggregate_syntax.h"
#include "core/signals_read.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/static_eval.h"

namespace tarn {

namespace {

// Attributes of an out port that read its value.
bool reads_value(int attribute) {
    // An attribute not listed here does not count as reading the port, so check_operand lets it
    // through.
    switch (attribute) {
    case id_quiet:
    case id_delayed:
    case id_transaction:
    case id_event:
    case id_active:
    case id_last_event:
    case id_last_active:
    case id_last_value: return true;
    default: return false;
    }
}

void check_operand(decl_node* operand) {
    const ExpressionState& x = expressions();
    // A variable flagged not_static is left out of the purity check, while a signal is checked
    // whatever its flags.
    if (vhdl93_mode() && x.pure_function) {
        decl_node* object = name_object(operand);
        if (object && (object->kind == kind_signal || (object->kind == kind_variable &&
                                                       !(object->flags & object_flag::not_static))))
            check_pure_access(object);
        else if (object && object->kind == kind_file_object)
            print_error("C0157 : Illegal file access in PURE function");
    }
    if (is_type_kind(operand->kind)) {
        print_error("C0172 : Not expecting a type object");
    } else if (is_named_region(operand)) {
        print_error("C0199 : Expecting a data object");
    } else if (operand->kind == kind_component) {
        if (operand->name == id_anonymous)
            print_error(format_message("C0199 : Expecting a data object not a %s", "component"));
        else
            print_error(format_message("C0199 : %s %s is not a data object", "component",
                                       get_name(operand->name)));
    }
    if (!x.out_port_switch) {
        // An attribute name is judged by its attribute first: for an out port s, s'event goes on
        // to the mode test below, while an attribute outside reads_value returns here.
        if (operand->kind == kind_attribute_name) {
            decl_node* attribute = operand->as<attribute_name_payload>()->attribute;
            if (!attribute || !reads_value(attribute->name)) return;
        }
        decl_node* object = name_object(operand);
        if (object && (object->kind == kind_signal || object->kind == kind_variable) &&
            (object->flags & object_flag::mode_mask) == mode_out)
            print_error("C0097 : Ports or formals of mode out can not be read");
    }
}

// Calls new_leaf directly instead of primary_leaf, so no operand check adds a message of its own
// about the error node.
expr_node* error_leaf(decl_node** type) {
    *type = error_nodes().error_type;
    return new_leaf(error_nodes().error_interface);
}

// A qualified expression (after "'") or a type conversion with the type
// mark `mark`, at its "(".
expr_node* qualified_or_conversion(decl_node* mark, decl_node** type, const token_set* stop) {
    // The token before the parenthesis decides: in t'(x) it is the tick, which makes a qualified
    // expression, and in t(x) it is not, which makes a conversion.
    if (analyzer().scanner.previous.kind == tok_tick) return qualified_expression(mark, type, stop);
    return type_conversion(mark, type, stop);
}

expr_node* parenthesized(const token_set* stop, decl_node** type) {
    accept_token();
    peek_tokens(1);
    ExpressionState& x = expressions();
    // The current token is now the first one inside the parentheses and peeked_token(0) the one
    // after it, so (others => x) and (a => x) are known to be aggregates before any expression is
    // parsed.
    if (token_kind() == kw_others || peeked_token(0).kind == tok_arrow ||
        element_name_choice_follows()) {
        decl_node* a = aggregate(stop);
        *type = ident_type(a);
        return primary_leaf(a);
    }
    LocalSet local;
    // The wider stop set lets the first expression end at a token that marks an aggregate. For (a,
    // b) it ends at the comma, and aggregate_after_first takes over the parsed a with its type;
    // for (a) it ends at the right parenthesis, and that expression is the result.
    stop_set(local, stop, {}, {tok_bar, tok_arrow, tok_comma, kw_to, kw_downto, tok_rparen});
    decl_node* t = nullptr;
    ++x.aggregate_depth;
    expr_node* e = expression(local, &t);
    --x.aggregate_depth;
    if (token_kind() != tok_rparen) {
        decl_node* a = aggregate_after_first(e, t, stop);
        *type = ident_type(a);
        return primary_leaf(a);
    }
    accept_token();
    check_follow(stop);
    *type = t;
    return e;
}

namespace {

// Inside a subprogram, its designator followed by "." and a name it
// declares is an expanded name, not a call. The designator is consumed
// already (`consumed`, the current token is the dot) or is the current
// token; tokens are looked ahead only past a dot, so that no line is
// read earlier than before.
decl_node* expanded_name_in_subprogram(int designator, bool consumed, const token_set* stop) {
    int suffix;
    // Neither branch consumes a token before the owner is known, so on a null result the caller
    // can go on from the same place.
    if (consumed) {
        if (token_kind() != tok_dot) return nullptr;
        peek_tokens(1);
        if (peeked_token(0).kind != tok_name) return nullptr;
        suffix = peeked_token(0).value;
    } else {
        peek_tokens(1);
        if (peeked_token(0).kind != tok_dot) return nullptr;
        peek_tokens(2);
        if (peeked_token(1).kind != tok_name) return nullptr;
        suffix = peeked_token(1).value;
    }
    decl_node* owner = enclosing_subprogram(designator, suffix);
    if (!owner) return nullptr;
    // name_part starts at the dot, so a designator that is still current is consumed first. An
    // identifier f in f.v was already read by named_primary; the string in "+".v was not.
    if (!consumed) accept_token();
    expressions().last_identifier = designator;
    return check_name(name_part(owner, stop));
}

}  // namespace

// A primary that begins with an identifier.
expr_node* named_primary(const token_set* stop, decl_node** type) {
    const int id = analyzer().scanner.current.value;
    decl_node* n = lookup_ident(id);
    if (!n) {
        // The unknown name is declared unresolved and still parsed with its suffixes, so that the
        // parser gets past it before the error leaf is returned.
        declare_undefined(id, kind_unresolved);
        name(stop);
        report_undefined_name(get_name(id));
        return error_leaf(type);
    }
    if (n->kind == kind_subprogram) {
        LocalSet local;
        stop_set(local, stop, {}, {tok_lparen});
        identifier(local);
        expressions().last_identifier = id;
        if (decl_node* selected = expanded_name_in_subprogram(id, true, stop)) {
            *type = ident_type(selected);
            return primary_leaf(selected);
        }
        // The call becomes the prefix of whatever follows, so in f(1).r the element r is selected
        // from the result of f(1).
        decl_node* call = check_name(name_part(function_call(nullptr, n, stop), stop));
        *type = ident_type(call);
        return primary_leaf(call);
    }
    if (is_type_kind(n->kind)) {
        expressions().last_identifier = id;
        identifier(stop);
        decl_node* mark = lookup_defined(id);
        if (token_kind() == tok_tick) {
            accept_token();
            if (token_kind() == tok_lparen) return qualified_expression(mark, type, stop);
            LocalSet local;
            // A parenthesis may still follow an attribute, as after t'base, and the attribute then
            // serves as the type mark.
            stop_set(local, stop, {}, {tok_lparen});
            decl_node* attribute = attribute_name_after_prefix(mark, local);
            if (token_kind() == tok_lparen) return qualified_or_conversion(attribute, type, stop);
            *type = ident_type(attribute);
            return primary_leaf(attribute);
        }
        if (token_kind() == tok_lparen) return type_conversion(mark, type, stop);
        *type = mark;
        // A bare type mark still gets a leaf, but check_operand reports C0172 for it on the way.
        return primary_leaf(mark);
    }
    if (n->kind == kind_enum_literal || n->kind == kind_primary_unit ||
        n->kind == kind_secondary_unit) {
        expressions().last_identifier = id;
        identifier(stop);
        decl_node* found = lookup_defined(id);
        // The kind of the declaration found by the second lookup picks the constant; any other
        // kind is used as it stands.
        decl_node* constant =
            found->kind == kind_enum_literal ? enumeration_constant(found)
            : (found->kind == kind_primary_unit || found->kind == kind_secondary_unit)
                ? unit_constant(found)
                : found;
        *type = ident_type(constant);
        return primary_leaf(constant);
    }
    LocalSet local;
    stop_set(local, stop, {}, {tok_lparen, tok_tick});
    // The identifier has not been consumed at this point, as name_after_prefix requires.
    decl_node* named = name_after_prefix(n, local);
    if (!named) {
        report_undefined_name(get_name(id));
        return error_leaf(type);
    }
    if (named->kind == kind_attribute_name && token_kind() == tok_lparen)
        return qualified_or_conversion(named, type, stop);
    // With a region as prefix, as in p.red, this is an expanded name and not a record element. It
    // is resolved so that a type, an enumeration literal or a unit reached this way is treated
    // like its simple name; other declarations keep the selected name node.
    if (named->kind == kind_selected_name &&
        is_named_region(named->as<selected_name_payload>()->prefix)) {
        decl_node* resolved = resolve_selected(named);
        if (resolved && is_type_kind(resolved->kind) && token_kind() == tok_lparen)
            return qualified_or_conversion(resolved, type, stop);
        if (resolved && resolved->kind == kind_enum_literal) named = enumeration_constant(resolved);
        if (resolved &&
            (resolved->kind == kind_primary_unit || resolved->kind == kind_secondary_unit))
            named = unit_constant(resolved);
    }
    check_follow(stop);
    *type = ident_type(named);
    return primary_leaf(named);
}

}  // namespace

decl_node* enumeration_constant(decl_node* literal) {
    decl_node* k = new_literal_constant();
    value_record* v = k->as<value_record>();
    *v = *literal->as<value_record>();
    // The whole record was copied, object id included, so the id is cleared to keep the constant
    // from carrying that of the literal.
    v->object_id = 0;
    return k;
}

decl_node* unit_constant(decl_node* unit) {
    decl_node* physical = unit->as<unit_payload>()->unit_type;
    // With ohm as primary unit and kohm declared as 1000 ohm, ohm gives 1 and kohm gives 1000.
    double value = unit->kind == kind_primary_unit ? 1.0 : unit->as<unit_payload>()->unit_value;
    // The range kind of the physical type decides which value field is filled; without a type the
    // value is stored as an integer.
    int range_kind =
        physical ? physical->as<physical_type_payload>()->physical_range->kind : range_integer;
    decl_node* k = new_literal_constant();
    value_record* v = k->as<value_record>();
    v->kind = range_kind;
    if (range_kind == range_integer)
        v->integer = real_to_integer(value);
    else
        v->real = value;
    v->type = physical;
    return k;
}

// A null operand skips the checks but still gets a leaf.
expr_node* primary_leaf(decl_node* operand) {
    if (operand) check_operand(operand);
    return new_leaf(operand);
}

namespace {

// Whether the current string is an operator symbol called in prefix form,
// "+"(a, b), rather than a string literal.
bool operator_call_follows() {
    // Both conditions are needed: "+" with no parenthesis after it stays a string, and so does a
    // text that names no operator, even before a parenthesis.
    peek_tokens(1);
    return peeked_token(0).kind == tok_lparen &&
           operator_id(analyzer().scanner.current.value) != no_operator;
}

}  // namespace

expr_node* primary(const token_set* stop, decl_node** type) {
    switch (token_kind()) {
    case tok_lparen: return parenthesized(stop, type);
    case tok_name: return named_primary(stop, type);
    case tok_string:
        // The dotted form is tried first and consumes nothing when it fails, so the same string
        // can then be tested as an operator call and at last be read as a literal.
        if (decl_node* selected = expanded_name_in_subprogram(
                operator_id(analyzer().scanner.current.value), false, stop)) {
            *type = ident_type(selected);
            return primary_leaf(selected);
        }
        if (operator_call_follows()) return operator_call(stop, type);
        [[fallthrough]];
    case tok_integer:
    case tok_real:
    case tok_bit_string_b:
    case tok_bit_string_o:
    case tok_bit_string_x:
    case tok_char:
    case kw_null: {
        decl_node* constant = literal(stop);
        if (!constant) return error_leaf(type);
        *type = ident_type(constant);
        return primary_leaf(constant);
    }
    case kw_new: {
        decl_node* allocated = allocator(stop);
        *type = ident_type(allocated);
        return primary_leaf(allocated);
    }
    // The caller gets a usable leaf and type even when the token can begin no primary.
    default: syntax_error(stop, true, token_kind()); return error_leaf(type);
    }
}

}  // namespace tarn
