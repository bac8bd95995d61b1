// Writes what the code-stream reader built back into code-stream form, the
// way the grammar lays it out, so that a read can be compared with its
// input byte for byte: declarations of the object file read before become
// their ids in the file again, placeholders and names their texts' ids.
#pragma once

#include <unordered_map>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/context.h"
#include "core/object_reader.h"
#include "writer_test_support.h"

namespace tarn::testing {

// Output gathers in out, one call after another. Lists are closed with -1 and a missing node or
// expression is also -1, so optional parts keep their place in the stream.
class Rewriter {
public:
    // Copies what it needs from the reader's tables, so the reader state is not used after
    // construction; the nodes themselves still are.
    explicit Rewriter(const ObjectReaderState& reader) {
        // emplace keeps the first entry, so if several file ids map to one run id, the earliest is
        // written.
        for (const auto& entry : reader.names) file_names_.emplace(entry.run_id, entry.file_id);
        for (std::size_t p = 0; p < reader.pages.size(); ++p) {
            // Pages may be absent; an entry's id is its page number times page_size plus its
            // index, so skipping a page must not shift the ones after it.
            if (!reader.pages[p]) continue;
            for (std::size_t i = 0; i < ObjectReaderState::page_size; ++i) {
                const object_entry& e = reader.pages[p][i];
                if (e.state == entry_free || e.tag != object_entry_node || !e.record) continue;
                auto* node = static_cast<decl_node*>(e.record);
                // A MARK names a predefined node by the id it has in the
                // writing run; several MARKs may find the same node.
                int id = static_cast<int>(p * ObjectReaderState::page_size + i);
                // Predefined nodes keep their own object_id. For a node met more than once, the
                // first id entered stays.
                ids_.emplace(node, node->flags & flag_predefined ? node->object_id : id);
            }
        }
    }

    Bytes out;

    // Tries the shortest form first: -1 for null, then 0 and an id for a node of the file read
    // before, and only then the full form chosen by kind. Prefixes, types and operands come back
    // through here, so nested names are written depth first.
    void name(const decl_node* n) {
        if (!n) {
            out.i(-1);
            return;
        }
        // Anonymous constants and literals are spelled out with their value even when the tables
        // hold an id for them.
        bool anonymous_value =
            (n->kind == kind_constant || n->kind == kind_enum_literal) && n->name == id_anonymous;
        if (auto it = ids_.find(n); it != ids_.end() && !anonymous_value) {
            out.ints(0, it->second);
            return;
        }
        switch (n->kind) {
        case kind_placeholder:
            out.ints(32, file_name(n->name), file_name(n->origin), file_name(n->unit),
                     n->object_id);
            return;
        case kind_enum_literal:
        case kind_constant: {
            auto* v = n->as<value_record>();
            // The value's kind and type come before the value, and the kind decides its layout.
            // Times and reals share one field; arrays put the element count ahead of the elements.
            out.ints(16, v->kind);
            name(v->type);
            switch (v->kind) {
            case value_integer: out.i(v->integer); break;
            case value_time:
            case value_real: out.r(v->real); break;
            case value_string: out.s(v->text); break;
            case value_real_array:
            case value_time_array:
                out.i(v->integer);
                for (int i = 0; i < v->integer; ++i) out.r(v->reals[i]);
                break;
            case value_integer_array:
                out.i(v->integer);
                for (int i = 0; i < v->integer; ++i) out.i(v->integers[i]);
                break;
            // Other kinds have nothing after the type.
            default: break;
            }
            return;
        }
        case kind_selected_name: {
            auto* p = n->as<selected_name_payload>();
            // A suffix of 1 or more is a name id and has to be translated to the file's; smaller
            // numbers are written unchanged.
            out.ints(21, p->suffix >= 1 ? file_name(p->suffix) : p->suffix);
            name(p->prefix);
            return;
        }
        case kind_indexed_name: {
            auto* p = n->as<indexed_name_payload>();
            out.i(22);
            name(p->prefix);
            for (const expr_cell* c = p->indexes; c; c = c->next) expr(c->expr);
            // The number of indexes is not written, so the list needs an end mark; the single
            // range of a slice does not.
            out.i(-1);
            return;
        }
        case kind_slice_name: {
            auto* p = n->as<slice_name_payload>();
            out.i(23);
            name(p->prefix);
            range(p->range);
            return;
        }
        case kind_attribute_name: {
            auto* p = n->as<attribute_name_payload>();
            out.i(24);
            name(p->prefix);
            name(p->attribute);
            expr(p->parameter);
            return;
        }
        case kind_association: {
            auto* p = n->as<association_payload>();
            out.ints(34, p->actual_kind);
            // A 0 in the formal's place marks a positional association. Otherwise the name is
            // followed by its conversion, which is -1 when there is none.
            if (!p->formal) {
                out.i(0);
            } else {
                out.i(file_name(p->formal->name));
                name(p->formal->conversion);
            }
            // The type follows the actual in both forms. For further kinds the record ends after
            // the formal.
            if (p->actual_kind == 0) {
                name(p->actual_name);
                name(p->actual_type);
            } else if (p->actual_kind == 1 || p->actual_kind == 2) {
                expr(p->actual_expr);
                name(p->actual_type);
            }
            return;
        }
        case kind_aggregate: {
            auto* p = n->as<aggregate_payload>();
            out.i(35);
            name(p->type);
            for (const element_cell* e = p->elements; e; e = e->next) {
                // A missing expression is written as a leaf with a null operand, 0, 0, -1. Passing
                // null to expr() would give a lone -1, which is also the mark that ends the
                // element list.
                if (e->expr)
                    expr(e->expr);
                else
                    out.ints(0, 0, -1);
                choices(e->choices);
            }
            out.i(-1);
            return;
        }
        case kind_call: {
            auto* p = n->as<call_payload>();
            out.i(36);
            name(p->subprogram);
            names(p->associations);
            return;
        }
        default: out.ints(999, n->kind);  // nothing the reader makes
        }
    }

