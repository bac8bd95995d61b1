// Calls of user functions at elaboration time: the body runs on a small
// interpreter of assignments, if, case, loops, next, exit and return over
// the values of its parameters. Anything else makes the call not constant.
#include <cstring>
#include <string>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/static_eval.h"
#include "elaborator/elab_context.h"
#include "elaborator/evaluator/evaluator.h"
#include "elaborator/loading/units.h"
#include "elaborator/walker/node_marks.h"

namespace tarn::elab {

namespace {

// Computes the value of a function call by walking the statements of its body. eval_call finds the
// body, checks that the function qualifies, evaluates the arguments, and then takes a remembered
// result or opens a frame and runs the statements. The interpreter functions share one EvalState:
// a return is reported by a true result, while next and exit travel as loop depths that stop each
// statement list until the loop of that depth clears them. Variables live as bindings in the frame
// of the current call. A give-up leaves through not_constant, so what must be put back is put back
// by destructors.
EvalState& ev() { return elab().evaluation; }

// The loaded body of a called function, or none.
elab_unit* called_body(decl_node* subprogram) {
    // A unit found for the node itself wins. Failing that, the search needs a profile: a
    // placeholder carries it in object_id, other nodes in their payload, and -1 is passed when
    // there is no payload.
    if (elab_unit* unit = find_body_unit(subprogram)) return unit;
    int profile = subprogram->kind == kind_placeholder
                      ? subprogram->object_id
                      : (subprogram->payload ? subprogram->as<subprogram_payload>()->profile : -1);
    elab_unit* unit = find_body(subprogram->name, subprogram->origin, subprogram->unit, profile);
    // A unit whose node lacks flag_body_read is exchanged if a lookup by that node, or then by the
    // subprogram, finds another. If neither does, the first unit is returned as it is, so the
    // caller still has to check for statements.
    if (unit && unit->node && !(unit->node->flags & flag_body_read))
        if (elab_unit* own = find_body_unit(unit->node)) unit = own;
    if (unit && unit->node && !(unit->node->flags & flag_body_read))
        if (elab_unit* own = find_unit_of_node(subprogram)) unit = own;
    return unit;
}

bool constant_formal(const decl_node* formal) {
    // Flags are masked down to the mode bits, so other flags on the object do not disturb the
    // test. One formal that fails it makes the whole call not constant.
    return formal && formal->kind == kind_variable && formal->payload &&
           (formal->flags & object_flag::mode_mask) == mode_in &&
           !is_composite_type(formal->as<object_payload>()->object_type);
}

// The association for a formal: the last one naming it, else the one at
// the positional cursor when that is positional.
decl_node* association_for(decl_node* formal, item_cell* associations, item_cell* cursor) {
    decl_node* named = nullptr;
    for (item_cell* c = associations; c; c = c->next) {
        decl_node* a = c->node;
        if (!a || a->kind != kind_association || !a->payload) continue;
        formal_record* f = a->as<association_payload>()->formal;
        if (f && f->name == formal->name) named = a;
    }
    if (named) return named;
    // The cursor moves one association per formal, named ones included. With formals x, y, z and
    // the call f(1, z => 3), x takes 1, y finds the cursor on a named association and falls to its
    // default, and z is found by name.
    if (cursor && cursor->node && cursor->node->kind == kind_association && cursor->node->payload &&
        !cursor->node->as<association_payload>()->formal)
        return cursor->node;
    return nullptr;
}

value_record* default_value(decl_node* formal) {
    value_record* v = eval_expr2const(formal->as<object_payload>()->initial);
    // A missing value gives up here because call_key reads through each value it is given.
    if (!v) not_constant();
    return v;
}

value_record* actual_value(decl_node* formal, decl_node* association) {
    if (!association) return default_value(formal);
    auto* a = association->as<association_payload>();
    // Kind 0 names a declaration, 1 and 2 carry an expression, and 3 asks for the default just as
    // an absent association does.
    switch (a->actual_kind) {
    case 0: return eval_ident(a->actual_name);
    case 1:
    case 2: {
        value_record* v = eval_expr2const(a->actual_expr);
        if (!v) not_constant();
        return v;
    }
    case 3: return default_value(formal);
    default: not_constant();
    }
}

// The arguments' values, in formal order, evaluated in the caller's frame.
std::vector<std::pair<int, value_record*>> argument_values(item_cell* formals, item_cell* associations) {
    // This has to be complete before CallFrame raises the depth, since frame_value searches only
    // the current frame. The pairs have the form of frame bindings, so eval_call can move them
    // into the new frame unchanged.
    std::vector<std::pair<int, value_record*>> values;
    item_cell* cursor = associations;
    for (item_cell* f = formals; f; f = f->next) {
        decl_node* formal = f->node;
        values.emplace_back(formal->name, actual_value(formal, association_for(formal, associations, cursor)));
        if (cursor) cursor = cursor->next;
    }
    return values;
}

void append_bytes(std::string& key, const void* p, std::size_t n) {
    key.append(static_cast<const char*>(p), n);
}

// The key of a call in the table of results: the callee and the values.
std::string call_key(decl_node* subprogram, const std::vector<std::pair<int, value_record*>>& values) {
    std::string key;
    // The callee's address separates functions called with equal arguments. Formal names are left
    // out because the values follow the callee's fixed formal order.
    append_bytes(key, &subprogram, sizeof subprogram);
    for (const auto& [name, v] : values) {
        // The kind goes first so that values of different kinds do not share an entry. Reals are
        // keyed by their bytes: 0.0 and -0.0 get separate entries, which costs one more run but
        // never mixes results.
        append_bytes(key, &v->kind, sizeof v->kind);
        if (v->kind == value_time || v->kind == value_real)
            append_bytes(key, &v->real, sizeof v->real);
        else
            append_bytes(key, &v->integer, sizeof v->integer);
    }
    return key;
}

bool truth(expr_node* condition) {
    value_record* v = eval_expr2const(condition);
    if (!v) not_constant();
    return v->kind == value_integer ? v->integer != 0 : v->real != 0.0;
}

bool choice_matches(choice_record* choices, const value_record* value) {
    for (choice_record* c = choices; c; c = c->next) {
        switch (c->kind) {
        case choice_name:
            if (const_eq(value, eval_ident(c->name))) return true;
            break;
        case choice_range: {
            range_record* r = eval_range(c->range);
            // The bounds are sorted by direction: 7 downto 4 gives lo 4 and hi 7, so 5 matches. A
            // null range such as 5 to 4 gives lo 5 and hi 4, which no value satisfies.
            const bool ascending = range_direction(r) != 0;
            if (r->kind == range_integer) {
                std::int32_t x = value->kind == value_integer ? value->integer : real_to_integer(value->real);
                std::int32_t lo = ascending ? r->left_int : r->right_int;
                std::int32_t hi = ascending ? r->right_int : r->left_int;
                if (lo <= x && x <= hi) return true;
            } else {
                double x = value->kind == value_integer ? value->integer : value->real;
                double lo = ascending ? r->left_value : r->right_value;
                double hi = ascending ? r->right_value : r->left_value;
                if (lo <= x && x <= hi) return true;
            }
            break;
        }
        case choice_expr:
            if (const_eq(value, eval_expr2const(c->expr))) return true;
            break;
        default: return true;  // others
        }
    }
    return false;
}

// Declared ahead because loops and statement lists call each other. A false result does not prove
// that the list reached its end, since a next or exit may have cut it short.
bool exec_statements(stmt_record* first);

// The loop depth that a next or exit statement names.
int target_depth(decl_node* label) {
    // A label counts only while exec_loop has its depth recorded; otherwise the innermost loop is
    // meant.
    if (label && label->kind == kind_loop && label->payload && label->as<loop_payload>()->active > 0)
        return label->as<loop_payload>()->active;
    return ev().loop_depth;
}

// A next still pending here is aimed at an outer loop, because after_pass has already cleared one
// aimed at the loop that asks.
bool running(const EvalState& s, bool returned) { return !returned && !s.exit_target && !s.next_target; }

bool exec_loop(stmt_record* stmt) {
    EvalState& s = ev();
    auto* o = stmt->as<loop_operands>();
    // Depths start at 1, which leaves 0 free to mean no target. Counting goes on through calls: a
    // loop in a function called from depth 2 runs at depth 3.
    const int depth = ++s.loop_depth;
    // The label records the loop's depth while it runs; a give-up inside
    // leaves it as it was, too.
    struct Label {
        std::int32_t* word;
        std::int32_t saved;
        ~Label() {
            if (word) *word = saved;
        }
    } label{nullptr, 0};
    if (o->node && o->node->kind == kind_loop && o->node->payload) {
        // The old value is saved, not assumed to be zero, because a recursive call can enter the
        // same loop node while an outer call is still inside it.
        label.word = &o->node->as<loop_payload>()->active;
        label.saved = *label.word;
        *label.word = depth;
    }
    bool returned = false;
    auto after_pass = [&] {
        // A next aimed at this loop ends only the pass. With loops at depths 1 and 2, a next
        // naming the outer one sets 1; the inner loop leaves it set and stops, and the outer loop
        // clears it and goes on.
        if (s.next_target == depth) s.next_target = 0;
        // The count is shared by nested loops and by loops in called functions, so the limit holds
        // for their sum.
        if (++s.loop_passes > max_loop_passes) not_constant();
    };
    if (o->parameter) {
        // The range is evaluated once, before the first pass, so assignments in the body cannot
        // move the bounds.
        range_record* r = eval_range(o->range);
        const bool ascending = range_direction(r) != 0;
        const bool real = r->kind != range_integer;
        decl_node* parameter = o->parameter;
        const int saved_kind = parameter->kind;
        payload_record* saved_payload = parameter->payload;
        value_record* p = make_value(real ? value_real : value_integer, o->subtype ? o->subtype : r->range_type);
        p->integer = real ? real_to_integer(r->left_value) : r->left_int;
        p->real = real ? r->left_value : r->left_int;
        // The parameter's value is kept in its node, not in the frame. Restore puts back the
        // previous kind and payload even on a give-up, which also preserves the value of an outer
        // recursive call.
        parameter->kind = kind_constant;
        parameter->payload = p;
        struct Restore {
            decl_node* node;
            int kind;
            payload_record* payload;
            ~Restore() {
                node->kind = kind;
                node->payload = payload;
            }
        } restore{parameter, saved_kind, saved_payload};
        // For 3 downto 1 the passes see 3, 2 and 1 and stop when 0 >= 1 fails. A null range 1 to 0
        // makes no pass.
        const std::int64_t right = real ? real_to_integer(r->right_value) : r->right_int;
        // The bound is compared on 64 bits: a range up to INTEGER'HIGH ends.
        for (std::int64_t i = p->integer; running(s, returned) && (ascending ? i <= right : i >= right);
             i += ascending ? 1 : -1) {
            // A fresh record per pass: values read from the parameter may
            // have been bound and must keep their value.
            value_record* current = copy_value(p);
            current->integer = static_cast<std::int32_t>(i);
            current->real = static_cast<double>(i);
            parameter->payload = current;
            // Statement lists are entered at the record after the first, here as in if, case and
            // function bodies.
            returned = exec_statements(o->body ? o->body->next : nullptr);
            after_pass();
        }
    } else if (o->condition) {
        // The order of the two tests matters: after a return or exit the condition must not be
        // evaluated again, as it could give up.
        while (running(s, returned) && truth(o->condition)) {
            returned = exec_statements(o->body ? o->body->next : nullptr);
            after_pass();
        }
    } else {
        // A plain loop ends through exit or return, or at the pass limit.
        while (running(s, returned)) {
            returned = exec_statements(o->body ? o->body->next : nullptr);
            after_pass();
        }
    }
    // An exit for an outer loop stays set, so the enclosing statement list stops too and the exit
    // reaches its loop.
    if (s.exit_target == depth) s.exit_target = 0;
    // This is skipped on a give-up; CallFrame then restores the caller's loop depth.
    --s.loop_depth;
    return returned;
}

bool exec_statements(stmt_record* first) {
    EvalState& s = ev();
    for (stmt_record* stmt = first; stmt && !s.exit_target && !s.next_target; stmt = stmt->next) {
        switch (stmt->opcode) {
        case op_variable_assignment: {
            auto* o = stmt->as<node_expr_operands>();
            if (!o->node || o->node->kind != kind_variable) not_constant();
            value_record* v = eval_expr2const(o->expr);
            if (!v) not_constant();
            // Assigning adds a binding and leaves the old record untouched, so the frame's list
            // grows with each assignment until the call ends.
            bind_value(o->node, v);
            break;
        }
        case op_if:
            for (if_branch* b = stmt->as<if_branch>(); b; b = b->next) {
                // A branch without a condition is the else. Leaving at the first branch taken
                // keeps later conditions from being evaluated.
                if (!b->condition || truth(b->condition)) {
                    if (exec_statements(b->statements ? b->statements->next : nullptr)) return true;
                    break;
                }
            }
            break;
        case op_case: {
            auto* o = stmt->as<case_operands>();
            value_record* selector = eval_expr2const(o->selector);
            if (!selector) not_constant();
            case_alternative* a = o->alternatives;
            while (a && !choice_matches(a->choices, selector)) a = a->next;
            if (!a) not_constant();
            if (exec_statements(a->statements ? a->statements->next : nullptr)) return true;
            break;
        }
        case op_next:
        case op_exit: {
            auto* o = stmt->as<node_expr_operands>();
            // A false condition makes the statement do nothing; otherwise the target set below
            // ends this list at the loop's next test.
            if (o->expr && !truth(o->expr)) break;
            (stmt->opcode == op_next ? s.next_target : s.exit_target) = target_depth(o->node);
            break;
        }
        case op_return: {
            value_record* v = eval_expr2const(stmt->as<node_expr_operands>()->expr);
            if (!v) not_constant();
            // Stored only after the expression is evaluated, because calls inside it write the
            // same field.
            s.return_value = v;
            return true;
        }
        case op_loop:
            if (exec_loop(stmt)) return true;
            break;
        default: break;
        }
    }
    return false;
}

// The frame of the current depth for the lifetime of a call.
class CallFrame {
public:
    CallFrame(decl_node* subprogram) : s_(ev()) {
        // Checked before anything changes, since no destructor runs for a constructor that throws.
        // Depth starts at -1, so the first call gets 0; a call from depth 14 gets 15, and one from
        // 15 gives up.
        if (s_.depth + 1 >= max_call_depth) not_constant();
        ++s_.depth;
        s_.frames[s_.depth].subprogram = subprogram;
        s_.frames[s_.depth].bindings.clear();
        s_.frames[s_.depth].height = 0;
        saved_loop_ = s_.loop_depth;
    }
    ~CallFrame() {
        s_.frames[s_.depth].bindings.clear();
        s_.frames[s_.depth].subprogram = nullptr;
        --s_.depth;
        s_.loop_depth = saved_loop_;
        // The caller can have no target pending while it makes a call, so clearing both loses
        // nothing and keeps an abandoned one from stopping a loop of the caller.
        s_.exit_target = s_.next_target = 0;
    }
    CallFrame(const CallFrame&) = delete;
    CallFrame& operator=(const CallFrame&) = delete;

private:
    EvalState& s_;
    int saved_loop_ = 0;
};

}  // namespace

value_record* frame_value(decl_node* node) {
    const EvalState& s = ev();
    // Outside calls there is no frame to search. Within one, the caller's variables stay
    // invisible.
    if (s.depth < 0) return nullptr;
    const auto& bindings = s.frames[s.depth].bindings;
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
        if (it->first == node->name) return it->second;
    return nullptr;
}

void bind_value(decl_node* node, value_record* value) {
    EvalState& s = ev();
    // At depth -1 the index below would fall before the first frame.
    if (s.depth < 0) not_constant();
    s.frames[s.depth].bindings.emplace_back(node->name, value);
}

value_record* eval_call(decl_node* subprogram, item_cell* associations) {
    if (!subprogram || !subprogram->payload ||
        (subprogram->kind != kind_subprogram && subprogram->kind != kind_placeholder))
        not_constant();
    elab_unit* body = called_body(subprogram);
    // From here on the body's node stands for the function. Its address goes into the key, so
    // calls through different declarations of one body share results.
    decl_node* function = body && body->node ? body->node : subprogram;
    if (function->kind != kind_subprogram || !function->payload) not_constant();
    auto* p = function->as<subprogram_payload>();
    if (!p->result_type || is_composite_type(p->result_type)) not_constant();
    for (item_cell* f = p->parameters; f; f = f->next)
        if (!constant_formal(f->node)) not_constant();
    // Impure functions may read state that elaboration does not know.
    if (function->flags & (flag_foreign | subprogram_flag::impure)) not_constant();
    if (!body || !body->statements) not_constant();

    EvalState& s = ev();
    auto values = argument_values(p->parameters, associations);
    const std::string key = call_key(function, values);
    auto note_height = [&s](int height) {
        if (s.depth >= 0 && s.frames[s.depth].height < height) s.frames[s.depth].height = height;
    };
    if (auto found = s.results.find(key); found != s.results.end()) {
        const call_result& known = found->second;
        // A remembered result is refused where a run would nest too deep. Height 3 at depth 12
        // would use frames 13 to 15 and passes; at depth 13 the sum is 16 and the call gives up.
        if (!known.value || s.depth + known.height >= max_call_depth) not_constant();
        note_height(known.height);
        return known.value;
    }
    // Taken before CallFrame raises the depth, after which it would be false for every call.
    const bool outermost = s.depth < 0;
    value_record* result = nullptr;
    int height = 0;
    {
        CallFrame frame(function);
        s.frames[s.depth].bindings = std::move(values);
        ++s.interpreted;
        s.return_value = nullptr;
        try {
            // A body that ends without a return leaves result empty, which is treated below as not
            // constant.
            if (exec_statements(body->statements->next)) result = s.return_value;
        } catch (...) {
            // An outermost call that gives up gives up for every later try
            // with the same arguments; a deeper one may have hit the depth.
            if (outermost) s.results[key] = {nullptr, 0};
            throw;
        }
        // Read before the frame closes, while depth still points to it. A function that calls
        // nothing gets 1, and its caller at least 2.
        height = s.frames[s.depth].height + 1;
    }
    if (!result) {
        if (outermost) s.results[key] = {nullptr, 0};
        not_constant();
    }
    note_height(height);
    // Inner calls are remembered as well, so a recursion on n - 1 and n - 2 interprets the body
    // once for each n.
    s.results[key] = {result, height};
    return result;
}

std::int64_t interpreted_calls() { return elab().evaluation.interpreted; }

}  // namespace tarn::elab
