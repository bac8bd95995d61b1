/*
 * Moves the statements of a suitable process into a new procedure and leaves a call in their
 * place. outline_file picks the architectures of one object file, outline_processes finds their
 * process statements, and outline_process tests each one and rebuilds it. The new procedure can't
 * see the architecture's objects, so signals, generics, ports and process variables are passed as
 * parameters. Formals and actuals are built side by side and must keep the same order. The
 * variables are replaced in the moved statements before the call is linked in, so the call still
 * names the originals.
 */
#include "elaborator/outlining/outlining.h"

#include <vector>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "elaborator/copying/copy.h"
#include "elaborator/elab_context.h"
#include "elaborator/hierarchy/configurations.h"
#include "elaborator/loading/units.h"
#include "elaborator/names/scopes.h"
#include "elaborator/sequence/elaborate.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

constexpr int max_inline_size = 6;

// Accepts a null statement, so a missing boundary wait can be passed in directly.
bool wait_with_condition(const stmt_record* s) {
    return s && s->opcode == op_wait && s->as<wait_operands>()->condition;
}

item_cell* prepend_item(item_cell* list, decl_node* node) {
    auto* cell = alloc_record<item_cell>();
    cell->node = node;
    cell->next = list;
    return cell;
}

// Links the second list itself, not a copy, so its cells must not belong to another list that is
// still in use.
item_cell* append_items(item_cell* list, item_cell* more) {
    if (!list) return more;
    item_cell* last = list;
    while (last->next) last = last->next;
    last->next = more;
    return list;
}

// Files keep their state from one activation of the process to the next,
// subprograms declared in the process have their bodies among its
// statements, and an alias may name a variable that stays in the process:
// none of them can move into a procedure.
bool keeps_declarations(decl_list* region) {
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next)
        if (c->node && kind_in(c->node->kind, {kind_file_object, kind_subprogram, kind_alias}))
            return true;
    return false;
}

// The formals of an outline procedure and the actuals of its call.
struct Interface {
    // The two lists run in parallel: the nth actual belongs to the nth formal, so whatever is
    // added to one has to be added to the other at the same place.
    item_cell* formals = nullptr;
    item_cell* actuals = nullptr;
    bool has_variables = false;
};

// One formal of mode inout per signal of the architecture (the last signal
// of the region first), then the entity's generics and ports.
Interface architecture_interface(decl_node* architecture) {
    Interface out;
    auto* a = architecture->as<architecture_payload>();
    for (decl_cell* c = a->region ? a->region->first : nullptr; c; c = c->next) {
        decl_node* signal = c->node;
        if (!signal || signal->kind != kind_signal) continue;
        // The formal is a node of its own, so the mode set on it leaves the signal's flags alone.
        decl_node* formal = fresh_node(signal);
        formal->flags = (formal->flags & ~object_flag::mode_mask) | object_flag::interface_object |
                        mode_inout;
        out.formals = prepend_item(out.formals, formal);
        out.actuals = prepend_item(out.actuals, signal);
    }
    decl_node* entity = a->entity;
    if (entity && entity->kind == kind_entity && entity->payload) {
        auto* e = entity->as<entity_payload>();
        // Formals and actuals get separate lists of the same generics and ports. With common
        // cells, the variables appended to the formals later would turn up among the actuals as
        // well.
        item_cell* shared = append_items(copy_name_list(e->generics), copy_name_list(e->ports));
        out.formals = append_items(out.formals, shared);
        out.actuals = append_items(out.actuals, copy_name_list(shared));
    }
    return out;
}

// Each variable of the process becomes a formal of mode inout of its own;
// the outlined statements refer to the formal, the call passes the variable.
void variables_to_formals(decl_list* region, stmt_record* outlined, Interface& interface) {
    item_cell* formals = nullptr;
    item_cell* actuals = nullptr;
    std::vector<decl_node*> marked;
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next) {
        decl_node* variable = c->node;
        if (!variable || variable->kind != kind_variable || !variable->payload) continue;
        decl_node* formal = fresh_node(variable);
        // The old mode bits are cleared so they can't mix with inout, and the two copy marks so
        // the formal is not itself taken for a replaced variable.
        formal->flags = (formal->flags & ~(object_flag::mode_mask | flag_replaced | flag_left_shared)) |
                        object_flag::interface_object | mode_inout;
        // The value comes in through the call, so the variable's initial value must not be applied
        // again in the procedure.
        formal->as<object_payload>()->initial = nullptr;
        // The flag and the copy word together tell the scan below which node to put in place of
        // this variable.
        variable->flags |= flag_replaced;
        copy_word(variable) = formal;
        marked.push_back(variable);
        formals = prepend_item(formals, formal);
        actuals = prepend_item(actuals, variable);
    }
    // Leaves has_variables false, which lets outline_process move the process's whole region.
    if (marked.empty()) return;
    {
        // The inner block limits the substituting pass to this one scan.
        PassGuard substitute(10);
        scan(outlined);
    }
    // The marks come off once the outlined statements are done; left on, they could redirect later
    // uses of the variable, which the call still passes as an actual.
    for (decl_node* v : marked) clear_copy_marks(v);
    interface.has_variables = true;
    interface.formals = append_items(interface.formals, formals);
    interface.actuals = append_items(interface.actuals, actuals);
}

