// The statement walker: one recursive walk over statement lists, acting on
// each statement by its kind and the pass in force.
#include <string>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/static_eval.h"
#include "elaborator/binding/calls.h"
#include "elaborator/elab_context.h"
#include "elaborator/flattening/flattening.h"
#include "elaborator/hierarchy/instance_copies.h"
#include "elaborator/hierarchy/instances.h"
#include "elaborator/inlining/inline.h"
#include "elaborator/names/scopes.h"
#include "elaborator/names/type_relations.h"
#include "elaborator/unrolling/unrolling.h"
#include "elaborator/vital/vital.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

ElabState& state() { return elab().state; }

// Saves prev_stmt and the context text of the caller and puts them back.
class WalkFrame {
public:
    // Walks nest: scan_if walks its branches and then calls remove_current on itself, which works
    // only if prev_stmt again points at the predecessor of the if.
    WalkFrame() : prev_(state().prev_stmt), context_(elab().diagnostics.context_text) {}
    ~WalkFrame() {
        state().prev_stmt = prev_;
        elab().diagnostics.context_text = std::move(context_);
    }
    WalkFrame(const WalkFrame&) = delete;
    WalkFrame& operator=(const WalkFrame&) = delete;

private:
    stmt_record* prev_;
    std::string context_;
};

// Gives diagnostics a place such as top.vhd(12). walk_list renews it before each statement, and
// WalkFrame brings back the outer one after a nested walk.
void set_context(const stmt_record* stmt) {
    elab().diagnostics.context_text = format_message("%s(%d)", get_name(stmt->file), stmt->line);
}

// A static condition's truth: its static value truncated toward zero.
bool static_condition(expr_node* condition, bool* value) {
    // A false return means undecided, not that the condition is false; *value is then left
    // untouched, so callers must test the return first.
    if (!condition || !locally_static(condition)) return false;
    *value = static_cast<long long>(static_value(condition)) != 0;
    return true;
}

bool reducing() { return state().pass == 3 && elab().options.static_reduction; }

void scan_waveform(waveform_element* w) {
    for (; w; w = w->next) {
        scan_expr(&w->value);
        scan_expr(&w->after);
    }
}

// Kinds 4, 23, 24 in pass 10: an assignment to an open port goes away.
bool drop_open_assignment(stmt_record* stmt, decl_node* target) {
    // Tested after scan_target, since that call gets the target by address and may replace it. A
    // true return tells the caller that the statement is unlinked, so its remaining operands are
    // left unscanned.
    if (state().pass != 10 || !is_open_target(target)) return false;
    remove_current(stmt);
    return true;
}

void scan_signal_assignment(stmt_record* stmt) {
    auto* o = stmt->as<signal_assignment_operands>();
    scan_target(&o->target);
    if (drop_open_assignment(stmt, o->target)) return;
    scan_expr(&o->reject);
    scan_waveform(o->waveform);
}

void scan_conditional_assignment(stmt_record* stmt) {
    auto* o = stmt->as<conditional_assignment_operands>();
    scan_target(&o->target);
    if (drop_open_assignment(stmt, o->target)) return;
    scan_expr(&o->reject);
    for (conditional_waveform* w = o->waveforms; w; w = w->next) {
        scan_waveform(w->waveform);
        scan_expr(&w->condition);
    }
}

void scan_selected_assignment(stmt_record* stmt) {
    auto* o = stmt->as<selected_assignment_operands>();
    scan_target(&o->target);
    if (drop_open_assignment(stmt, o->target)) return;
    if (o->selector_type) scan_id(&o->selector_type);
    scan_expr(&o->reject);
    scan_expr(&o->selector);
    for (selected_waveform* w = o->waveforms; w; w = w->next) {
        scan_waveform(w->waveform);
        scan_choices(w->choices);
    }
}

