/*
 * Parses a process from its optional label to `end process` and writes its record.
 * process_statement opens a region and scope for the local declarations, reads the sensitivity
 * list, runs the declarative part, and then writes the head followed by the statements. Whether a
 * wait is permitted follows from the sensitivity list and is handed to both parts. The process
 * flag, the wait flag, the use clauses and the scope are saved or pushed on the way in and put
 * back on the way out, so an early return would leave them wrong for the next statement.
 */
#include "analyzer/statements/process_statement.h"

#include "analyzer/syntax/diagnostics.h"
#include "analyzer/declarations/declarative_items.h"
#include "analyzer/units/entity_architecture.h"
#include "analyzer/declarations/object_declarations.h"
#include "analyzer/units/packages.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/statements/sequential_statements.h"
#include "analyzer/statements/statement_state.h"
#include "analyzer/declarations/type_declarations.h"
#include "core/code_stream.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "analyzer/libraries/libraries.h"

namespace tarn {

namespace {

constexpr int end_of_list = -1;

// The assignment of the recorded TOC/ROC port's default value that begins
// the first process of the architecture.
void toc_roc_initialisation() {
    DesignUnitState& u = design_units();
    // Nothing is written unless both the port and its value have been recorded.
    if (!u.toc_roc_port || !u.toc_roc_value) return;
    put_code_int(op_signal_assignment);
    put_code_int(statement_line());
    put_code_int(0);
    put_code_int(end_of_list);
    put_code_int(op_waveform_element);
    dump_expr(u.toc_roc_value);
    put_code_int(end_of_list);
    put_code_int(end_of_list);
    dump_name(u.toc_roc_port);
    // Clearing both makes this a one-time step: the next process finds null and writes nothing.
    u.toc_roc_port = nullptr;
    u.toc_roc_value = nullptr;
}

}  // namespace

bool process_statement_with_label(const token_set* stop) {
    int label = id_anonymous;
    if (token_kind() == tok_name) {
        LocalSet local;
        stop_set(local, stop, {}, {tok_colon, kw_process});
        const int id = label_identifier(local);
        // When no identifier could be read the label stays anonymous, and parsing goes on at
        // PROCESS.
        if (id > 0) label = id;
        LocalSet after;
        stop_set(after, stop, {}, {kw_process});
        expect(tok_colon, after);
    }
    return process_statement(label, stop);
}

bool process_statement(int label, const token_set* stop) {
    StatementState& st = statements();
    // Saved here and restored at the end, so the flag returns to what the caller had.
    const bool saved_in_process = st.in_process;
    st.in_process = true;
    const ParserSets& s = sets();

    decl_node* process = declare(label, kind_process);
    // The region has to exist before push_scope, since the declarations parsed below are entered
    // in it. The matching pop_scope comes after the end label.
    process->as<process_payload>()->region = new_decl_list();
    push_scope(process->as<process_payload>()->region, process);
    if (st.postponed) process->flags |= process_flag::postponed;

    LocalSet body;  // what ends the statement part
    stop_set(body, stop, {}, {kw_end, tok_semicolon});
    LocalSet declarations;  // what may follow the head
    stop_set(declarations, body, {s.first_subprogram_declarative_item}, {kw_begin, kw_is});
    {
        LocalSet local;
        stop_set(local, declarations, {}, {tok_lparen});
        expect(kw_process, local);
    }
    item_cell* sensitivity = nullptr;
    const bool has_sensitivity = token_kind() == tok_lparen;
    if (has_sensitivity) {
        accept_token();
        LocalSet local;
        stop_set(local, declarations, {}, {tok_rparen});
        sensitivity = sensitivity_list(local);
        expect(tok_rparen, declarations);
    }
    // A sensitivity list already implies a wait at the end of the process, so explicit waits are
    // barred both in the statements and in procedures declared here.
    const bool wait_allowed = !has_sensitivity;
    if (vhdl93_mode() && token_kind() == kw_is) accept_token();

    // Use clauses in the declarative part add visibility for this process alone;
    // restore_use_scopes takes it away again.
    save_use_scopes();
    {
        LocalSet local;
        stop_set(local, body, {}, {kw_begin});
        process_declarative_part(wait_allowed, local);
    }
    {
        LocalSet local;
        stop_set(local, body, {s.first_statement_or_semicolon}, {});
        expect(kw_begin, local);
    }
    // The head follows the declarative part, so whatever the declarations write comes before the
    // process record. Unlike the process implied by a concurrent call, it is written even after
    // errors.
    put_code_int(op_process);
    put_code_int(statement_line());
    dump_name(process);
    dump_name_list(sensitivity);
    // Has to come directly after the head, so that this assignment is the first statement of the
    // body.
    toc_roc_initialisation();

    const bool saved_wait_seen = st.wait_seen;
    const bool passive = process_statement_part(wait_allowed, body);
    put_code_int(end_of_list);
    if (!has_sensitivity && !st.wait_seen)
        print_warning("C0002 : Process does not contain an implicit or explicit wait statement");
    st.wait_seen = saved_wait_seen;

    // The body's end mark is already written, so just the closing words remain; the caller's stop
    // set applies because nothing inside the process can follow them.
    end_of_labelled(kw_process, process->name, "C0056 : Simple name must repeat process label",
                    stop);

    st.in_process = saved_in_process;
    restore_use_scopes();
    pop_scope();
    return passive;
}

void process_declarative_part(bool wait_allowed, const token_set* stop) {
    const token_set* first = sets().first_subprogram_declarative_item;
    LocalSet local;
    // The set keeps the starters of declarative items, so error recovery inside one item can stop
    // at the beginning of the next.
    stop_set(local, stop, {first}, {});
    while (set_member(first, token_kind())) process_declarative_item(wait_allowed, local);
}

void process_declarative_item(bool wait_allowed, const token_set* stop) {
    switch (token_kind()) {
    case kw_type: optional_type_declaration(stop); break;
    case kw_subtype: subtype_declaration(stop); break;
    case kw_constant: constant_declaration(stop); break;
    case kw_variable:
    case kw_shared: variable_declaration(stop); break;
    case kw_file: file_declaration(stop); break;
    case kw_use: add_use_clause(stop); break;
    case kw_group: unsupported_group(); break;
    case kw_function:
    case kw_procedure:
    case kw_pure:
    case kw_impure: {
        // Procedures of the process may wait where the process may.
        ScopedSetting<bool> waits(subprograms().wait_allowed, wait_allowed);
        subprogram_item(true, stop);
        break;
    }
    default:
        // Aliases and attributes.
        declarative_item(stop);
        break;
    }
}

bool process_statement_part(bool wait_allowed, const token_set* stop) {
    const token_set* first = sets().first_statement_or_semicolon;
    LocalSet local;
    stop_set(local, stop, {first}, {});
    // One signal assignment is enough to clear the flag, but the loop still parses the rest. For
    // `null; s <= '1';` the statements return true and then false, so the result is false. Results
    // from inside an if, case or loop are dropped by sequence_of_statements and do not reach this
    // flag.
    bool passive = true;
    while (set_member(first, token_kind()))
        if (!sequential_statement(wait_allowed, local)) passive = false;
    return passive;
}

}  // namespace tarn
