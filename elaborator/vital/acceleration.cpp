// The walk of a VITAL block: procedure calls everywhere in it (nested
// blocks, processes and if branches included) are offered to the path-delay
// and timing-check rewrites, then the statements of its VITALBehavior
// processes to the table rewrites.
#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/memory.h"
#include "elaborator/names/scopes.h"
#include "elaborator/vital/vital.h"
#include "elaborator/vital/vital_rewrite.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

using vital::Replacement;

// The region of a process or block, made when it has none so that the
// declarations of a rewrite have a place.
decl_list* own_region(decl_node* owner) {
    if (!owner || !owner->payload) return nullptr;
    decl_list** region = nullptr;
    if (owner->kind == kind_process)
        region = &owner->as<process_payload>()->region;
    else if (owner->kind == kind_block)
        region = &owner->as<block_payload>()->region;
    if (!region) return nullptr;
    if (!*region) *region = new_decl_list();
    return *region;
}

// Runs a rewrite with a fresh scope for what it declares: kept in the
// enclosing scope when the statement changes, dropped otherwise. The
// replacement takes the statement's place in the list being walked.
template <class Rewrite>
void rewrite_in_scope(stmt_record* stmt, Rewrite rewrite) {
    push_scope(new_decl_list(), nullptr);
    Replacement r = rewrite(stmt);
    if (!r.changed()) {
        pop_scope();
        return;
    }
    merge_scope();
    if (r.dropped)
        remove_current(stmt);
    else
        replace_current(stmt, r.first, r.last);
}

template <class Act>
void walk_owned(decl_node* owner, stmt_record* body, const Act& act) {
    push_scope(own_region(owner), owner);
    walk_list(body, act);
    pop_scope();
}

void vital_walk(stmt_record* head);

void vital_statement(stmt_record* stmt) {
    switch (stmt->opcode) {
    case op_procedure_call: rewrite_in_scope(stmt, vital::vital_call); break;
    case op_if:
        for (if_branch* b = stmt->as<if_branch>(); b; b = b->next) vital_walk(b->statements);
        break;
    case op_process: {
        auto* o = stmt->as<process_operands>();
        walk_owned(o->process, o->body, vital_statement);
        break;
    }
    case op_block: {
        auto* o = stmt->as<block_operands>();
        walk_owned(o->block, o->body, vital_statement);
        break;
    }
    default: break;
    }
}

void vital_walk(stmt_record* head) { walk_list(head, vital_statement); }

bool assigns_call(const stmt_record* stmt) {
    auto* o = stmt->as<node_expr_operands>();
    decl_node* value = o ? vital::single_operand(o->expr) : nullptr;
    return value && value->kind == kind_call;
}

void table_statement(stmt_record* stmt);

void table_walk(stmt_record* head) { walk_list(head, table_statement); }

void table_statement(stmt_record* stmt) {
    switch (stmt->opcode) {
    case op_procedure_call: rewrite_in_scope(stmt, vital::state_table_call); break;
    case op_variable_assignment:
        if (assigns_call(stmt)) rewrite_in_scope(stmt, vital::truth_table_assign);
        break;
    case op_if:
        for (if_branch* b = stmt->as<if_branch>(); b; b = b->next) table_walk(b->statements);
        break;
    default: break;
    }
}

bool is_vital_behavior(const stmt_record* stmt) {
    if (stmt->opcode != op_process) return false;
    decl_node* process = stmt->as<process_operands>()->process;
    int label = vital::state().names.vital_behavior;
    return process && label > 0 && process->name == label;
}

}  // namespace

void optimize_vital(decl_list* region, stmt_record* body) {
    if (!body) return;
    push_scope(region, nullptr);
    vital_walk(body);
    for (stmt_record* s = body->next; s; s = s->next) {
        // Tables need std_ulogic; a design without it keeps its calls.
        if (!is_vital_behavior(s) || !vital::logic_ready()) continue;
        auto* o = s->as<process_operands>();
        walk_owned(o->process, o->body, table_statement);
    }
    pop_scope();
}

}  // namespace tarn::elab