void scan_assertion(stmt_record* stmt) {
    auto* o = stmt->as<assertion_operands>();
    scan_expr(&o->condition);
    scan_expr(&o->report);
    scan_expr(&o->severity);
    bool value = false;
    // An assertion reports only when its condition is false, so one that is statically true has no
    // effect. A statically false one stays.
    if (reducing() && static_condition(o->condition, &value) && value) remove_current(stmt);
}

// If statements: statically decided branches are reduced in pass 3.
void scan_if(stmt_record* stmt) {
    auto* first = stmt->as<if_branch>();
    // link is the pointer that leads to the current branch: first the operands field of the
    // statement, later the next field of the last branch kept. Unlinking a false branch is then
    // the same store for the first one as for a later one.
    if_branch** link = reinterpret_cast<if_branch**>(&stmt->operands);
    for (if_branch* branch = first; branch;) {
        scan_expr(&branch->condition);
        bool value = false;
        if (reducing() && branch->condition && static_condition(branch->condition, &value)) {
            if (value) {
                // A true condition turns the branch into a plain else, and whatever follows it
                // cannot be reached. For false, true, else, the first branch is unlinked, the
                // second loses its condition and the third is cut off.
                branch->condition = nullptr;
                branch->next = nullptr;
            } else {
                *link = branch->next;
                // link stays where it is, as the dropped branch must not become the predecessor of
                // the next one. The dropped statements are not walked.
                branch = branch->next;
                continue;
            }
        }
        scan(branch->statements);
        link = &branch->next;
        branch = branch->next;
    }
    auto* kept = stmt->as<if_branch>();
    if (!kept) {
        remove_current(stmt);
    } else if (!kept->condition) {
        stmt_record* body = kept->statements;
        // Statement lists begin with a head record that is not itself walked, so an empty body is
        // one whose head has no next.
        if (!body || !body->next) {
            remove_current(stmt);
        } else {
            stmt_record* last = body->next;
            while (last->next) last = last->next;
            // The body takes the place of the if, without its head. walk_list then goes on at the
            // first spliced statement, so the body is walked a second time, now as part of the
            // outer list.
            replace_current(stmt, body->next, last);
        }
    }
}

void scan_case(stmt_record* stmt) {
    auto* o = stmt->as<case_operands>();
    scan_expr(&o->selector);
    if (o->selector_type) scan_id(&o->selector_type);
    for (case_alternative* a = o->alternatives; a; a = a->next) {
        scan_choices(a->choices);
        scan(a->statements);
    }
}

void scan_call(stmt_record* stmt) {
    auto* o = stmt->as<call_operands>();
    scan_name_list(o->associations);
    decl_node* procedure = o->procedure;
    if (!procedure || (procedure->kind == kind_subprogram && (procedure->flags & flag_foreign)))
        return;
    if (state().pass == 6) {
        inline_procedure_call(stmt);
        return;
    }
    bind_call(&o->procedure, &o->associations, true);
}

void scan_return(stmt_record* stmt) {
    auto* o = stmt->as<node_expr_operands>();
    scan_expr(&o->expr);
    expr_node* e = o->expr;
    // Only a plain operand gives its type here; for an operation, or a return without a value,
    // o->node keeps what it held.
    if (e && e->op == 0 && e->operand) {
        decl_node* operand = e->operand;
        // Names of subprograms still unbound have no type here.
        auto unbound = [](const decl_node* n) { return n && n->kind == kind_placeholder; };
        bool outside =
            unbound(operand) ||
            (operand->kind == kind_indexed_name &&
             unbound(operand->as<indexed_name_payload>()->prefix)) ||
            (operand->kind == kind_call && unbound(operand->as<call_payload>()->subprogram));
        if (!outside) o->node = ident_type(operand);
    }
    if (o->node) scan_id(&o->node);
    state().last_return_type = o->node;
}

void scan_process(stmt_record* stmt) {
    auto* o = stmt->as<process_operands>();
    if (o->process) scan_id(&o->process);
    o->sensitivity = scan_signal_list(o->sensitivity);
    decl_node* process = o->process;
    push_scope(process && process->payload ? process->as<process_payload>()->region : nullptr,
               process);
    scan(o->body);
    pop_scope();
}

