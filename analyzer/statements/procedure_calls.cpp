/*
 * Parses a procedure call from its name onwards, resolves the overload from the actuals and writes
 * the call record. The entry functions differ in how they get the name's node and meet in
 * procedure_call_rest, which reads the arguments, resolves, checks and then writes. A concurrent
 * call is written as an anonymous process around the call: call_sensitivity supplies the signals
 * that wake it, and an endless wait closes it when there are none. Once an error has been counted
 * the tokens are still parsed, but no record is written.
 */
#include "analyzer/statements/procedure_calls.h"

#include "analyzer/expressions/associations.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/units/entity_architecture.h"
#include "analyzer/expressions/expression_state.h"
#include "analyzer/expressions/names.h"
#include "analyzer/declarations/object_declarations.h"
#include "analyzer/semantics/parameter_checks.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/statements/sequential_statements.h"
#include "analyzer/statements/statement_state.h"
#include "analyzer/semantics/visibility.h"
#include "core/code_stream.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/signals_read.h"

namespace tarn {

namespace {

constexpr int end_of_list = -1;

bool is_text_io_call(int name) {
    return name == id_read || name == id_write || name == id_writeline;
}

item_cell* parameters_of(const decl_node* subprogram) {
    return subprogram && subprogram->kind == kind_subprogram
               ? subprogram->as<subprogram_payload>()->parameters
               : nullptr;
}

// An out formal does not read its actual, so a change of that actual must not wake the implied
// process.
bool reads_actual(const decl_node* formal) {
    const int mode = object_mode_of(formal);
    return mode == mode_in || mode == mode_inout;
}

// Returns 0 for a positional association; call_sensitivity tells the two forms apart by this.
int formal_name_of(const decl_node* association) {
    const formal_record* f = association->as<association_payload>()->formal;
    return f ? f->name : 0;
}

// An attribute name is added as a whole, and just when the attribute is itself an implicit signal;
// its prefix is not added. Other names are reduced to their object, and variables or constants add
// nothing.
void add_actual_signal(decl_node* name, item_cell** list) {
    if (!name) return;
    if (name->kind == kind_attribute_name) {
        const decl_node* attribute = name->as<attribute_name_payload>()->attribute;
        if (attribute && is_implicit_signal_attribute(attribute->name)) add_signal(name, list);
        return;
    }
    decl_node* object = name_object(name);
    if (object->kind == kind_signal) add_signal(object, list);
}

void add_wait_signals(decl_node* association, item_cell** list) {
    const association_payload* a = association->as<association_payload>();
    switch (a->actual_kind) {
    case actual_name: add_actual_signal(a->actual_name, list); break;
    case actual_conversion:
        // A conversion whose operand is not a plain name has no name node, so its expression is
        // searched for signals instead.
        if (!a->actual_name)
            expr_signals(list, a->actual_expr);
        else
            add_actual_signal(a->actual_name, list);
        break;
    case actual_expression: expr_signals(list, a->actual_expr); break;
    case actual_open: break;
    default: fatal("C0034 : Internal error: add_wait_signals.1");
    }
}

void put_endless_wait() {
    // The three end marks take the places of the sensitivity list, condition and timeout that
    // wait_statement writes in this order.
    put_code_int(op_wait);
    put_code_int(statement_line());
    put_code_int(end_of_list);
    put_code_int(end_of_list);
    put_code_int(end_of_list);
}

}  // namespace

// Walks the formals with a positional cursor beside them. For formals x (in), y (out), z (in) and
// the call p(s1, v, z => s3): x finds no association of its name and takes s1 by position, y is
// skipped for its mode, and z matches by name and takes s3.
item_cell* call_sensitivity(item_cell* formals, item_cell* actuals) {
    item_cell* list = nullptr;
    item_cell* positional = actuals;
    for (item_cell* f = formals; f; f = f->next) {
        decl_node* formal = f->node;
        bool named = false;
        if (formal) {
            for (item_cell* a = actuals; a; a = a->next) {
                // The scan goes on after a match, so several associations that carry the same
                // formal name all contribute.
                if (!a->node || formal_name_of(a->node) != formal->name) continue;
                named = true;
                if (reads_actual(formal)) add_wait_signals(a->node, &list);
            }
            if (!named && positional && positional->node && formal_name_of(positional->node) == 0 &&
                reads_actual(formal))
                add_wait_signals(positional->node, &list);
        }
        // Advances even for formals that were named or not read; otherwise later actuals would be
        // paired with the wrong formal.
        if (positional) positional = positional->next;
    }
    return list;
}

void procedure_call_rest(decl_node* prefix, decl_node* name, bool concurrent,
                         const token_set* stop) {
    decl_node* procedure;
    item_cell* actuals = nullptr;
    if (name->kind == kind_call) {
        procedure = name->as<call_payload>()->subprogram;
        actuals = name->as<call_payload>()->associations;
    } else {
        if (token_kind() == tok_lparen) {
            LocalSet inner;
            stop_set(inner, stop, {}, {tok_rparen, tok_semicolon});
            accept_token();
            actuals = association_list(inner, false, parameters_of(name));
            LocalSet after;
            stop_set(after, stop, {}, {tok_semicolon});
            expect(tok_rparen, after);
        }
        // Overload resolution needs the actuals, so it has to wait until the list has been parsed.
        procedure = resolve_subprogram(prefix, name->name, actuals, false);
        if (procedure) {
            if (!is_text_io_call(procedure->name))
                check_parameter_associations(parameters_of(procedure), actuals);
        } else {
            report_candidates(
                format_message("C0114 : couldn't resolve subprogram %s", get_name(name->name)),
                actuals);
            // Keeps a non-null node for the code below; parameters_of gives null for a node that
            // is not a subprogram.
            procedure = name;
        }
    }
    if (writing_operands()) {
        item_cell* signals = nullptr;
        if (concurrent) {
            decl_node* process = declare(id_anonymous, kind_process);
            if (statements().postponed) process->flags |= process_flag::postponed;
            put_code_int(op_process);
            put_code_int(statement_line());
            dump_name(process);
            // The sensitivity belongs to the process head, so it has to be known before the call
            // record is written.
            signals = call_sensitivity(parameters_of(procedure), actuals);
            dump_name_list(signals);
        }
        put_code_int(op_procedure_call);
        put_code_int(statement_line());
        dump_name(procedure);
        dump_name_list(actuals);
        if (concurrent) {
            // A process with neither sensitivity nor wait would repeat without end; the wait makes
            // the call run once. The end mark after it closes the process's statements.
            if (!signals) put_endless_wait();
            put_code_int(end_of_list);
        }
    }
    LocalSet local;
    stop_set(local, stop, {}, {kw_end, tok_semicolon});
    expect(tok_semicolon, local);
}

void procedure_call_statement(bool concurrent, const token_set* stop) {
    LocalSet local;
    stop_set(local, stop, {}, {tok_lparen, tok_semicolon});
    const int id = simple_name(local);
    expressions().last_identifier = id;
    // Without a usable identifier the error subprogram stands in, so that the arguments and the
    // ";" are still consumed.
    decl_node* procedure = id > 0 ? lookup_defined(id) : error_nodes().error_subprogram;
    procedure_call_rest(nullptr, procedure, concurrent, stop);
}

void concurrent_procedure_call(const token_set* stop) {
    design_units().instance_only = false;
    procedure_call_statement(true, stop);
}

void concurrent_call_of_name(decl_node* name, const token_set* stop) {
    design_units().instance_only = false;
    procedure_call_rest(nullptr, name, true, stop);
}

void concurrent_call_by_id(int name, const token_set* stop) {
    design_units().instance_only = false;
    procedure_call_rest(nullptr, lookup_defined(name), true, stop);
}

}  // namespace tarn
