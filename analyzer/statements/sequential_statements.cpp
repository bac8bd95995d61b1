/*
 * Parses sequential statements and writes their records to the code stream while parsing.
 * sequential_statement settles a leading name, then dispatches on the token; if, case and loop
 * statements call sequence_of_statements for their bodies, which returns to the dispatcher for
 * each statement. The caller's stop set is widened on the way down, so recovery after an error can
 * halt at a token some enclosing construct understands. Shared state carries the pending label,
 * whether a loop surrounds the statement, and whether a wait or return was seen. After a counted
 * error operands are left out, while many opcodes and end marks are still written.
 */
#include "analyzer/statements/sequential_statements.h"

#include "analyzer/statements/assignments.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/expressions/literals.h"
#include "analyzer/expressions/names.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/statements/procedure_calls.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/declarations/scalar_types.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/expressions/aggregate_syntax.h"
#include "analyzer/statements/statement_state.h"
#include "analyzer/semantics/type_relations.h"
#include "analyzer/semantics/visibility.h"
#include "core/code_stream.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/signals_read.h"
#include "core/standard.h"

namespace tarn {

// The value depends on when this is called, because it follows the scanner: call it at the point
// of the parse whose line the record should carry.
int statement_line() { return line_word(analyzer().scanner.last_token_line); }

// Looks at the error count of the whole analysis, not of the current statement: one early error
// stops the operands of later statements too. Operands may then be null or error nodes.
bool writing_operands() { return analyzer().diagnostics.error_count == 0; }

namespace {

constexpr int end_of_list = -1;

// The opcode and its line always go together here. Records written with a bare put_code_int, such
// as the elsif branches and case alternatives, carry no line.
void put_opcode(int opcode) {
    put_code_int(opcode);
    put_code_int(statement_line());
}

// `expect` ";" with the stop set of the statements that end here.
void statement_end(const token_set* stop) {
    LocalSet local;
    // END is in the set so that a missing ";" before `end if` or `end loop` does not make recovery
    // skip the end of the enclosing statement.
    stop_set(local, stop, {}, {kw_end, tok_semicolon});
    expect(tok_semicolon, local);
}

// report expression: a STRING.
expr_node* report_expression(const token_set* stop) {
    decl_node* type = nullptr;
    // No expected type is set here, unlike in condition; the type is compared afterwards, and the
    // expression is returned even when it does not match.
    expr_node* e = expression(stop, &type);
    if (!is_related(type, standard().string_type))
        print_error("C0050 : Type mismatch, expecting a string expression");
    return e;
}

// severity expression: sets *severity when the clause is there.
bool severity_clause(expr_node** severity, const token_set* stop) {
    // When the clause is absent *severity is left as it was, so assertion_statement can load its
    // default beforehand.
    if (token_kind() != kw_severity) return false;
    accept_token();
    LocalSet local;
    stop_set(local, stop, {}, {tok_semicolon});
    decl_node* type = nullptr;
    *severity = expression(local, &type);
    return true;
}

// The severity NOTE (position 0 of severity_level) of a report statement
// without a severity clause.
expr_node* note_severity() {
    decl_node* note = new_literal_constant();
    value_record* v = note->as<value_record>();
    v->kind = value_integer;
    v->integer = 0;
    // The type of severity_level is borrowed from the operand of the default severity expression.
    // Without such an expression the constant keeps the type it was created with.
    expr_node* severity_default = expressions().default_severity_expr;
    if (severity_default && severity_default->operand)
        v->type = ident_type(severity_default->operand);
    return new_leaf(note);
}

// The procedure call, signal assignment or variable assignment that
// begins with a name or an aggregate; false for a signal assignment.
bool statement_of_target(const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {}, {tok_le, tok_assign});
    decl_node* t = target(local);
    decl_node* prefix = nullptr;
    // For a name selected from a region, as in `pack.p`, the region is kept as prefix so that
    // procedure_call_rest can resolve the overload there. A failed resolution yields the error
    // signal, which keeps t non-null for the tests below.
    if (t->kind == kind_selected_name && is_named_region(name_prefix(t))) {
        prefix = name_prefix(t);
        decl_node* resolved = resolve_selected(t);
        t = resolved ? resolved : error_nodes().error_signal;
    }
    // A bare `p;` arrives as a subprogram, while `p(a, b);` may already have been parsed into a
    // call node with its arguments.
    if (t->kind == kind_subprogram || t->kind == kind_call) {
        procedure_call_rest(prefix, t, false, stop);
        return true;
    }
    // "<=" alone selects the signal assignment. Anything else, even a missing operator, goes to
    // the variable assignment.
    if (token_kind() == tok_le) {
        signal_assignment_rest(t, stop);
        return false;
    }
    variable_assignment_rest(t, stop);
    return true;
}

// In VHDL'93 mode: a label, or a procedure call. True when the statement
// was a procedure call (and is complete).
bool label_or_call_93(const token_set* stop) {
    const int id = analyzer().scanner.current.value;
    // Looks one token ahead without accepting the identifier: the call or target rule still has to
    // read it if this is not a label.
    peek_tokens(1);
    if (peeked_token(0).kind != tok_colon) {
        decl_node* n = lookup_ident(id);
        if (n && n->kind == kind_subprogram) {
            procedure_call_statement(false, stop);
            return true;
        }
        // A declared name that is no subprogram, as in `v := 1;`, begins an assignment; the name
        // stays current for the dispatcher.
        if (n) return false;
    }
    // A label; an identifier that denotes nothing is taken for one too.
    statements().statement_label = id;
    LocalSet local;
    // Statement starters are in both stop sets, so when the colon is missing the statement behind
    // the label can still be parsed.
    stop_set(local, stop, {sets().first_statement_or_semicolon}, {tok_colon});
    expect(tok_name, local);
    LocalSet after;
    stop_set(after, stop, {sets().first_statement_or_semicolon}, {});
    expect(tok_colon, after);
    // The token behind the colon is now current. For `l1 : for ...` the dispatcher sees FOR, and
    // loop_statement declares the loop under the label stored above.
    return false;
}

// In VHDL'87 mode only loops carry labels. True when the statement was
// complete.
bool label_or_call_87(bool wait_allowed, const token_set* stop) {
    const int id = analyzer().scanner.current.value;
    peek_tokens(1);
    // A colon forces the label reading even when the identifier already denotes something visible.
    decl_node* n = peeked_token(0).kind == tok_colon ? nullptr : lookup_ident(id);
    if (!n) {
        // The label has not been accepted yet; loop_statement finds the name as current token and
        // reads it with its colon. An identifier that denotes nothing takes this path too.
        loop_statement(wait_allowed, stop);
        return true;
    }
    if (n->kind == kind_subprogram) {
        procedure_call_statement(false, stop);
        return true;
    }
    return false;
}

void next_or_exit(int keyword, int opcode, const char* named_message, const char* loop_message,
                  const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {}, {tok_name, kw_when, tok_semicolon});
    expect(keyword, local);
    put_opcode(opcode);
    decl_node* label = nullptr;
    if (token_kind() == tok_name) {
        const int id = analyzer().scanner.current.value;
        expressions().last_identifier = id;
        LocalSet after;
        stop_set(after, stop, {}, {kw_when, tok_semicolon});
        accept_identifier(after);
        label = lookup_kind_defined(id, kind_loop);
        // A loop is active just while loop_statement is parsing it. `exit l1;` inside l1 therefore
        // passes, while the same statement after `end loop l1;` finds the loop declared but
        // inactive. The payload test comes first because the lookup may return a node without one.
        if (label->kind != kind_loop || !label->payload || !label->as<loop_payload>()->active)
            print_error(named_message);
    } else if (!statements().in_loop) {
        // Without a label any surrounding loop will do; the label stays null and is written as
        // such.
        print_error(loop_message);
    }
    dump_name(label);
    expr_node* when = nullptr;
    if (token_kind() == kw_when) {
        accept_token();
        LocalSet after;
        stop_set(after, stop, {}, {tok_semicolon});
        when = condition(after);
    }
    // The opcode and label are written regardless of errors; just the condition depends on the
    // error count.
    if (writing_operands()) dump_expr(when);
    statement_end(stop);
}