void scan_loop(stmt_record* stmt) {
    auto* o = stmt->as<loop_operands>();
    if (o->node) scan_id(&o->node);
    scan_expr(&o->condition);
    if (o->subtype) scan_id(&o->subtype);
    if (o->range) {
        scan_expr(&o->range->direction_expr);
        scan_expr(&o->range->left_expr);
        scan_expr(&o->range->right_expr);
    }
    scan(o->body);
}

// A block of a VITAL architecture is accelerated in pass 3 unless -O0; the
// per-instance copies are accelerated when they are made.
bool accelerates(const decl_node* block) {
    constexpr std::uint32_t vital = unit_flag::vital_level0 | unit_flag::vital_level1;
    return state().pass == 3 && elab().options.optimise && block && block->kind == kind_block &&
           block->payload && (block->flags & vital) && !(block->flags & block_architecture_copy);
}

bool has_interface(const decl_node* block) {
    if (!block || block->kind != kind_block || !block->payload) return false;
    auto* b = block->as<block_payload>();
    return b->generics || b->ports;
}

// Pass 9 flattens a block that still has generics or ports; pass 3 those
// whose generics waited for the generates around them to be unrolled.
bool flattening() {
    const ElabOptions& o = elab().options;
    return state().pass == 9 || (state().pass == 3 && (o.flatten || o.flatten_generated));
}

void scan_block(stmt_record* stmt) {
    auto* o = stmt->as<block_operands>();
    // Flattening comes before the scan of the block, so the maps and body read below are those it
    // leaves behind. The flag test keeps architecture copies out.
    if (flattening() && has_interface(o->block) && !(o->block->flags & block_architecture_copy))
        flatten_block(stmt);
    if (o->block) {
        scan_id(&o->block);
        if (o->block->kind == kind_block && o->block->payload) {
            auto* b = o->block->as<block_payload>();
            scan_name_list(b->generic_map);
            scan_name_list(b->port_map);
        }
    }
    scan(o->body);
    if (accelerates(o->block)) optimize_vital(o->block->as<block_payload>()->region, o->body);
}

// The body is walked with the subprogram's region as the current scope, so
// that what a pass declares while walking it goes there.
void scan_subprogram_body(stmt_record* stmt) {
    auto* o = stmt->as<subprogram_body_operands>();
    decl_list* region = nullptr;
    if (o->subprogram) {
        scan_id(&o->subprogram);
        if (o->subprogram->payload && o->subprogram->kind == kind_subprogram)
            region = o->subprogram->as<subprogram_payload>()->region;
        scan_region(region);
    }
    push_scope(region, o->subprogram);
    scan(o->body);
    pop_scope();
}

