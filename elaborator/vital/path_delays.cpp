// VITAL path delays, wire delays and timing checks: a path-delay call with
// a literal path table becomes statements that pick the delay and a call
// of the built-in glitch routine; a wire delay becomes a transport
// assignment; timing checks become built-ins, and checks whose limits are
// all zero go away.
#include <vector>

#include "core/code_stream.h"
#include "core/code_stream_reader.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"
#include "elaborator/copying/copy.h"
#include "elaborator/elab_context.h"
#include "elaborator/names/scopes.h"
#include "elaborator/names/type_relations.h"
#include "elaborator/vital/vital.h"
#include "elaborator/vital/vital_rewrite.h"
#include "elaborator/walker/static_names.h"

namespace tarn::elab::vital {

namespace {

const VitalNames& names() { return state().names; }

bool is_name(int name, int id) { return id > 0 && name == id; }

// True when the type, or one of the subtypes it is made from, has the name.
bool type_named(decl_node* type, int name) {
    for (int guard = 0; type && guard < 64; ++guard) {
        if (is_name(type->name, name)) return true;
        if (type->kind != kind_subtype || !type->payload) break;
        type = type->as<subtype_payload>()->base;
    }
    return false;
}

// ---------------------------------------------------------------- delays

// A delay expression, a call of VitalExtendToFillDelay with a single
// operand looked through: its operand.
decl_node* delay_operand(const expr_node* expr) {
    decl_node* d = single_operand(expr);
    if (!d || d->kind != kind_call || !d->payload) return d;
    auto* call = d->as<call_payload>();
    decl_node* callee = call->subprogram;
    if (!callee || !is_name(callee->name, names().extend_to_fill)) return d;
    item_cell* args = call->associations;
    if (!args || args->next) return d;
    if (decl_node* name = actual_name_of(args->node)) return name;
    if (decl_node* operand = single_operand(actual_expr_of(args->node))) return operand;
    return d;
}

const value_record* constant_value(const decl_node* d) {
    if (!d || !d->payload) return nullptr;
    if (d->kind != kind_constant && d->kind != kind_generic_constant) return nullptr;
    return d->as<value_record>();
}

bool real_array(const value_record* v) {
    return v && (v->kind == value_real_array || v->kind == value_time_array) && v->reals &&
           v->integer > 0;
}

// The single time of a delay that does not depend on the transition: a
// TIME constant itself, or a new one for a delay array whose elements are
// all equal; none otherwise, and always with -sdf, whose delays stay in
// their generics as annotated.
decl_node* const_delay(const expr_node* expr) {
    if (elab().options.sdf) return nullptr;
    decl_node* d = delay_operand(expr);
    const value_record* v = constant_value(d);
    if (!v) return nullptr;
    if (v->kind == value_time_array && real_array(v)) {
        for (std::int32_t i = 1; i < v->integer; ++i)
            if (v->reals[i] != v->reals[0]) return nullptr;
        value_record* t = new_value();
        t->kind = value_time;
        t->real = v->reals[0];
        t->type = standard().time_type;
        return anonymous_constant(t);
    }
    return d->kind == kind_constant && v->kind == value_time ? d : nullptr;
}

bool is_zero_delay(const expr_node* expr) {
    const value_record* v = constant_value(delay_operand(expr));
    if (!v) return false;
    if (v->kind == value_time || v->kind == value_real) return v->real == 0;
    if (!real_array(v)) return false;
    for (std::int32_t i = 0; i < v->integer; ++i)
        if (v->reals[i] != 0) return false;
    return true;
}

bool same_delay_value(const expr_node* a, const expr_node* b) {
    const value_record* x = constant_value(delay_operand(a));
    const value_record* y = constant_value(delay_operand(b));
    if (!x || !y) return false;
    if (x == y) return true;
    if (x->kind == value_time && y->kind == value_time) return x->real == y->real;
    if (!real_array(x) || !real_array(y) || x->integer != y->integer) return false;
    for (std::int32_t i = 0; i < x->integer; ++i)
        if (x->reals[i] != y->reals[i]) return false;
    return true;
}

// A limit of a timing check that is not given or is a zero delay.
bool zero_or_absent(const decl_node* association) {
    if (!association || actual_kind(association) == actual_open) return true;
    expr_node* value = actual_value(association);
    return value && is_zero_delay(value);
}

// VitalCalcDelay(new value, old value, delay) as an expression; the routine
// becomes the built-in. None when no loaded overload fits.
expr_node* calc_delay(decl_node* new_value, expr_node* old_value, decl_node* delay) {
    item_cell* args = item_list({name_association(new_value),
                                 single_operand(old_value) ? name_association(old_value->operand)
                                                           : expr_association(old_value),
                                 name_association(delay)});
    decl_node* routine = find_loaded_subprogram_typed(names().calc_delay, args);
    if (!routine) return nullptr;
    make_builtin(routine, builtin_calc_delay);
    return new_leaf(call_of(routine, args));
}

expr_node* eq(expr_node* a, expr_node* b) { return new_operation(op_eq, a, b); }
expr_node* both(expr_node* a, expr_node* b) { return new_operation(op_and, a, b); }
expr_node* either(expr_node* a, expr_node* b) { return new_operation(op_or, a, b); }
expr_node* leaf_of(decl_node* name) { return new_leaf(copy_name(name)); }

// An association of a call made positional.
decl_node* positional_copy(const decl_node* association) {
    if (decl_node* name = actual_name_of(association)) return name_association(copy_name(name));
    if (expr_node* expr = actual_expr_of(association)) return expr_association(copy_expr(expr));
    return open_association();
}

decl_node* predefined_now() {
    decl_node* p = standard().standard_package;
    decl_list* region = p && p->payload ? p->as<package_payload>()->region : nullptr;
    for (decl_cell* c = region ? region->first : nullptr; c; c = c->next)
        if (c->node && c->node->name == id_now && c->node->kind == kind_subprogram) return c->node;
    return nullptr;
}

// ---------------------------------------------------------------- path delays

// Formal positions of VitalPathDelay01 and VitalPathDelay01Z.
enum path_delay_formal : int {
    pd_out_signal = 0,
    pd_glitch_data = 1,
    pd_out_signal_name = 2,
    pd_out_temp = 3,
    pd_paths = 4,
    pd_default_delay = 5,
    pd_mode = 6,
    pd_x_on = 7,
    pd_msg_on = 8,
    pd_msg_severity = 9,
    pd_formal_count = 10,
};

struct path {
    expr_node* change_time;  // InputChangeTime
    expr_node* delay;        // PathDelay
    expr_node* condition;    // PathCondition
    bool merged = false;     // taken into an earlier path's condition
};

// The three elements of a path record aggregate, positional or named by
// their element names.
bool path_record(decl_node* record, path& out) {
    if (!record || record->kind != kind_aggregate || !record->payload) return false;
    const VitalNames& n = names();
    const int element_names[] = {n.input_change_time, n.path_delay, n.path_condition};
    expr_node* parts[3] = {};
    int position = 0;
    for (element_cell* e = record->as<aggregate_payload>()->elements; e; e = e->next, ++position) {
        int slot = e->choices ? -1 : position;
        if (e->choices) {
            const choice_record* c = e->choices;
            if (c->next || c->kind != choice_name || !c->name) return false;
            for (int i = 0; i < 3; ++i)
                if (is_name(c->name->name, element_names[i])) slot = i;
        }
        if (slot < 0 || slot > 2 || parts[slot] || !e->expr) return false;
        parts[slot] = e->expr;
    }
    if (!parts[0] || !parts[1] || !parts[2]) return false;
    out = {parts[0], parts[1], parts[2]};
    return true;
}

// The records of a literal path table in index order (see
// elements_in_order), each a record aggregate. False for any other form.
bool literal_paths(const expr_node* paths_expr, std::vector<path>& out) {
    auto elements = elements_in_order(single_operand(paths_expr));
    if (!elements) return false;
    for (expr_node* e : *elements) {
        path p{};
        if (!path_record(single_operand(e), p)) return false;
        out.push_back(p);
    }
    return true;
}

bool static_truth(const expr_node* condition, bool* value) {
    if (!condition || !locally_static(condition)) return false;
    *value = static_cast<long long>(static_value(condition)) != 0;
    return true;
}

class PathDelayRewrite {
public:
    PathDelayRewrite(stmt_record* call, decl_node* procedure, item_cell* actuals)
        : call_(call), procedure_(procedure), actuals_(actuals) {}

