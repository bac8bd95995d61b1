/*
 * Replaces subprogram calls by copies of the called bodies, working on the statement list that the
 * walker is in. Both entry points ask inlinable first and then hand over to inline_call, which
 * binds formals to actuals, copies the body, scans the copy for further calls and links it in
 * after prev_stmt. The source declarations carry the bindings in their copy marks while the body
 * is copied, so binding must come before copying and the marks must go afterwards. ElabState holds
 * what nested inlinings share: prev_stmt, the stack of subprograms being inlined, and the flags
 * inline_expressions_only and calls_left.
 */
#include "elaborator/inlining/inline.h"

#include <vector>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "elaborator/copying/copy.h"
#include "elaborator/elab_context.h"
#include "elaborator/loading/units.h"
#include "elaborator/names/scopes.h"
#include "elaborator/walker/node_marks.h"
#include "elaborator/walker/walker.h"

namespace tarn::elab {

namespace {

ElabState& state() { return elab().state; }

// The body to copy: a collected one, or the registered body of a copied
// nested subprogram.
elab_unit* body_of(decl_node* subprogram) {
    if (!subprogram || subprogram->kind != kind_subprogram || !subprogram->payload ||
        (subprogram->flags & flag_foreign))
        return nullptr;
    // A unit found for the node counts only when it has statements; otherwise the registered body
    // is looked up.
    if (elab_unit* u = find_unit_of_node(subprogram))
        if (u->statements) return u;
    return find_body_unit(subprogram);
}

// Return statements anywhere in a list but in nested subprogram bodies.
int count_returns(const stmt_record* head) {
    // The head of a list is an anchor, so counting starts at its successor. Returns inside if
    // branches, case alternatives and loops count as well, which is how returns_only_at_end
    // notices an early exit.
    int count = 0;
    for (const stmt_record* s = head ? head->next : nullptr; s; s = s->next) {
        switch (s->opcode) {
        case op_return: ++count; break;
        case op_if:
            for (const if_branch* b = s->as<if_branch>(); b; b = b->next)
                count += count_returns(b->statements);
            break;
        case op_case:
            for (const case_alternative* a = s->as<case_operands>()->alternatives; a; a = a->next)
                count += count_returns(a->statements);
            break;
        case op_loop: count += count_returns(s->as<loop_operands>()->body); break;
        default: break;
        }
    }
    return count;
}

const stmt_record* last_statement(const stmt_record* head) {
    const stmt_record* last = nullptr;
    for (const stmt_record* s = head ? head->next : nullptr; s; s = s->next) last = s;
    return last;
}

// A function must end with its only return; a procedure may end with one.
bool returns_only_at_end(decl_node* subprogram, const stmt_record* body) {
    const stmt_record* last = last_statement(body);
    bool ends_with_return = last && last->opcode == op_return;
    bool function = subprogram->as<subprogram_payload>()->result_type != nullptr;
    // A function whose last statement is an if with a return in each branch is refused here,
    // although it always returns. A procedure with one return inside an if and none at the end
    // fails the next test, as 1 is not 0. An early return plus a final one gives 2 against 1 and
    // fails too.
    if (function && !ends_with_return) return false;
    return count_returns(body) == (ends_with_return ? 1 : 0);
}

association_payload* association(decl_node* node) {
    return node && node->kind == kind_association && node->payload
               ? node->as<association_payload>()
               : nullptr;
}

bool names_formal(const association_payload* a) { return a->formal && a->formal->name != 0; }

bool simple_actuals(item_cell* actuals) {
    for (item_cell* c = actuals; c; c = c->next) {
        association_payload* a = association(c->node);
        if (!a) return false;
        // The kinds let through are the ones apply_actual handles: 0 has a name, 2 an expression
        // and 3 no actual. Another kind would end in its fatal call, so the two places must change
        // together.
        if (a->actual_kind != 0 && a->actual_kind != 2 && a->actual_kind != 3) return false;
        if (a->conversion || (a->formal && a->formal->conversion)) return false;
    }
    return true;
}

// An actual with an operator cannot stand for a formal and needs an assignment to a local copy,
// hence a statement before the call.
bool operator_actuals(item_cell* actuals) {
    for (item_cell* c = actuals; c; c = c->next)
        if (association_payload* a = association(c->node))
            if (a->actual_kind == 2 && a->actual_expr && a->actual_expr->op != 0) return true;
    return false;
}

bool initialised_locals(decl_node* subprogram) {
    decl_list* region = subprogram->as<subprogram_payload>()->region;
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next) {
        decl_node* n = c->node;
        if (n && n->kind == kind_variable && n->payload &&
            !(n->flags & object_flag::interface_object) && n->as<object_payload>()->initial)
            return true;
    }
    return false;
}

// True when inlining leaves nothing but the returned expression.
bool expression_only(decl_node* subprogram, const stmt_record* body, item_cell* actuals) {
    // The body pointer is the list head, so this asks for exactly one statement. For a function
    // that passed returns_only_at_end, that statement is the return.
    return body && body->next && !body->next->next && !operator_actuals(actuals) &&
           !initialised_locals(subprogram);
}

// Statements may go right before the statement being walked when it
// evaluates the call once, as it starts.
bool statements_allowed() {
    if (state().inline_expressions_only) return false;
    // The statement being walked is the one after prev_stmt. An elsif condition or a while
    // condition would not fit: the first is evaluated only after earlier conditions fail, the
    // second once per round, so statements placed in front would run at the wrong time or too
    // seldom.
    const stmt_record* at = state().prev_stmt ? state().prev_stmt->next : nullptr;
    return at && kind_in(at->opcode, {op_variable_assignment, op_procedure_call, op_return});
}

bool being_inlined(const decl_node* subprogram) {
    for (const decl_node* s : state().inlining)
        if (s == subprogram) return true;
    return false;
}

// The common refusals; a refused call of a body keeps that body needed.
elab_unit* inlinable(decl_node* subprogram, item_cell* actuals) {
    ElabState& s = state();
    elab_unit* unit = body_of(subprogram);
    // A subprogram without a body returns before calls_left is touched, since there is no body to
    // keep.
    if (!unit) return nullptr;
    if (s.in_declarations || being_inlined(subprogram) || !simple_actuals(actuals) ||
        !returns_only_at_end(subprogram, unit->statements)) {
        s.calls_left = true;
        return nullptr;
    }
    return unit;
}

void apply_actual(decl_node* formal, association_payload* a, FormalBinding& binding) {
    // The mark and the copy pointer on the source formal redirect its uses when the body is
    // copied, so this must run before copy_body.
    formal->flags |= flag_replaced;
    auto stand_for = [&](decl_node* actual) {
        // The actual itself takes the formal's place, so an assignment to the formal in the body
        // becomes one to the actual. It is noted in standing for inline_call to unmark, and for
        // declare_copies not to declare it a second time.
        formal->copy = actual;
        actual->flags |= flag_stands_for_formal;
        binding.standing.push_back(actual);
    };
    auto local_copy = [&]() {
        // Clearing the pointer first drops an earlier binding, so the formal gets a new node.
        // Without the interface flag the copy counts as an ordinary local, and declare_copies will
        // declare it.
        formal->copy = nullptr;
        decl_node* copy = copy_node(formal);
        copy->flags &= ~object_flag::interface_object;
        return copy;
    };
    // A formal without association is treated like kind 3: it gets a local copy and no assignment.
    switch (a ? a->actual_kind : 3) {
    case 0:
        if (a->actual_name)
            stand_for(a->actual_name);
        else
            local_copy();
        break;
    case 2:
        if (a->actual_expr && a->actual_expr->op == 0 && a->actual_expr->operand)
            stand_for(a->actual_expr->operand);
        else
            binding.assignments.push_back({local_copy(), a->actual_expr});
        break;
    case 3: local_copy(); break;
    default: fatal("C0034 : Internal error in associate_formals");
    }
}

// Each copied local variable gets its initial value at the start of every
// inlined body, as it would at every call.
void initialise_locals(decl_list* source_region, FormalBinding& binding) {
    for (decl_cell* c = source_region ? source_region->first : nullptr; c; c = c->next) {
        decl_node* n = c->node;
        if (!n || n->kind != kind_variable || !n->payload ||
            (n->flags & (object_flag::interface_object | flag_left_shared)) ||
            !(n->flags & flag_replaced))
            continue;
        expr_node* initial = n->as<object_payload>()->initial;
        if (!initial) continue;
        decl_node* copy = copy_node(n);
        // The assignment takes over the initialisation. It is queued after those of the formals,
        // so an initial value may read them: with formal a, local v := a + 1 and actual x * 2, the
        // copies are set by a := x * 2 and then v := a + 1.
        copy->as<object_payload>()->initial = nullptr;
        binding.assignments.push_back({copy, copy_expr(initial)});
    }
}

// The copied declarations join the current scope; actuals that stood for
// formals lose their mark instead.
void declare_copies(decl_list* region, const std::vector<decl_node*>& standing) {
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next) {
        decl_node* n = c->node;
        if (!n || n->name == id_anonymous) continue;
        bool stands = false;
        for (decl_node* a : standing) stands = stands || a == n;
        // Standing actuals are already declared elsewhere, and adding them here would declare them
        // twice.
        if (stands || (n->flags & object_flag::interface_object)) continue;
        add_to_scope(n);
    }
    // An owner that had no declarations gets the list the scope made.
    scope_frame* top = elab().scopes.top;
    decl_node* owner = top ? top->owner : nullptr;
    if (!owner || !owner->payload || !top->list) return;
    if (owner->kind == kind_process && !owner->as<process_payload>()->region)
        owner->as<process_payload>()->region = top->list;
    if (owner->kind == kind_subprogram && !owner->as<subprogram_payload>()->region)
        owner->as<subprogram_payload>()->region = top->list;
}

}  // namespace