void iteration_scheme(const token_set* stop) {
    // loop_statement calls this with WHILE or FOR as current token, so what is not WHILE needs no
    // further test.
    if (token_kind() == kw_while) {
        accept_token();
        condition_scheme(stop);
        return;
    }
    accept_token();
    // The loop parameter's subtype lies on INTEGER.
    parameter_specification(standard().integer_subtype, stop);
}

}  // namespace

int label_identifier(const token_set* stop) { return identifier(stop); }

void sequence_of_statements(bool wait_allowed, const token_set* stop) {
    const token_set* first = sets().first_statement_or_semicolon;
    // Ends at the first token that cannot begin a statement, such as END or ELSE, and leaves it to
    // the caller. An empty sequence is accepted. The starters are added to the stop set so that
    // recovery from one bad statement can resume at the next.
    LocalSet local;
    stop_set(local, stop, {first}, {});
    while (set_member(first, token_kind())) sequential_statement(wait_allowed, local);
}

// Returns false for a signal assignment and true for everything else; process_statement_part
// builds its passive result from this. Compound statements do not pass on what their bodies
// returned.
bool sequential_statement(bool wait_allowed, const token_set* stop) {
    NestingLevel level;
    StatementState& st = statements();
    // Cleared for each statement, or a later or nested unlabelled loop would take over an old
    // label. loop_statement must therefore use the label before it parses its body.
    st.statement_label = id_anonymous;
    bool result = true;
    if (token_kind() == tok_name) {
        const bool complete =
            vhdl93_mode() ? label_or_call_93(stop) : label_or_call_87(wait_allowed, stop);
        // The statement has been read to its end, so neither the dispatch nor the check of the
        // following token is run again.
        if (complete) return true;
    }
    switch (token_kind()) {
    case kw_wait:
        // The error does not stop the parse: the statement is still consumed, and it still counts
        // as a wait.
        if (!wait_allowed)
            print_error(
                "C0103 : A wait statement may only appear in processes with no sensitivity list");
        wait_statement(stop);
        break;
    case kw_assert: assertion_statement(false, stop); break;
    case kw_report:
        if (vhdl93_mode()) report_statement(stop);
        break;
    case tok_lparen:
    case tok_name: result = statement_of_target(stop); break;
    case kw_if: if_statement(wait_allowed, stop); break;
    case kw_case: case_statement(wait_allowed, stop); break;
    case kw_for:
    case kw_while:
    case kw_loop: loop_statement(wait_allowed, stop); break;
    case kw_next: next_statement(stop); break;
    case kw_exit: exit_statement(stop); break;
    case kw_return: return_statement(stop); break;
    case kw_null:
    case tok_semicolon: null_statement(stop); break;
    default: break;
    }
    check_follow(stop);
    return result;
}