    Replacement run();

private:
    decl_node* actual(int position) const { return actual_at(actuals_, position); }
    expr_node* input_changed(const path& p) const {
        return eq(copy_expr(p.change_time), zero_time_leaf());
    }
    expr_node* last_value() const {
        return new_leaf(selected(copy_name(glitch_), names().last_value));
    }
    decl_node* path_delay_type(const path& p) const;
    expr_node* delay_value(expr_node* delay, decl_node* type);
    expr_node* merged_condition(std::size_t index);
    StatementChain path_statements(std::size_t index, expr_node* value);
    expr_node* default_delay();
    stmt_record* glitch_call();

    stmt_record* call_;
    decl_node* procedure_;
    item_cell* actuals_;
    std::vector<path> paths_;
    decl_node* out_signal_ = nullptr;
    decl_node* glitch_ = nullptr;
    decl_node* out_temp_ = nullptr;
    decl_node* prop_delay_ = nullptr;
    decl_node* temp_delay_ = nullptr;
    decl_node* default_flag_ = nullptr;
};

// The declared type of PathDelay in the path record type, else the type of
// the delay expression's operand.
decl_node* PathDelayRewrite::path_delay_type(const path& p) const {
    decl_node* array = through_subtypes(ident_type(formal_at(procedure_, pd_paths)));
    if (array && is_array_kind(array->kind) && array->payload) {
        decl_node* record = through_subtypes(array->as<array_type_payload>()->element_type);
        if (record && record->kind == kind_record_type && record->payload) {
            item_cell* e = record->as<record_type_payload>()->elements;
            if (e && e->next && e->next->node) return ident_type(e->next->node);
        }
    }
    decl_node* operand = single_operand(p.delay);
    return operand ? ident_type(operand) : nullptr;
}

// The delay of a path for the new output value: a single time when it does
// not depend on the transition, else VitalCalcDelay of a constant holding
// the delay expression. None when no VitalCalcDelay fits.
expr_node* PathDelayRewrite::delay_value(expr_node* delay, decl_node* type) {
    if (single_operand(delay))
        if (decl_node* c = const_delay(delay)) return new_leaf(c);
    decl_node* held = declare_variable(lookup_name("DelayConst"), type);
    held->flags |= object_flag::not_static;
    held->as<object_payload>()->initial = copy_expr(delay);
    return calc_delay(copy_name(out_temp_), last_value(), held);
}

// The input-change test of a path whose condition is TRUE, or-ed with those
// of the later such paths of the same delay, which are then skipped.
expr_node* PathDelayRewrite::merged_condition(std::size_t index) {
    expr_node* condition = input_changed(paths_[index]);
    for (std::size_t q = index + 1; q < paths_.size(); ++q) {
        bool value = false;
        if (paths_[q].merged || !static_truth(paths_[q].condition, &value) || !value) continue;
        if (!same_delay_value(paths_[index].delay, paths_[q].delay)) continue;
        paths_[q].merged = true;
        condition = either(condition, input_changed(paths_[q]));
    }
    return condition;
}

// The first path of the table sets the delay; every later one keeps the
// smaller of its delay and the one chosen so far.
StatementChain PathDelayRewrite::path_statements(std::size_t index, expr_node* value) {
    StatementChain s;
    if (index == 0) {
        s.add(variable_assignment(prop_delay_, value, call_));
        s.add(variable_assignment(default_flag_, false_leaf(), call_));
        return s;
    }
    s.add(variable_assignment(temp_delay_, value, call_));
    StatementChain smaller;
    smaller.add(variable_assignment(prop_delay_, new_leaf(temp_delay_), call_));
    smaller.add(variable_assignment(default_flag_, false_leaf(), call_));
    IfChain choose;
    choose.add(either(new_leaf(default_flag_),
                      new_operation(op_lt, new_leaf(temp_delay_), new_leaf(prop_delay_))),
               smaller, call_);
    s.add(choose.statement(call_));
    return s;
}

// The delay when no path was taken: the DefaultDelay actual, 0 ns when open.
expr_node* PathDelayRewrite::default_delay() {
    decl_node* a = actual(pd_default_delay);
    if (actual_kind(a) == actual_open) return zero_time_leaf();
    expr_node* value = actual_value(a);
    return value ? delay_value(value, ident_type(formal_at(procedure_, pd_default_delay)))
                 : nullptr;
}

// VitalGlitch with the actuals of the call and the delay chosen; its
// MsgOn defaults to FALSE, the path delay's to TRUE. None when no loaded
// VitalGlitch takes them.
stmt_record* PathDelayRewrite::glitch_call() {
    decl_node* msg_on = actual(pd_msg_on);
    item_cell* args = item_list({
        name_association(copy_name(out_signal_)),
        name_association(copy_name(glitch_)),
        positional_copy(actual(pd_out_signal_name)),
        name_association(copy_name(out_temp_)),
        name_association(prop_delay_),
        positional_copy(actual(pd_mode)),
        positional_copy(actual(pd_x_on)),
        actual_kind(msg_on) == actual_open ? expr_association(true_leaf())
                                           : positional_copy(msg_on),
        positional_copy(actual(pd_msg_severity)),
    });
    decl_node* routine = find_loaded_subprogram_typed(names().glitch, args);
    if (!routine) return nullptr;
    make_builtin(routine, builtin_glitch);
    return call_statement(routine, args, call_);
}

Replacement PathDelayRewrite::run() {
    out_signal_ = actual_name_of(actual(pd_out_signal));
    glitch_ = actual_name_of(actual(pd_glitch_data));
    out_temp_ = actual_name_of(actual(pd_out_temp));
    if (!out_signal_ || !glitch_ || !out_temp_) return {};
    if (!literal_paths(actual_expr_of(actual(pd_paths)), paths_)) return {};
    decl_node* now = predefined_now();
    if (!now) return {};

    const StandardCells& std_cells = standard();
    prop_delay_ = declare_variable(lookup_name("PropDelay"), std_cells.time_type);
    temp_delay_ = declare_variable(lookup_name("TempDelay"), std_cells.time_type);
    default_flag_ = declare_variable(lookup_name("DefaultDelay"), std_cells.boolean_type);

    StatementChain body;
    body.add(variable_assignment(default_flag_, true_leaf(), call_));
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        const path& p = paths_[i];
        bool value = false;
        bool is_static = static_truth(p.condition, &value);
        if (p.merged || (is_static && !value)) continue;
        expr_node* delay = delay_value(p.delay, path_delay_type(p));
        if (!delay) return {};
        expr_node* condition =
            is_static ? merged_condition(i) : both(copy_expr(p.condition), input_changed(p));
        IfChain taken;
        taken.add(condition, path_statements(i, delay), call_);
        body.add(taken.statement(call_));
    }
    // No path taken: the default delay, as the routine itself would choose.
    expr_node* fallback = default_delay();
    if (!fallback) return {};
    StatementChain use_default;
    use_default.add(variable_assignment(prop_delay_, fallback, call_));
    IfChain none_taken;
    none_taken.add(new_leaf(default_flag_), use_default, call_);
    body.add(none_taken.statement(call_));
    body.add(variable_assignment(selected(copy_name(glitch_), names().last_value),
                                 new_leaf(copy_name(out_temp_)), call_));
    stmt_record* glitch = glitch_call();
    if (!glitch) return {};
    body.add(glitch);

