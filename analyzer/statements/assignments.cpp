/*
 * Parses the targets of assignments and the rest of signal and variable assignment statements,
 * checking types and writing intermediate code in the same pass. A target is parsed and checked
 * first; its types then go on the context stack before any value is read, and the same number
 * comes off once the statement has ended. The type of an aggregate target is not final at that
 * point: reading a value may store a new one in the aggregate's node, which later waveform
 * elements and the final dump of the target then see.
 */
#include "analyzer/statements/assignments.h"

#include "analyzer/semantics/call_name_checks.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/expressions/names.h"
#include "analyzer/declarations/object_declarations.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/statements/sequential_statements.h"
#include "analyzer/expressions/aggregate_syntax.h"
#include "analyzer/expressions/aggregates.h"
#include "analyzer/statements/statement_state.h"
#include "analyzer/semantics/type_relations.h"
#include "core/code_stream.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/signals_read.h"
#include "core/standard.h"

namespace tarn {

namespace {

// Ends a waveform, and also stands in the value's place for a null transaction, so its meaning
// depends on its position in the stream.
constexpr int end_of_list = -1;

bool is_aggregate(const decl_node* n) { return n && n->kind == kind_aggregate; }

bool is_variable_like(const decl_node* n) { return n->kind == kind_variable; }

element_cell* elements_of(decl_node* aggregate) {
    return aggregate->as<aggregate_payload>()->elements;
}

// An expression whose op is 0 is a bare operand; a missing expression does not count as one.
bool single_operand(const expr_node* e) { return e && e->op == 0; }

// The one type of all elements of an aggregate, or none.
decl_node* common_element_type(decl_node* aggregate) {
    // An aggregate without elements gives none as well, because the loop never sets the result.
    decl_node* common = nullptr;
    for (const element_cell* c = elements_of(aggregate); c; c = c->next) {
        if (!c->type || (common && !same_type_mark(common, c->type))) return nullptr;
        common = c->type;
    }
    return common;
}

// A target aggregate is typed from its elements alone; a value of another
// type (a record, an array of the elements' type) that its associations
// match becomes its type. Gives the target's type afterwards.
decl_node* retype_target(decl_node* target, decl_node* target_type, decl_node* value_type) {
    // A plain name keeps its type, and so does an aggregate that already fits or whose value has
    // no type to go by.
    if (!is_aggregate(target) || !value_type || is_compatible(value_type, target_type))
        return target_type;
    decl_node* resolved;
    {
        // The value's type is the expected type only while the aggregate is resolved; the block
        // ends before the result is judged.
        ExpectedType expected(value_type);
        resolved = resolve_aggregate_type(common_element_type(target), elements_of(target));
    }
    // The node is written only after this test, so a failed attempt leaves the aggregate with its
    // old type and the caller checks the value against that.
    if (!resolved || !is_compatible(value_type, resolved)) return target_type;
    target->as<aggregate_payload>()->type = resolved;
    return resolved;
}

void check_element_expressions(decl_node* aggregate) {
    for (const element_cell* c = elements_of(aggregate); c; c = c->next)
        if (!single_operand(c->expr))
            print_error("C0021 : Element association expression must be simple name in a target");
}

void check_aggregate_target(decl_node* aggregate) {
    // An aggregate without a type gets kind -1 and ends in the last branch with C0024.
    decl_node* type = base_type(aggregate->as<aggregate_payload>()->type);
    const int kind = type ? type->kind : -1;
    if (kind == kind_constrained_array) {
        for (const element_cell* c = elements_of(aggregate); c; c = c->next) {
            const choice_record* first = c->choices;
            // Positional elements have no choices, so only their expressions are checked.
            if (!first) continue;
            // Choices of kinds other than these two pass here. The test for a second choice below
            // is separate, so an element written with others followed by another choice gets both
            // messages.
            if (first->kind == choice_others ||
                (first->kind == choice_range &&
                 (!first->range || first->range->kind != range_integer)))
                print_error(
                    "C0020 : Element association choice must be an integer expression or constant "
                    "range");
            if (first->next)
                print_error(
                    "C0020 : Element association choice must be a single integer expression or "
                    "constant "
                    "range");
        }
        check_element_expressions(aggregate);
    } else if (kind == kind_record_type) {
        for (const element_cell* c = elements_of(aggregate); c; c = c->next) {
            const choice_record* first = c->choices;
            if (!first) continue;
            if (first->kind != choice_name)
                print_error("C0022 : Choices in record aggregates of targets must be named");
            if (first->next)
                print_error(
                    "C0022 : Choices in record aggregates of targets must be a single name");
        }
        check_element_expressions(aggregate);
    } else {
        print_error("C0024 : Aggregate targets must be an array or record type");
    }
}

// True when the target names formal parameters only (for an aggregate:
// every element that is a name).
bool names_formals_only(decl_node* target) {
    if (is_aggregate(target)) {
        // Elements that are not bare operands are skipped, and nested aggregates are searched by
        // the recursive call. One name that is not a formal makes the whole answer false.
        for (const element_cell* c = elements_of(target); c; c = c->next)
            if (single_operand(c->expr) && c->expr->operand &&
                !names_formals_only(c->expr->operand))
                return false;
        return true;
    }
    return (name_object(target)->flags & object_flag::interface_object) != 0;
}

// The type of the time expression after `after`.
expr_node* after_clause(const token_set* stop) {
    // The caller has already seen the `after` token. The expression is returned even when its type
    // is wrong, so parsing goes on after the message.
    accept_token();
    decl_node* type = nullptr;
    expr_node* time = expression(stop, &type);
    if (!is_related(type, standard().time_type)) print_error("C0106 : Expecting a time expression");
    return time;
}

}  // namespace

// ---------------------------------------------------------------- targets

decl_node* target(const token_set* stop) {
    ExpressionState& x = expressions();
    decl_node* t;
    {
        ScopedSetting<bool> target_flag(x.procedure_call, true);
        if (token_kind() == tok_name || token_kind() == tok_string) {
            t = tarn::name(stop);
            if (!t) {
                report_undefined("variable or signal");
                // The placeholder keeps the result from being null, which matters because the
                // checks below and the callers read the node without testing it.
                t = error_nodes().error_signal;
            }
        } else if (token_kind() == tok_lparen) {
            t = aggregate_target(stop);
        } else {
            syntax_error(stop, true, token_kind());
            t = error_nodes().error_signal;
        }
        check_target(t);
        if (is_type_kind(t->kind))
            print_error("C0172 : Not expecting a type object");
        else if (is_named_region(t))
            print_error("C0199 : Expecting a data object");
    }
    check_follow(stop);
    return t;
}

void check_target(decl_node* target) {
    // The rules apply to the object beneath the name. The result is used without a null test, so
    // name_object has to give a node for aggregates and placeholders too.
    decl_node* object = name_object(target);
    // The kind is tested together with the flag because a signal carrying that flag is not thereby
    // a constant. A constant of mode in gets only this message, as the mode test below covers
    // signals and variables.
    if (object->kind == kind_constant ||
        (is_variable_like(object) && (object->flags & object_flag::not_static)))
        print_error("C0108 : Constant value can not be changed");
    if (object->kind == kind_signal || is_variable_like(object)) {
        // Flag 0x20 of a kind-13 object is the constant mark tested above,
        // so only signals get the mark of an assigned buffer.
        if (object->kind == kind_signal && object_mode_of(object) == mode_buffer)
            object->flags |= object_flag::assigned_buffer;
        if (object_mode_of(object) == mode_in)
            print_error("C0110 : Ports or formals of mode in may not be updated");
    }
    if (is_aggregate(target)) check_aggregate_target(target);
}

// Pushes the types of an aggregate's elements first and its own last, so the type of the whole is
// on top when the value is parsed. The target (a, b) pushes 3 types and ((a, b), c) pushes 5. The
// count returned must go to pop_target_type, or the stack stays out of step for later statements.
int push_target_type(decl_node* target) {
    if (!is_aggregate(target)) {
        push_context_type(ident_type(target));
        return 1;
    }
    int pushed = 0;
    for (const element_cell* c = elements_of(target); c; c = c->next)
        if (single_operand(c->expr) && c->expr->operand)
            pushed += push_target_type(c->expr->operand);
    push_context_type(target->as<aggregate_payload>()->type);
    return pushed + 1;
}

void pop_target_type(int pushed) {
    while (pushed-- > 0) pop_context_type();
}

// ---------------------------------------------------------------- signal assignment

void signal_assignment_rest(decl_node* target, const token_set* stop) {
    decl_node* object = name_object(target);
    // A formal of variable kind may be followed by `<=`, which variable_assignment_rest accepts
    // for interface objects. The hand-over comes before anything is pushed or written, since that
    // function does both itself.
    if (is_variable_like(object) && (object->flags & object_flag::interface_object)) {
        variable_assignment_rest(target, stop);
        return;
    }
    const StatementState& st = statements();
    // After either message parsing continues, so the rest of the statement is still consumed and
    // checked.
    if (is_variable_like(object)) {
        print_error("C0107 : Non-signal target in signal assignment");
    } else if (is_resolved_type(ident_type(target)) && st.in_subprogram_body && !st.in_process &&
               !names_formals_only(target)) {
        print_error(
            "C0185 : Resolved signal assignments in subprograms outside a process must be to "
            "formal "
            "parameters");
    }
    const int pushed = push_target_type(target);
    LocalSet local;
    // The stop set holds the tokens that can start a waveform, so that parsing can resume there
    // when `<=` is missing.
    stop_set(local, stop, {sets().first_waveform}, {kw_transport, tok_semicolon});
    expect(tok_le, local);
    int delay = 0;
    if (token_kind() == kw_transport) {
        accept_token();
        delay = delay_transport;
    }
    // The header goes out before the waveform because elements are written as they are parsed. For
    // `s <= transport a, b;` the order is opcode, line, delay_transport, -1, the elements a and b
    // each after op_waveform_element, -1, and then s. Without `transport` the delay is 0.
    put_code_int(op_signal_assignment);
    put_code_int(statement_line());
    put_code_int(delay);
    put_code_int(end_of_list);
    LocalSet waveform_stop;
    stop_set(waveform_stop, stop, {}, {tok_semicolon});
    waveform(target, waveform_stop);
    // Written last, when the waveform elements have settled the type of an aggregate target.
    dump_name(target);
    expect(tok_semicolon, stop);
    pop_target_type(pushed);
}

void waveform(decl_node* target, const token_set* stop) {
    // Gives a waveform with no elements, just the end mark. Outside VHDL-93 mode the token is left
    // to waveform_element.
    if (vhdl93_mode() && token_kind() == kw_unaffected) {
        accept_token();
        put_code_int(end_of_list);
        return;
    }
    LocalSet local;
    stop_set(local, stop, {}, {tok_comma});
    put_code_int(op_waveform_element);
    waveform_element(target, local);
    while (token_kind() == tok_comma) {
        accept_token();
        put_code_int(op_waveform_element);
        waveform_element(target, local);
    }
    put_code_int(end_of_list);
}

void waveform_element(decl_node* target, const token_set* stop) {
    // Read afresh for each element, since an earlier one may have changed the type of an aggregate
    // target.
    decl_node* target_type = ident_type(target);
    LocalSet local;
    stop_set(local, stop, {}, {kw_after});
    if (token_kind() != kw_null) {
        decl_node* type = nullptr;
        expr_node* value = expression(local, &type);
        target_type = retype_target(target, target_type, type);
        if (!is_compatible(type, target_type)) compatible_type(type, target_type, true);
        if (!arrays_same_lengths(type, target_type))
            print_error("C0167 : Target and expression do not have the same length");
        // Comes after the length check, which needs the target's type from before this change.
        if (is_aggregate(target) && target_type && target_type->kind == kind_constrained_array)
            target->as<aggregate_payload>()->type = type;
        expr_node* time = token_kind() == kw_after ? after_clause(stop) : nullptr;
        // Each element writes two operands, value and then time; without an `after` clause the
        // time is passed on as null.
        if (writing_operands()) {
            dump_expr(value);
            dump_expr(time);
        }
        return;
    }
    // The resolution must be on the target's own subtype. A target without a type gets the message
    // too.
    if (!target_type || target_type->kind != kind_subtype ||
        !target_type->as<subtype_payload>()->resolution)
        print_error("C0112 : Only resolved signals may have null transactions");
    accept_token();
    expr_node* time = token_kind() == kw_after ? after_clause(stop) : nullptr;
    // The end mark takes the value's place, so the time stays the second operand.
    if (writing_operands()) {
        put_code_int(end_of_list);
        dump_expr(time);
    }
    check_follow(stop);
}

// ---------------------------------------------------------------- variable assignment

void variable_assignment_rest(decl_node* target, const token_set* stop) {
    const int pushed = push_target_type(target);
    decl_node* object = name_object(target);
    LocalSet value_stop;
    stop_set(value_stop, stop, {}, {tok_semicolon});
    // Interface objects may use `<=` as well as `:=`; this is the path taken from
    // signal_assignment_rest. For other objects `<=` is a syntax error at the expect below.
    if ((object->flags & object_flag::interface_object) && token_kind() == tok_le) {
        accept_token();
    } else {
        // The placeholder of a target that could not be parsed was reported.
        if (object->kind == kind_signal && object != error_nodes().error_signal)
            print_error("C0113 : Signal object is the target of a variable assignment statement");
        LocalSet local;
        stop_set(local, value_stop, {sets().first_expression}, {});
        expect(tok_assign, local);
    }
    decl_node* type = nullptr;
    expr_node* value = expression(value_stop, &type);
    // Done only after the value is parsed, because its type decides what an aggregate target
    // becomes.
    decl_node* target_type = retype_target(target, ident_type(target), type);
    if (is_aggregate(target) && target_type && target_type->kind == kind_constrained_array) {
        target->as<aggregate_payload>()->type = type;
        target_type = type;
    }
    compatible_type(type, target_type, true);
    if (!arrays_same_lengths(type, target_type))
        print_error("C0167 : Target and expression do not have the same length");
    // Here the target comes before the value, the reverse of a signal assignment. That is possible
    // because the whole value is parsed before anything of the statement is written.
    if (writing_operands()) {
        put_code_int(op_variable_assignment);
        put_code_int(statement_line());
        dump_name(target);
        dump_expr(value);
    }
    expect(tok_semicolon, stop);
    // There is no return between the push and this line, so the stack is balanced even after
    // errors.
    pop_target_type(pushed);
}

}  // namespace tarn