// ---------------------------------------------------------------- wait

item_cell* sensitivity_list(const token_set* stop) {
    // Cells are put in front, so the list is in reverse source order: `a, b, c` gives c, b, a.
    LocalSet local;
    stop_set(local, stop, {}, {tok_comma});
    item_cell* list = nullptr;
    for (bool first = true;; first = false) {
        // Has to be taken before the name is parsed, because the token is gone afterwards. It
        // limits the undefined message to places where a name was really written.
        const bool named = token_kind() == tok_name || token_kind() == tok_string;
        decl_node* n = tarn::name(local);
        if (!n) {
            if (named) report_undefined("signal");
            // If the first name fails, an error signal keeps the list from being empty; later
            // names that fail are just left out.
            if (first) n = error_nodes().error_signal;
        }
        if (n) {
            decl_node* object = name_object(n);
            // Attribute names are exempt because they can denote implicit signals, as s'delayed
            // does, although their node is not of signal kind.
            if (object->kind != kind_signal && n->kind != kind_attribute_name)
                print_error(format_message("C0104 : Non-signal (%s) identifier in sensitivity list",
                                           get_name(object->name)));
            item_cell* cell = alloc_record<item_cell>();
            cell->node = n;
            cell->next = list;
            list = cell;
        }
        if (token_kind() != tok_comma) break;
        accept_token();
    }
    check_follow(stop);
    return list;
}

void wait_statement(const token_set* stop) {
    // process_statement tests this flag after the body to decide on its missing-wait warning.
    statements().wait_seen = true;
    LocalSet clauses;
    stop_set(clauses, stop, {}, {kw_on, kw_until, kw_for, tok_semicolon});
    expect(kw_wait, clauses);
    // The clauses are optional but have a fixed order, so each stop set names just the clauses
    // that may still follow.
    item_cell* names = nullptr;
    if (token_kind() == kw_on) {
        LocalSet local;
        stop_set(local, stop, {}, {kw_until, kw_for, tok_semicolon});
        expect(kw_on, local);
        names = sensitivity_list(local);
    }
    expr_node* until = nullptr;
    if (token_kind() == kw_until) {
        LocalSet local;
        stop_set(local, stop, {}, {kw_for, tok_semicolon});
        expect(kw_until, local);
        until = condition(local);
    }
    expr_node* timeout = nullptr;
    if (token_kind() == kw_for) {
        LocalSet local;
        stop_set(local, stop, {}, {tok_semicolon});
        expect(kw_for, local);
        decl_node* type = nullptr;
        timeout = expression(local, &type);
        if (!is_related(type, standard().time_type))
            print_error("C0106 : Expecting a time expression");
    }
    // The whole record is withheld after an error. An absent clause is passed on as null in its
    // own place: `wait for 10 ns;` has null names, a null condition and the timeout.
    if (writing_operands()) {
        put_opcode(op_wait);
        dump_name_list(names);
        dump_expr(until);
        dump_expr(timeout);
    }
    statement_end(stop);
}