    // Nothing to do when the value is already scheduled.
    expr_node* scheduled =
        both(new_operation(op_le, new_leaf(selected(copy_name(glitch_), names().sched_time)),
                           new_leaf(call_of(now, nullptr))),
             eq(new_leaf(selected(copy_name(glitch_), names().sched_value)), leaf_of(out_temp_)));
    IfChain guard;
    guard.add(new_operation(op_not, scheduled, nullptr), body, call_);
    stmt_record* replacement = guard.statement(call_);
    return {replacement, replacement, false};
}

Replacement path_delay(stmt_record* call) {
    auto* o = call->as<call_operands>();
    decl_node* procedure = o->procedure;
    if (formal_count(procedure) < pd_formal_count) return {};
    item_cell* ordered = order_actuals(formals_of(procedure), o->associations);
    if (!ordered) return {};
    // The rewrite passes the output value as it is: an output map given
    // (the eleventh formal of VitalPathDelay01Z) keeps the call.
    for (int i = pd_formal_count; actual_at(ordered, i); ++i)
        if (actual_kind(actual_at(ordered, i)) != actual_open) return {};
    o->associations = ordered;
    return PathDelayRewrite(call, procedure, ordered).run();
}

// ---------------------------------------------------------------- wire delays

Replacement wire_delay(stmt_record* call) {
    auto* o = call->as<call_operands>();
    decl_node* procedure = o->procedure;
    if (formal_count(procedure) != 3) return {};
    item_cell* ordered = order_actuals(formals_of(procedure), o->associations);
    if (!ordered) return {};
    o->associations = ordered;
    decl_node* out = actual_name_of(actual_at(ordered, 0));
    decl_node* in = actual_name_of(actual_at(ordered, 1));
    decl_node* twire = actual_at(ordered, 2);
    if (!out || !in || actual_kind(twire) == actual_open) return {};
    decl_node* type = ident_type(formal_at(procedure, 2));
    expr_node* delay = nullptr;
    if (type_named(type, names().delay_type01) || type_named(type, names().delay_type01z)) {
        decl_node* name = actual_name_of(twire);
        if (!name) return {};
        if (decl_node* c = const_delay(new_leaf(name)))
            delay = new_leaf(c);
        else
            delay = calc_delay(copy_name(in), attribute_expr(copy_name(in), id_last_value),
                               copy_name(name));
        if (!delay) return {};
    } else {
        delay = actual_value(twire);
    }
    auto* w = alloc_record<waveform_element>();
    w->value = leaf_of(in);
    w->after = delay;
    auto* a = alloc_record<signal_assignment_operands>();
    a->delay = delay_transport;
    a->target = copy_name(out);
    a->waveform = w;
    stmt_record* assignment = new_statement(op_signal_assignment, a, call);
    return {assignment, assignment, false};
}

// ---------------------------------------------------------------- timing checks

void setup_hold(decl_node* procedure) {
    decl_node* type = through_subtypes(ident_type(formal_at(procedure, 2)));
    if (type && type->kind == kind_enum_type) make_builtin(procedure, builtin_setup_hold);
}

// A check is dropped when every one of its limits is absent or zero.
Replacement drop_when_zero(stmt_record* call, std::initializer_list<std::pair<int, int>> limits) {
    auto* o = call->as<call_operands>();
    for (const auto& [name, position] : limits) {
        int at = formal_position(o->procedure, name, position);
        if (!zero_or_absent(find_actual(o->associations, name, at))) return {};
    }
    Replacement dropped;
    dropped.dropped = true;
    return dropped;
}

}  // namespace

Replacement vital_call(stmt_record* call) {
    auto* o = call->as<call_operands>();
    decl_node* procedure = o ? o->procedure : nullptr;
    if (!procedure || procedure->kind != kind_subprogram || !procedure->payload) return {};
    const VitalNames& n = names();
    int name = procedure->name;
    if (is_name(name, n.path_delay01) || is_name(name, n.path_delay01z)) return path_delay(call);
    if (is_name(name, n.wire_delay)) return wire_delay(call);
    if (is_name(name, n.setup_hold)) {
        setup_hold(procedure);
        return {};
    }
    if (is_name(name, n.recovery_removal)) {
        make_builtin(procedure, builtin_recovery_removal);
        return drop_when_zero(call, {{n.recovery, 8}, {n.removal, 9}});
    }
    if (is_name(name, n.period_pulse)) {
        make_builtin(procedure, builtin_period_pulse);
        return drop_when_zero(call,
                              {{n.period, 5}, {n.pulse_width_high, 6}, {n.pulse_width_low, 7}});
    }
    return {};
}

}  // namespace tarn::elab::vital
