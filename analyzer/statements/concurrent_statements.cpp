/*
 * Reads a run of concurrent statements and picks the handler from the first token and, for a name,
 * from the token after it and the kind it was declared with. Blocks, generate statements,
 * instances, processes and calls are handed on, while signal assignments are read here and written
 * to the code stream. A conditional assignment may read its own target or get one already read as
 * a name; both ways end in conditional_assignment_rest. The postponed flag in statements() is set
 * before the statement proper and ends up in the delay code of an assignment.
 */
#include "analyzer/statements/concurrent_statements.h"

#include "analyzer/statements/assignments.h"
#include "analyzer/statements/blocks_generate_instances.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/units/entity_architecture.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/expressions/names.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/statements/procedure_calls.h"
#include "analyzer/statements/process_statement.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/statements/sequential_statements.h"
#include "analyzer/expressions/aggregate_syntax.h"
#include "analyzer/statements/statement_state.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/code_stream.h"
#include "core/memory.h"
#include "core/name_table.h"

namespace tarn {

namespace {

constexpr int end_of_list = -1;

// Kinds whose name starts a statement without a label.
bool starts_unlabelled_statement(int kind) {
    switch (kind) {
    case kind_subprogram:
    case kind_signal:
    case kind_slice_name:
    case kind_indexed_name:
    case kind_selected_name:
    case kind_component: return true;
    default: return false;
    }
}

// Only a selection from a named region is looked up; a record element, for example, stays a
// selected name. When the lookup fails, the selected name itself is returned, so a failed lookup
// does not turn into null.
decl_node* resolved_name(decl_node* n) {
    if (n && n->kind == kind_selected_name && is_named_region(name_prefix(n))) {
        decl_node* resolved = resolve_selected(n);
        return resolved ? resolved : n;
    }
    return n;
}

// Makes the enclosing block lose its instance_only mark; block_statement stores the flag and
// passes it outward.
void signal_assignment_seen() { design_units().instance_only = false; }

void declare_statement_label(int label) {
    if (label != id_anonymous) declare(label, kind_assignment_label);
}

// The statement whose first name is parsed: an assignment, a call or an
// instance.
void statement_of_name(int label, decl_node* n, const token_set* stop) {
    // error_signal takes the place of the unknown name, so the rest is still read as an
    // assignment, up to its semicolon.
    if (!n) {
        report_undefined(nullptr);
        concurrent_assignment_of_target(label, error_nodes().error_signal, stop);
    } else if (n->kind == kind_call || n->kind == kind_subprogram) {
        // A procedure without actuals is a call too.
        declare_statement_label(label);
        concurrent_call_of_name(n, stop);
    } else if (n->kind == kind_component) {
        component_instance(label, n, stop);
    } else {
        check_target(n);
        concurrent_assignment_of_target(label, n, stop);
    }
}

// The name after a label.
decl_node* labelled_name(const token_set* stop) {
    decl_node* n;
    {
        ScopedSetting<bool> target_flag(expressions().procedure_call, true);
        n = resolved_name(tarn::name(stop));
    }
    // The bare name of an entity or a library cannot be instantiated, so the name is looked up
    // again with a component wanted. This finds a component that is named like its entity.
    if (n && (n->kind == kind_entity || n->kind == kind_library)) {
        ExpectedKind wanted(kind_component);
        n = lookup_ident(n->name);
    }
    return n;
}

void labelled_statement(const token_set* stop) {
    StatementState& st = statements();
    LocalSet local;
    stop_set(local, stop, {}, {tok_colon});
    const int label = accept_identifier(local);
    expect(tok_colon, stop);
    if (token_kind() == kw_postponed) {
        st.postponed = true;
        accept_token();
    }
    switch (token_kind()) {
    case tok_name: {
        LocalSet name_stop;
        stop_set(name_stop, stop, {sets().first_options},
                 {tok_le, tok_semicolon, kw_port, kw_generic});
        statement_of_name(label, labelled_name(name_stop), stop);
        break;
    }
    case kw_assert: labelled_concurrent_assertion(label, stop); break;
    case kw_block: block_statement(label, stop); break;
    case kw_component:
    case kw_configuration:
    case kw_entity: component_instantiation_statement(label, stop); break;
    case kw_for:
    case kw_if: generate_statement(label, stop); break;
    case kw_process: {
        const bool passive = process_statement(label, stop);
        DesignUnitState& u = design_units();
        // A process that is not passive clears the flag; a passive one leaves it as it was.
        u.instance_only = u.instance_only && passive;
        break;
    }
    default:
        // The label is dropped; a statement that follows is analyzed as an
        // unlabelled one.
        break;
    }
}

// When the first identifier starts a statement without a label, that
// statement; false when it is a label.
bool unlabelled_statement_of_name(const token_set* stop) {
    // Nothing is accepted on the paths that return false, so labelled_statement can still read the
    // identifier as its label. The caller must have peeked one token ahead.
    const int id = analyzer().scanner.current.value;
    decl_node* n = lookup_ident(id);
    if (n && n->kind == kind_alias && n->as<alias_payload>()->aliased_name)
        n = n->as<alias_payload>()->aliased_name;
    const int next = peeked_token(0).kind;
    if (!n) {
        // The next token decides for an undeclared name. Example: with q undeclared, q <= '1'; is
        // read as an assignment, while q before a colon or another name is left to be read as a
        // label.
        if (next != tok_le && next != tok_lparen && next != tok_dot) return false;
        conditional_signal_assignment(stop);
        return true;
    }
    if (!starts_unlabelled_statement(n->kind)) return false;
    LocalSet name_stop;
    stop_set(name_stop, stop, {sets().first_options}, {tok_le, tok_semicolon, kw_port, kw_generic});
    decl_node* named;
    {
        ScopedSetting<bool> target_flag(expressions().procedure_call, true);
        // Continues from n and not from the identifier, so that an alias is read on as the name it
        // stands for.
        named = resolved_name(name_after_prefix(n, name_stop));
    }
    statement_of_name(id_anonymous, named, stop);
    return true;
}

void concurrent_assignment_dispatch(const token_set* stop) {
    if (token_kind() == tok_lparen)
        conditional_signal_assignment(stop);
    else
        selected_signal_assignment(stop);
}

}  // namespace

void concurrent_statement_part(const token_set* stop) {
    const token_set* first = sets().first_concurrent_statement;
    LocalSet local;
    stop_set(local, stop, {first}, {});
    while (set_member(first, token_kind())) concurrent_statement(local);
}

void concurrent_statement(const token_set* stop) {
    NestingLevel level;
    StatementState& st = statements();
    // Cleared for each statement, since assignment_options reads it later and would otherwise see
    // a "postponed" from an earlier statement.
    st.postponed = false;
    if (token_kind() == kw_postponed) {
        st.postponed = true;
        accept_token();
    }
    switch (token_kind()) {
    case tok_name:
        peek_tokens(1);
        // The colon is tested first, so a label is taken as one even when a signal or a procedure
        // of the same name is visible.
        if (peeked_token(0).kind == tok_colon || !unlabelled_statement_of_name(stop))
            labelled_statement(stop);
        break;
    case kw_process: process_statement_with_label(stop); break;
    case kw_assert: concurrent_assertion_statement(stop); break;
    case tok_lparen:
    case kw_with: concurrent_assignment_dispatch(stop); break;
    default: break;
    }
    check_follow(stop);
}

// ---------------------------------------------------------------- assertions

void labelled_concurrent_assertion(int label, const token_set* stop) {
    declare(label, kind_assertion_label);
    assertion_statement(true, stop);
}

void concurrent_assertion_statement(const token_set* stop) {
    int label = id_anonymous;
    if (token_kind() == tok_name) {
        LocalSet local;
        stop_set(local, stop, {}, {tok_colon, kw_assert});
        const int id = label_identifier(local);
        if (id > 0) label = id;
        LocalSet after;
        stop_set(after, stop, {}, {kw_assert});
        expect(tok_colon, after);
    }
    decl_node* node = declare(label, kind_assertion_label);
    node->as<statement_label_payload>()->region = new_decl_list();
    assertion_statement(true, stop);
}

// ---------------------------------------------------------------- conditional assignments

void conditional_signal_assignment(const token_set* stop) {
    signal_assignment_seen();
    LocalSet local;
    stop_set(local, stop, {sets().first_options, sets().first_waveform}, {tok_le});
    decl_node* t = target(local);
    {
        LocalSet after;
        stop_set(after, stop, {sets().first_options, sets().first_waveform}, {});
        expect(tok_le, after);
    }
    conditional_assignment_rest(t, stop);
}

void concurrent_assignment_of_target(int label, decl_node* target, const token_set* stop) {
    signal_assignment_seen();
    declare_statement_label(label);
    LocalSet local;
    stop_set(local, stop, {sets().first_options, sets().first_waveform}, {});
    expect(tok_le, local);
    conditional_assignment_rest(target, stop);
}

// The target's types stay on the context stack while the waveforms are read, and the number pushed
// is the number popped. Written order: op code, line, delay, end mark, waveforms, end mark,
// target. The target comes last although it was read first.
void conditional_assignment_rest(decl_node* target, const token_set* stop) {
    const int pushed = push_target_type(target);
    put_code_int(op_conditional_assignment);
    put_code_int(statement_line());
    LocalSet waveforms;
    stop_set(waveforms, stop, {}, {tok_semicolon});
    LocalSet local;
    stop_set(local, waveforms, {sets().first_waveform}, {});
    assignment_options(target, local);
    conditional_waveforms(target, waveforms);
    dump_name(target);
    expect(tok_semicolon, stop);
    pop_target_type(pushed);
}

void assignment_options(decl_node* target, const token_set* stop) {
    // The options add up: "guarded transport" in a postponed statement gives delay_postponed +
    // delay_guarded + delay_transport, and a statement without options gives 0.
    int delay = statements().postponed ? delay_postponed : 0;
    if (token_kind() == kw_guarded) {
        // block_statement declares this signal for a block with a guard expression. Without one
        // the option is reported, yet still counted in the delay.
        if (!lookup_ident(id_guard))
            print_error("C0126 : Containing block has no guard expression");
        accept_token();
        delay += delay_guarded;
    }
    if (token_kind() == kw_transport) {
        accept_token();
        delay += delay_transport;
    } else if (token_kind() == kw_reject) {
        // Skips up to and including "inertial", so that the waveform comes next. The test for
        // tok_eof ends the loop when no "inertial" follows.
        print_error("C0227 : Deprecated feature unsupported : reject");
        while (token_kind() != kw_inertial && token_kind() != tok_eof) accept_token();
        if (token_kind() != tok_eof) accept_token();
    }
    put_code_int(delay);
    put_code_int(end_of_list);
    check_follow(stop);
}

void conditional_waveforms(decl_node* target, const token_set* stop) {
    const token_set* first = sets().first_waveform;
    if (!set_member(first, token_kind())) syntax_error(stop, true, token_kind());
    LocalSet branch;
    stop_set(branch, stop, {}, {kw_when, kw_else});
    LocalSet after_when;
    stop_set(after_when, stop, {first}, {kw_else});
    // Example: "a when c else b" writes the op code and a, then c (if operands are being written),
    // then the op code and b, then two end marks: the first stands where b's condition would be,
    // the second closes the list. For "a when c" alone the loop ends after c, and just the closing
    // mark follows.
    while (set_member(first, token_kind())) {
        put_code_int(op_waveform_element);
        waveform(target, branch);
        if (token_kind() != kw_when) {
            put_code_int(end_of_list);
            break;
        }
        accept_token();
        expr_node* cond = condition(after_when);
        if (writing_operands()) dump_expr(cond);
        if (token_kind() != kw_else) break;
        accept_token();
    }
    put_code_int(end_of_list);
}

// ---------------------------------------------------------------- selected assignments

namespace {

// The target's types are pushed for each waveform and popped before its choices, which belong to
// the selector's type and not to the target's. The conditional form has no choices and pushes once
// for the whole statement.
void selected_waveforms(decl_node* selector_type, decl_node* target, const token_set* stop) {
    const token_set* first = sets().first_waveform;
    if (!set_member(first, token_kind()))
        print_error("C0049 : Syntax error; Empty selected waveform");
    LocalSet element;
    stop_set(element, stop, {sets().first_choice}, {kw_when, tok_comma});
    LocalSet choice_stop;
    stop_set(choice_stop, stop, {first}, {tok_comma});
    while (set_member(first, token_kind())) {
        put_code_int(op_waveform_element);
        const int pushed = push_target_type(target);
        waveform(target, element);
        pop_target_type(pushed);
        expect(kw_when, element);
        choice_record* list = choices(selector_type, choice_stop);
        if (writing_operands()) dump_choices(list);
        if (token_kind() != tok_semicolon) expect(tok_comma, choice_stop);
    }
    put_code_int(end_of_list);
}

}  // namespace

void selected_signal_assignment(const token_set* stop) {
    signal_assignment_seen();
    LocalSet head;
    stop_set(head, stop, {sets().first_waveform, sets().first_options}, {kw_select, tok_le});
    {
        LocalSet local;
        stop_set(local, head, {sets().first_expression}, {});
        expect(kw_with, local);
    }
    decl_node* selector_type = nullptr;
    // Read first but kept until the options have been written. Written order: op code, line,
    // delay, end mark, selector, selector type, waveforms, end mark, target; selector, type and
    // target are left out when no operands are being written.
    expr_node* selector = expression(head, &selector_type);
    // Stays in force to the end of the function, so the choices are read in the context of the
    // selector's type.
    ExpectedType context(selector_type);
    expect(kw_select, head);
    decl_node* t = target(head);
    {
        LocalSet local;
        stop_set(local, stop, {sets().first_waveform, sets().first_options}, {});
        expect(tok_le, local);
    }
    put_code_int(op_selected_assignment);
    put_code_int(statement_line());
    LocalSet waveforms;
    stop_set(waveforms, stop, {}, {tok_semicolon});
    {
        LocalSet local;
        stop_set(local, waveforms, {sets().first_waveform}, {});
        assignment_options(t, local);
    }
    if (writing_operands()) {
        dump_expr(selector);
        dump_name(selector_type);
    }
    selected_waveforms(selector_type, t, waveforms);
    expect(tok_semicolon, stop);
    if (writing_operands()) dump_name(t);
}

}  // namespace tarn