expr_node* condition(const token_set* stop) {
    decl_node* type = nullptr;
    expr_node* e;
    {
        // The expected type helps overloaded operators and literals resolve to BOOLEAN. The inner
        // block ends its effect before the result is checked.
        ExpectedType context(standard().boolean_type);
        e = expression(stop, &type);
    }
    if (!is_related(type, standard().boolean_type))
        print_error("C0105 : Expecting a boolean expression");
    return e;
}

// ---------------------------------------------------------------- assertions

void assertion_statement(bool concurrent, const token_set* stop) {
    // Serves both forms of assertion. The concurrent one differs in the output alone: the same
    // assertion record is enclosed in a process record.
    ExpressionState& x = expressions();
    LocalSet clauses;
    stop_set(clauses, stop, {}, {kw_report, kw_severity, tok_semicolon});
    {
        LocalSet local;
        stop_set(local, clauses, {sets().first_expression}, {});
        expect(kw_assert, local);
    }
    expr_node* cond = condition(clauses);
    expr_node* report = x.default_report_expr;
    if (token_kind() == kw_report) {
        accept_token();
        LocalSet local;
        stop_set(local, stop, {}, {kw_severity, tok_semicolon});
        report = report_expression(local);
    }
    expr_node* severity = x.default_severity_expr;
    severity_clause(&severity, stop);
    if (writing_operands()) {
        item_cell* signals = nullptr;
        if (concurrent) {
            // Just the condition makes the implied process sensitive; signals read by the report
            // or severity expression do not wake it. The list is gathered first because it is part
            // of the process head.
            expr_signals(&signals, cond);
            decl_node* process = declare(id_anonymous, kind_process);
            if (statements().postponed) process->flags |= process_flag::postponed;
            put_opcode(op_process);
            dump_name(process);
            dump_name_list(signals);
        }
        put_opcode(op_assertion);
        dump_expr(cond);
        dump_expr(report);
        dump_expr(severity);
        if (concurrent) {
            // A condition without signals can never be woken again, so an endless wait lets the
            // assertion be checked once instead of repeating forever.
            if (!signals) {
                put_opcode(op_wait);
                put_code_int(end_of_list);
                put_code_int(end_of_list);
                put_code_int(end_of_list);
            }
            put_code_int(end_of_list);
        }
    }
    expect(tok_semicolon, stop);
}

void report_statement(const token_set* stop) {
    LocalSet clauses;
    stop_set(clauses, stop, {}, {kw_severity, tok_semicolon});
    {
        LocalSet local;
        stop_set(local, clauses, {sets().first_expression}, {});
        expect(kw_report, local);
    }
    expr_node* report = report_expression(clauses);
    expr_node* severity = nullptr;
    // The fallback here is NOTE, not the default severity that an assertion without the clause
    // takes.
    if (!severity_clause(&severity, stop)) severity = note_severity();
    if (writing_operands()) {
        put_opcode(op_report);
        dump_expr(report);
        dump_expr(severity);
    }
    expect(tok_semicolon, stop);
}

// ---------------------------------------------------------------- if and case