void act(stmt_record* stmt) {
    // Operand records differ by opcode, so the type given to as<> must match the case. An opcode
    // without a case here ends in the fatal error at the bottom.
    switch (stmt->opcode) {
    case op_wait: {
        auto* o = stmt->as<wait_operands>();
        o->sensitivity = scan_signal_list(o->sensitivity);
        scan_expr(&o->condition);
        scan_expr(&o->timeout);
        break;
    }
    case op_assertion: scan_assertion(stmt); break;
    case op_report: {
        auto* o = stmt->as<report_operands>();
        scan_expr(&o->report);
        scan_expr(&o->severity);
        break;
    }
    case op_signal_assignment: scan_signal_assignment(stmt); break;
    case op_variable_assignment: {
        auto* o = stmt->as<node_expr_operands>();
        scan_target(&o->node);
        scan_expr(&o->expr);
        break;
    }
    case op_procedure_call: scan_call(stmt); break;
    case op_if: scan_if(stmt); break;
    case op_case: scan_case(stmt); break;
    case op_next:
    case op_exit: scan_expr(&stmt->as<node_expr_operands>()->expr); break;
    case op_return: scan_return(stmt); break;
    case op_null:
    case op_dropped_assignment: break;
    case op_process: scan_process(stmt); break;
    case op_loop:
        // unroll_loop is called in pass 5 whatever the options say, while a generate is unrolled
        // in pass 3 and only with static_reduction on.
        if (state().pass == 5)
            unroll_loop(stmt);
        else
            scan_loop(stmt);
        break;
    case op_generate:
        if (reducing())
            unroll_generate(stmt);
        else
            scan_loop(stmt);
        break;
    case op_block: scan_block(stmt); break;
    case op_subprogram_body: scan_subprogram_body(stmt); break;
    case op_conditional_assignment: scan_conditional_assignment(stmt); break;
    case op_selected_assignment: scan_selected_assignment(stmt); break;
    case op_kept_instance: {
        auto* o = stmt->as<node_pair_operands>();
        if (o->first && o->first->kind == kind_block && o->first->payload)
            scan_name_list(o->first->as<block_payload>()->port_map);
        break;
    }
    case op_shared_instance: {
        // Comes before the operands are read, so that the maps scanned are the ones the statement
        // holds after the copy.
        if (state().pass == 9) copy_bound_architecture(stmt);
        auto* o = stmt->as<instance_block_operands>();
        if (o->block && o->block->payload) {
            scan_name_list(o->block->as<block_payload>()->generic_map);
            scan_name_list(o->block->as<block_payload>()->port_map);
        }
        break;
    }
    default: fatal("C0034 : Internal error in scan");
    }
}

}  // namespace

// The pass lasts as long as the guard. Guards can nest, and an early return or an exception also
// restores the outer pass.
PassGuard::PassGuard(int pass) : previous_(state().pass) { state().pass = pass; }
PassGuard::~PassGuard() { state().pass = previous_; }

// head is not passed to act_on; it serves as the first predecessor, which lets the first statement
// be removed like a later one. A null head, or one with nothing after it, gives no calls.
void walk_list(stmt_record* head, const std::function<void(stmt_record*)>& act_on) {
    if (!head) return;
    WalkFrame frame;
    ElabState& s = state();
    s.prev_stmt = head;
    for (stmt_record* stmt = head->next; stmt;) {
        set_context(stmt);
        act_on(stmt);
        // An unchanged link means the statement is still there, so the walk steps past it.
        // Otherwise prev_stmt stays and the walk resumes at whatever now follows it: the next
        // statement after a removal, the first new one after a replacement or insertion.
        if (s.prev_stmt->next == stmt) {
            s.prev_stmt = stmt;
            stmt = stmt->next;
        } else {
            stmt = s.prev_stmt->next;
        }
    }
}

void scan(stmt_record* head) { walk_list(head, act); }

// Takes file and line from model so that diagnostics on a generated statement point at its source.
// Linking it into a list is left to the caller.
stmt_record* new_statement_at(const stmt_record* model, int opcode, void* operands) {
    auto* s = alloc_record<stmt_record>();
    s->opcode = opcode;
    s->file = model->file;
    s->line = model->line;
    s->operands = operands;
    return s;
}

void remove_current(stmt_record* stmt) { state().prev_stmt->next = stmt->next; }

// first to last must already be a linked chain; a single statement serves as both. Whatever
// last->next held before is overwritten.
void replace_current(stmt_record* stmt, stmt_record* first, stmt_record* last) {
    last->next = stmt->next;
    state().prev_stmt->next = first;
}

// The current statement stays behind last, so walk_list visits the inserted ones and then comes to
// it again; an action that inserts on each visit would never end. As prev_stmt does not move, a
// remove_current after this would drop the inserted statements too.
void insert_before_current(stmt_record* first, stmt_record* last) {
    stmt_record* prev = state().prev_stmt;
    last->next = prev->next;
    prev->next = first;
}

}  // namespace tarn::elab