// Returns the new record so that a caller can pass it as the next `after` and keep several
// assignments in order. `after` must not be null; without a site the file and line are 0.
stmt_record* insert_assignment(stmt_record* after, decl_node* target, expr_node* value,
                               const stmt_record* site) {
    auto* o = alloc_record<node_expr_operands>();
    o->node = target;
    o->expr = value;
    auto* s = alloc_record<stmt_record>();
    s->opcode = op_variable_assignment;
    s->file = site ? site->file : 0;
    s->line = site ? site->line : 0;
    s->operands = o;
    s->next = after->next;
    after->next = s;
    return s;
}

FormalBinding associate_formals(item_cell* formals, item_cell* actuals) {
    FormalBinding binding;
    int position = 0;
    // The position advances even for a cell without node, so later formals keep their place.
    for (item_cell* f = formals; f; f = f->next, ++position) {
        decl_node* formal = f->node;
        if (!formal) continue;
        bool named = false;
        for (item_cell* c = actuals; c; c = c->next) {
            association_payload* a = association(c->node);
            if (a && names_formal(a) && a->formal->name == formal->name) {
                apply_actual(formal, a, binding);
                named = true;
            }
        }
        if (named) continue;
        // The association at the formal's position counts only if it names no formal. With formals
        // a, b, c and the call p(x, c => y), a takes x and c takes y, while b meets the
        // association for c at position 1 and gets an unassigned local copy.
        item_cell* at = actuals;
        for (int i = 0; at && i < position; ++i) at = at->next;
        association_payload* a = at ? association(at->node) : nullptr;
        apply_actual(formal, a && !names_formal(a) ? a : nullptr, binding);
    }
    return binding;
}