void if_statement(bool wait_allowed, const token_set* stop) {
    // Branches may end at ELSIF, ELSE or END. The set for conditions builds on it and adds THEN
    // and the statement starters, so a missing THEN does not make recovery skip the branch.
    LocalSet branches;  // what may end a branch's statements
    stop_set(branches, stop, {}, {kw_elsif, kw_else, kw_end});
    LocalSet head;  // what may follow a condition
    stop_set(head, branches, {sets().first_statement_or_semicolon}, {kw_then});
    {
        LocalSet local;
        stop_set(local, head, {sets().first_expression}, {});
        expect(kw_if, local);
    }
    expr_node* cond = condition(head);
    // For `if a then x; elsif b then y; else z; end if;` the stream holds: if, line, a, x, end;
    // if, b, y, end; if, end, z, end; end. Just the first branch has a line word.
    put_opcode(op_if);
    if (writing_operands()) dump_expr(cond);
    expect(kw_then, branches);
    sequence_of_statements(wait_allowed, branches);
    put_code_int(end_of_list);
    while (token_kind() == kw_elsif) {
        accept_token();
        cond = condition(head);
        if (writing_operands()) {
            put_code_int(op_if);
            dump_expr(cond);
        }
        expect(kw_then, branches);
        sequence_of_statements(wait_allowed, branches);
        put_code_int(end_of_list);
    }
    if (token_kind() == kw_else) {
        accept_token();
        put_code_int(op_if);
        // The end mark in the place of the condition marks the ELSE branch.
        put_code_int(end_of_list);
        sequence_of_statements(wait_allowed, branches);
        put_code_int(end_of_list);
    }
    // Closes the chain of branches; the marks before it closed the statements of single branches.
    put_code_int(end_of_list);
    end_of_statement(kw_if, stop);
}

namespace {

// when choices => sequence_of_statements; true when the choices hold
// `others`.
bool case_statement_alternative(decl_node* selector_type, bool wait_allowed,
                                const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {sets().first_statement_or_semicolon}, {tok_arrow});
    {
        LocalSet head;
        stop_set(head, local, {sets().first_choice}, {});
        expect(kw_when, head);
    }
    choice_record* list = choices(selector_type, local);
    if (list && list->kind == choice_name && list->name && list->name->kind == kind_unresolved)
        report_undefined_name(get_name(list->name->name));
    if (writing_operands()) dump_choices(list);
    expect(tok_arrow, local);
    sequence_of_statements(wait_allowed, stop);
    put_code_int(end_of_list);
    // Searches the whole list, so `when a | others` counts as well. The caller needs the answer to
    // reject alternatives that come later.
    for (const choice_record* c = list; c; c = c->next)
        if (c->kind == choice_others) return true;
    return false;
}

}  // namespace

void case_statement(bool wait_allowed, const token_set* stop) {
    LocalSet alternatives;
    stop_set(alternatives, stop, {}, {kw_when, kw_end});
    LocalSet head;
    stop_set(head, alternatives, {}, {kw_is});
    {
        LocalSet local;
        stop_set(local, head, {sets().first_expression}, {});
        expect(kw_case, local);
    }
    decl_node* selector_type = nullptr;
    expr_node* selector = expression(head, &selector_type);
    // Stays in force until the function returns, so that choices such as enumeration literals are
    // resolved against the selector's type in all alternatives.
    ExpectedType context(selector_type);
    put_opcode(op_case);
    if (writing_operands()) {
        dump_expr(selector);
        dump_name(selector_type);
    }
    expect(kw_is, alternatives);
    put_code_int(op_case_alternative);
    // The first alternative is parsed outside the loop because a case statement needs at least
    // one; if there is none, the expect of WHEN reports it.
    bool others = case_statement_alternative(selector_type, wait_allowed, alternatives);
    while (token_kind() == kw_when) {
        // The flag stays set once OTHERS was seen, so each further alternative gives an error:
        // OTHERS followed by two more gives two. They are still parsed.
        if (others) print_error("C0115 : OTHERS case must be the last case");
        put_code_int(op_case_alternative);
        if (case_statement_alternative(selector_type, wait_allowed, alternatives)) others = true;
    }
    put_code_int(end_of_list);
    end_of_statement(kw_case, stop);
}

// ---------------------------------------------------------------- loops