    // An empty list is just the -1.
    void names(const item_cell* c) {
        for (; c; c = c->next) name(c->node);
        out.i(-1);
    }

    // Prefix order: operator and sign, then the operands. Operator 0 is a leaf holding a name; any
    // other writes both sides, so a null side shows up as -1 and the shape of the tree can be
    // recovered.
    void expr(const expr_node* e) {
        if (!e) {
            out.i(-1);
            return;
        }
        out.ints(e->op, e->sign);
        if (e->op == 0) {
            name(e->operand);
        } else {
            expr(e->left);
            expr(e->right);
        }
    }

    // Expects a non-null range. Type, direction and kind are written for each range; the kind then
    // selects integer bounds, real bounds, bound expressions, or real bounds followed by
    // expressions.
    void range(const range_record* r) {
        name(r->range_type);
        expr(r->direction_expr);
        out.i(r->kind);
        switch (r->kind) {
        case range_integer: out.ints(r->left_int, r->right_int); break;
        case range_physical:
        case range_real: out.r(r->left_value).r(r->right_value); break;
        case range_real_expr:
            out.r(r->left_value).r(r->right_value);
            expr(r->left_expr);
            expr(r->right_expr);
            break;
        case range_expr:
            expr(r->left_expr);
            expr(r->right_expr);
            break;
        default: break;
        }
    }

    // Each choice starts with its kind. A kind other than name, range or expression has no operand
    // and consists of that number alone.
    void choices(const choice_record* c) {
        for (; c; c = c->next) {
            out.i(c->kind);
            if (c->kind == choice_name)
                name(c->name);
            else if (c->kind == choice_range)
                range(c->range);
            else if (c->kind == choice_expr)
                expr(c->expr);
        }
        out.i(-1);
    }

    // Each element is introduced by 5, so a reader can tell another element from the closing -1. A
    // null waveform comes out as the -1 alone.
    void waveform(const waveform_element* w) {
        if (!w) {
            out.i(-1);
            return;
        }
        for (; w; w = w->next) {
            out.i(5);
            expr(w->value);
            expr(w->after);
        }
        out.i(-1);
    }

    // The head record only anchors the list: it must exist, but it is not written, and output
    // starts at the one after it.
    void statements(const stmt_record* head) {
        for (const stmt_record* r = head->next; r; r = r->next) statement(r);
        out.i(-1);
    }