expr_node* inline_call(decl_node* subprogram, item_cell* associations, const stmt_record* site) {
    ElabState& s = state();
    elab_unit* unit = body_of(subprogram);
    if (!unit) return nullptr;
    auto* p = subprogram->as<subprogram_payload>();
    stmt_record* before = s.prev_stmt;
    // Needs prev_stmt to be set. The successor is kept so that the copied body can be tied back to
    // the rest of the list.
    stmt_record* next = before->next;

    decl_list* region = copy_decl_list(p->region, true);
    mark_region(region, true);
    // The body is copied before anything is inserted: a subprogram inlined
    // into its own body must not copy the statements put in for the call.
    FormalBinding binding = associate_formals(p->parameters, associations);
    // Must run before relink_region, while the region still lists the marked declarations that
    // initialise_locals looks for.
    initialise_locals(region, binding);
    stmt_record* body = copy_body(unit->statements);
    relink_region(region);
    for (item_cell* f = p->parameters; f; f = f->next)
        if (f->node) clear_copy_marks(f->node);
    // The marks have served once the body is copied; declare_copies recognises the actuals by the
    // vector, not by the flag.
    for (decl_node* n : binding.standing) n->flags &= ~flag_stands_for_formal;
    declare_copies(region, binding.standing);
    stmt_record* last = before;
    for (auto& [target, value] : binding.assignments)
        last = insert_assignment(last, target, value, site);

    // The copy's own calls are inlined now, this subprogram excepted.
    s.inlining.push_back(subprogram);
    scan(body);
    s.inlining.pop_back();

    expr_node* result = nullptr;
    for (stmt_record* q = body; q->next; q = q->next) {
        // The top-level return is unlinked and only its expression survives, since a return left
        // in place would leave the calling subprogram.
        if (q->next->opcode != op_return) continue;
        result = q->next->as<node_expr_operands>()->expr;
        q->next = q->next->next;
        break;
    }
    // When only a return was there, nothing is left to link, and the assignments already lead on
    // to the following statement.
    if (body->next) {
        stmt_record* tail = body->next;
        while (tail->next) tail = tail->next;
        last->next = body->next;
        tail->next = next;
        last = tail;
    }
    // The inserted statements have been walked: the walk goes on after them.
    s.prev_stmt = last;
    return result;
}