decl_node* loop_statement(bool wait_allowed, const token_set* stop) {
    StatementState& st = statements();
    // Restored automatically on return, so after an inner loop the flag is still true for the rest
    // of the outer body and false once the outermost loop is done.
    ScopedSetting<bool> in_loop(st.in_loop, true);
    LocalSet body;  // what may end the loop's statements
    stop_set(body, stop, {}, {kw_end});
    LocalSet head;
    stop_set(head, body, {sets().first_iteration_scheme, sets().first_statement_or_semicolon},
             {kw_loop});

    decl_node* loop;
    // In VHDL'87 mode the label is still the current token here. In VHDL'93 mode it was already
    // consumed, and the other branch takes it from statement_label.
    if (token_kind() == tok_name) {
        LocalSet local;
        stop_set(local, head, {}, {tok_colon});
        const int label = label_identifier(local);
        loop = declare(label > 0 ? label : id_anonymous, kind_loop);
        expect(tok_colon, head);
    } else {
        loop = declare(st.statement_label, kind_loop);
    }
    loop_payload* p = loop->as<loop_payload>();
    p->region = new_decl_list();
    // Lets next and exit statements name this loop. It has to be set before the body is parsed and
    // cleared once the end label has been read.
    p->active = 1;
    // Pushed before the iteration scheme is read, so the loop parameter is declared in the loop's
    // own region and disappears with it.
    push_scope(p->region, loop);

    put_code_int(op_loop);
    put_code_int(line_word(analyzer().scanner.line));
    dump_name(loop);
    if (token_kind() == kw_while || token_kind() == kw_for) {
        LocalSet local;
        stop_set(local, head, {}, {});
        iteration_scheme(local);
    } else {
        // The head has three places: condition, parameter and parameter subtype. A plain loop
        // leaves them all empty, a while loop fills the first, and a for loop fills the other two.
        put_code_int(end_of_list);
        put_code_int(end_of_list);
        put_code_int(end_of_list);
    }
    expect(kw_loop, body);
    sequence_of_statements(wait_allowed, body);
    put_code_int(end_of_list);

    end_of_labelled(kw_loop, loop->name, "C0056 : Simple name must repeat loop label", stop);
    p->active = 0;
    pop_scope();
    return loop;
}

void condition_scheme(const token_set* stop) {
    expr_node* e = condition(stop);
    if (writing_operands()) {
        dump_expr(e);
        put_code_int(end_of_list);
        put_code_int(end_of_list);
    }
}

range_record* parameter_specification(decl_node* base, const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {}, {kw_in});
    const int id = identifier(local);
    decl_node* parameter = declare(id > 0 ? id : id_anonymous, kind_variable);
    expect(kw_in, stop);
    range_record* range = discrete_range(stop);
    // A range that failed to parse gives the parameter the error type, so later uses of it find a
    // non-null type.
    decl_node* type = range && range->range_type ? range->range_type : error_nodes().error_type;
    parameter->as<object_payload>()->object_type = type;
    // The range is carried by an anonymous subtype. In `for i in 0 to 7` the parameter i has the
    // type of the range, while the bounds 0 to 7 sit on the subtype, whose base is the one passed
    // in, or the range's type if none was.
    decl_node* subtype = declare(id_anonymous, kind_subtype);
    subtype_payload* s = subtype->as<subtype_payload>();
    s->base = base ? base : type;
    s->constraint = range;
    if (writing_operands()) {
        // The empty condition place, which tells this head from that of a while loop.
        put_code_int(end_of_list);
        dump_name(parameter);
        dump_name(subtype);
    }
    return range;
}

void next_statement(const token_set* stop) {
    next_or_exit(kw_next, op_next, "C0116 : Next statement must be in the body of the named loop",
                 "C0117 : Next statement must be in a loop body", stop);
}

void exit_statement(const token_set* stop) {
    next_or_exit(kw_exit, op_exit, "C0118 : Exit statement must be in the body of the named loop",
                 "C0119 : Exit statement must be in a loop body", stop);
}

// ---------------------------------------------------------------- return and null

void return_statement(const token_set* stop) {
    StatementState& st = statements();
    st.return_seen = true;
    LocalSet local;
    stop_set(local, stop, {sets().first_expression}, {tok_semicolon});
    expect(kw_return, local);
    put_opcode(op_return);
    decl_node* type = nullptr;
    expr_node* value = nullptr;
    // The value is optional, and the current token decides: `return;` shows ";" here and leaves
    // value null.
    if (set_member(sets().first_expression, token_kind())) {
        LocalSet after;
        stop_set(after, stop, {}, {tok_semicolon});
        // With a known return type the expression is resolved towards it and then checked against
        // it; otherwise it is parsed without context.
        if (st.current_return_type) {
            ExpectedType context(st.current_return_type);
            value = expression(after, &type);
            compatible_type(type, st.current_return_type, true);
        } else {
            value = expression(after, &type);
        }
    }
    if (writing_operands()) {
        // The type is written just together with a value; a bare return passes null for both, and
        // the opcode is already out.
        dump_name(value ? type : nullptr);
        dump_expr(value);
    }
    expect(tok_semicolon, stop);
}

void null_statement(const token_set* stop) {
    // The dispatcher also sends a lone ";" here, so an empty statement is recorded as a null
    // statement.
    if (token_kind() == kw_null) accept_token();
    put_opcode(op_null);
    expect(tok_semicolon, stop);
}

}  // namespace tarn
