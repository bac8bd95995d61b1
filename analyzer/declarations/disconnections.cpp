/*
 * Parses a specification such as disconnect s1, s2 : t after 5 ns into one anonymous node. The
 * node is declared before anything is read, and signals, type and delay are filled in as they are
 * parsed, so an incomplete specification still leaves a node in the region.
 */
#include "analyzer/declarations/disconnections.h"

#include "analyzer/syntax/diagnostics.h"
#include "analyzer/expressions/expressions.h"
#include "analyzer/expressions/names.h"
#include "analyzer/syntax/parser_primitives.h"
#include "analyzer/semantics/root_scope.h"
#include "analyzer/syntax/rule_support.h"
#include "analyzer/semantics/scopes.h"
#include "analyzer/declarations/subtype_indications.h"
#include "analyzer/semantics/type_relations.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"

namespace tarn {

void disconnection_specification(const token_set* stop) {
    decl_node* spec = declare(id_anonymous, kind_disconnect_spec);
    disconnect_payload* p = spec->as<disconnect_payload>();
    spec->flags &= ~spec_flag::form_mask;
    LocalSet body;
    stop_set(body, stop, {}, {tok_colon, kw_after, tok_semicolon});
    {
        LocalSet local;
        stop_set(local, body, {}, {tok_name, kw_others, kw_all});
        expect(kw_disconnect, local);
    }
    // For OTHERS or ALL the form goes into the flags and the signal list stays empty.
    if (!others_or_all(spec->flags) && token_kind() == tok_name) {
        LocalSet local;
        stop_set(local, body, {}, {tok_comma});
        for (;;) {
            decl_node* signal = tarn::name(local);
            if (!signal) {
                report_undefined(nullptr);
                // An unknown name is replaced by the error signal, so no cell holds a null node.
                signal = error_nodes().error_signal;
            }
            decl_cell* cell = alloc_record<decl_cell>();
            cell->node = signal;
            // Linking in front leaves the signals in reverse source order.
            cell->next = p->disconnect_signals;
            p->disconnect_signals = cell;
            if (token_kind() != tok_comma) break;
            accept_token();
        }
    }
    expect(tok_colon, body);
    {
        LocalSet local;
        stop_set(local, body, {}, {});
        p->disconnect_type = type_mark(local);
    }
    {
        LocalSet local;
        stop_set(local, stop, {}, {tok_semicolon});
        expect(kw_after, local);
        decl_node* type = nullptr;
        p->disconnect_after = expression(local, &type);
        // The delay has to be of type TIME or one related to it.
        related_type(type, standard().time_type, true);
    }
    expect(tok_semicolon, stop);
}

}  // namespace tarn