    void statement(const stmt_record* r) {
        out.ints(r->opcode, r->line | r->file << 16);
        switch (r->opcode) {
        case op_wait: {
            auto* o = r->as<wait_operands>();
            names(o->sensitivity);
            expr(o->condition);
            expr(o->timeout);
            break;
        }
        case op_assertion: {
            auto* o = r->as<assertion_operands>();
            expr(o->condition);
            expr(o->report);
            expr(o->severity);
            break;
        }
        case op_report:
            expr(r->as<report_operands>()->report);
            expr(r->as<report_operands>()->severity);
            break;
        // The target comes last here, after the waveform, whereas a variable assignment writes its
        // target first. The comparison is byte for byte, so these orders must not be evened out.
        case op_signal_assignment: {
            auto* o = r->as<signal_assignment_operands>();
            out.i(o->delay);
            expr(o->reject);
            waveform(o->waveform);
            name(o->target);
            break;
        }
        case op_variable_assignment:
        case op_next:
        case op_exit:
        case op_return:
            name(r->as<node_expr_operands>()->node);
            expr(r->as<node_expr_operands>()->expr);
            break;
        case op_procedure_call:
            name(r->as<call_operands>()->procedure);
            names(r->as<call_operands>()->associations);
            break;
        // The first branch follows the opcode directly; each later one is introduced by 8. A
        // branch with a null condition writes -1 in the condition's place.
        case op_if: {
            const if_branch* b = r->as<if_branch>();
            expr(b->condition);
            statements(b->statements);
            for (b = b->next; b; b = b->next) {
                out.i(8);
                expr(b->condition);
                statements(b->statements);
            }
            out.i(-1);
            break;
        }
        case op_case: {
            auto* o = r->as<case_operands>();
            expr(o->selector);
            name(o->selector_type);
            // Each alternative starts with 10, and both its choices and its statements close with
            // their own -1, before the one that ends the case.
            for (const case_alternative* a = o->alternatives; a; a = a->next) {
                out.i(10);
                choices(a->choices);
                statements(a->statements);
            }
            out.i(-1);
            break;
        }
        case op_process: {
            auto* o = r->as<process_operands>();
            name(o->process);
            names(o->sensitivity);
            statements(o->body);
            break;
        }
        // Loops and generates share one operand record and one layout.
        case op_loop:
        case op_generate: {
            auto* o = r->as<loop_operands>();
            name(o->node);
            expr(o->condition);
            name(o->parameter);
            name(o->subtype);
            statements(o->body);
            break;
        }
        case op_block: {
            auto* o = r->as<block_operands>();
            name(o->block);
            name(o->node);
            statements(o->body);
            break;
        }
        case op_subprogram_body:
            name(r->as<subprogram_body_operands>()->subprogram);
            statements(r->as<subprogram_body_operands>()->body);
            break;
        case op_conditional_assignment: {
            auto* o = r->as<conditional_assignment_operands>();
            out.i(o->delay);
            expr(o->reject);
            // The 5 here opens a conditional waveform; waveform() then writes a 5 of its own for
            // each element and its own -1, so the marks nest.
            for (const conditional_waveform* w = o->waveforms; w; w = w->next) {
                out.i(5);
                waveform(w->waveform);
                expr(w->condition);
            }
            out.i(-1);
            name(o->target);
            break;
        }
        case op_selected_assignment: {
            auto* o = r->as<selected_assignment_operands>();
            out.i(o->delay);
            expr(o->reject);
            expr(o->selector);
            name(o->selector_type);
            // Choices follow their waveform here, the reverse of a case alternative.
            for (const selected_waveform* w = o->waveforms; w; w = w->next) {
                out.i(5);
                waveform(w->waveform);
                choices(w->choices);
            }
            out.i(-1);
            name(o->target);
            break;
        }
        // Other opcodes consist of the opcode and position already written.
        default: break;
        }
    }

private:
    // The file's id of a name id of this run.
    int file_name(int id) const {
        auto it = file_names_.find(id);
        return it == file_names_.end() ? id : it->second;
    }

    // Keyed by address, so the nodes must stay in place while the rewriter is in use.
    std::unordered_map<const decl_node*, int> ids_;
    std::unordered_map<int, int> file_names_;
};

}  // namespace tarn::testing