bool inline_procedure_call(stmt_record* call) {
    auto* o = call->as<call_operands>();
    if (!inlinable(o->procedure, o->associations)) return false;
    // The call is unlinked first, so that prev_stmt is followed by the statement after the call
    // and the body lands in the gap. The record is still read afterwards for its operands, file
    // and line.
    remove_current(call);
    inline_call(o->procedure, o->associations, call);
    return true;
}

bool inline_function_call(expr_node** slot) {
    expr_node* e = *slot;
    decl_node* call = e ? e->operand : nullptr;
    if (!e || e->op != 0 || !call || call->kind != kind_call || !call->payload) return false;
    auto* c = call->as<call_payload>();
    elab_unit* unit = inlinable(c->subprogram, c->associations);
    if (!unit) return false;
    if (!statements_allowed() && !expression_only(c->subprogram, unit->statements, c->associations)) {
        // The call remains, so the body it refers to is still needed.
        state().calls_left = true;
        return false;
    }
    ElabState& s = state();
    const stmt_record* site = s.prev_stmt->next;
    bool outer = s.inline_expressions_only;
    // The setting carries over to calls inside the copied body. Its return is a statement that
    // statements_allowed accepts, so without the flag a nested call could leave statements where
    // only an expression fits. Once set, it stays set at deeper levels, and the outer value comes
    // back afterwards.
    s.inline_expressions_only = !statements_allowed();
    expr_node* result = inline_call(c->subprogram, c->associations, site);
    s.inline_expressions_only = outer;
    if (!result) return false;
    // The sign of the call combines with that of the returned expression: two set signs cancel
    // out, and a single one remains.
    result->sign ^= e->sign;
    *slot = result;
    return true;
}

}  // namespace tarn::elab