void outline_process(stmt_record* process_stmt, elab_unit* architecture_unit) {
    auto* o = process_stmt->as<process_operands>();
    stmt_record* head = o->body;
    // The list starts with a dummy head, so a body without statements has a head but no next.
    if (!head || !head->next || !o->process || !o->process->payload) return;
    int waits = count_waits(head);
    stmt_record* first = head->next;
    stmt_record* leading = first->opcode == op_wait ? first : nullptr;
    if (leading) --waits;
    // Stops at the statement before the last one, or at the head when there is just one statement.
    stmt_record* before_last = head;
    while (before_last->next->next) before_last = before_last->next;
    stmt_record* trailing = before_last->next->opcode == op_wait ? before_last->next : nullptr;
    // A lone wait is both leading and trailing and is subtracted twice: 1 becomes -1, and the test
    // for 0 below leaves the process alone.
    if (trailing) --waits;
    stmt_record* start = leading ? leading->next : first;
    // The trailing wait is still linked here and is counted: six assignments and a final wait make
    // 7, which is above 6, so they are moved.
    if (waits != 0 || !start || start == trailing || count_stmts(start) <= max_inline_size) return;
    // The condition of a boundary wait may read the process's declarations.
    if (wait_with_condition(leading) || wait_with_condition(trailing)) return;
    decl_list* process_region = o->process->as<process_payload>()->region;
    if (keeps_declarations(process_region)) return;

    decl_node* architecture = architecture_unit->node;
    ElabState& s = elab().state;
    decl_node* procedure = new_named_node(lookup_name("outline"), kind_subprogram);
    procedure->flags = flag_body_read;
    procedure->origin = architecture->origin;
    procedure->unit = architecture->unit;
    auto* p = procedure->as<subprogram_payload>();
    // Each outline procedure has the same name; the running number as profile keeps them apart for
    // lookup_subprogram.
    p->profile = s.outline_count++;
    p->level = 1;
    p->region = new_decl_list();

    // Cut off before the list changes hands, or the trailing wait would run in the procedure as
    // well as in the process.
    if (trailing) before_last->next = nullptr;
    // Both lists need a dummy head: the procedure gets a copy, and the process keeps the original.
    auto* outlined = alloc_record<stmt_record>();
    *outlined = *head;
    outlined->next = start;

    Interface interface = architecture_interface(architecture);
    variables_to_formals(process_region, outlined, interface);
    p->parameters = interface.formals;
    // Without variables the process's declarations move with its statements.
    if (!interface.has_variables && process_region) {
        p->region = process_region;
        // The process gets a fresh list, so later declarations in one of the two do not show up in
        // the other.
        o->process->as<process_payload>()->region = new_decl_list();
    }

    // The new unit has the architecture's origin, but its node is a subprogram, so outline_file
    // passes over it if its walk gets there.
    elab_unit* unit = new_code_unit(procedure, outlined);
    unit->origin = architecture_unit->origin;
    add_code_unit(unit);

    auto* call = alloc_record<call_operands>();
    call->procedure = procedure;
    call->associations = make_assocs(interface.actuals);
    stmt_record* call_stmt = new_statement_at(start, op_procedure_call, call);
    // Relinks the process as head, leading wait if there is one, call, trailing wait or end. For
    // example, wait, s1 to s7 becomes wait, call.
    stmt_record* tail = head;
    if (leading) tail = tail->next = leading;
    tail = tail->next = call_stmt;
    tail->next = trailing;
    scan_pass1(p->region, outlined);
}

}  // namespace

// Starts at a real statement, not at a dummy head; nested lists do have one, hence the next in the
// recursive calls. An if with branches of 2 and 3 plain statements counts 1 + 2 + 3 = 6.
int count_stmts(const stmt_record* first) {
    int size = 0;
    for (const stmt_record* s = first; s; s = s->next) {
        ++size;
        switch (s->opcode) {
        case op_if:
            for (auto* b = s->as<if_branch>(); b; b = b->next)
                if (b->statements) size += count_stmts(b->statements->next);
            break;
        case op_case:
            for (auto* a = s->as<case_operands>()->alternatives; a; a = a->next)
                if (a->statements) size += count_stmts(a->statements->next);
            break;
        case op_process:
            if (stmt_record* b = s->as<process_operands>()->body) size += count_stmts(b->next);
            break;
        case op_block:
            if (stmt_record* b = s->as<block_operands>()->body) size += count_stmts(b->next);
            break;
        case op_loop:
        case op_generate:
            if (stmt_record* b = s->as<loop_operands>()->body) size += count_stmts(b->next);
            break;
        default: break;
        }
    }
    return size;
}

// Takes the dummy head, which is not counted itself; a null head gives 0.
int count_waits(const stmt_record* head) {
    int waits = 0;
    for (const stmt_record* s = head ? head->next : nullptr; s; s = s->next)
        if (s->opcode == op_wait) ++waits;
    return waits;
}

void outline_processes(stmt_record* head, elab_unit* architecture_unit) {
    // outline_process relinks the body inside a process statement but not the list walked here, so
    // next stays valid.
    for (stmt_record* s = head ? head->next : nullptr; s; s = s->next)
        if (s->opcode == op_process) outline_process(s, architecture_unit);
}

void outline_file(elab_unit* first, std::int32_t origin) {
    // The list can hold units from several object files, and the origin picks those of one. Units
    // without a node or payload are passed over, since outline_process reads the architecture's
    // payload.
    for (elab_unit* u = first; u; u = u->next)
        if (u->origin == origin && u->node && u->node->kind == kind_architecture && u->node->payload)
            outline_processes(u->statements, u);
}

}  // namespace tarn::elab
