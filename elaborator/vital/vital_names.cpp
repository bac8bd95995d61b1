// The names and expression templates of the VITAL rewrites, std_ulogic and
// its literals, and the lookup of loaded subprograms.
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "core/static_eval.h"
#include "elaborator/elab_context.h"
#include "elaborator/names/type_relations.h"
#include "elaborator/vital/vital_rewrite.h"

namespace tarn::elab::vital {

namespace {

// Names are only looked up, never entered: a design that never spelled a
// VITAL name cannot call the routine, and its name table stays as it was.
void find_names(VitalNames& n) {
    // Each row ties one field to its spelling, so a new name needs both a field in VitalNames and
    // a row here; a field without a row keeps its initial 0.
    struct entry {
        int* id;
        const char* text;
    };
    const entry entries[] = {
        {&n.path_delay01, "VitalPathDelay01"},
        {&n.path_delay01z, "VitalPathDelay01Z"},
        {&n.extend_to_fill, "VitalExtendToFillDelay"},
        {&n.recovery_removal, "VitalRecoveryRemovalCheck"},
        {&n.setup_hold, "VitalSetupHoldCheck"},
        {&n.period_pulse, "VitalPeriodPulseCheck"},
        {&n.truth_table, "VitalTruthTable"},
        {&n.state_table, "VitalStateTable"},
        {&n.wire_delay, "VitalWireDelay"},
        {&n.calc_delay, "VitalCalcDelay"},
        {&n.glitch, "VitalGlitch"},
        {&n.to_x01, "To_X01"},
        {&n.delay_type, "VitalDelayType"},
        {&n.delay_type01, "VitalDelayType01"},
        {&n.delay_type01z, "VitalDelayType01Z"},
        {&n.recovery, "Recovery"},
        {&n.removal, "Removal"},
        {&n.period, "Period"},
        {&n.pulse_width_high, "PulseWidthHigh"},
        {&n.pulse_width_low, "PulseWidthLow"},
        {&n.result, "Result"},
        {&n.previous_data_in, "PreviousDataIn"},
        {&n.state_table_formal, "StateTable"},
        {&n.truth_table_formal, "TruthTable"},
        {&n.data_in, "DataIn"},
        {&n.num_states, "NumStates"},
        {&n.input_change_time, "InputChangeTime"},
        {&n.path_delay, "PathDelay"},
        {&n.path_condition, "PathCondition"},
        {&n.sched_time, "SchedTime"},
        {&n.sched_value, "SchedValue"},
        {&n.last_value, "LastValue"},
        {&n.vital_behavior, "VITALBehavior"},
    };
    for (const entry& e : entries) *e.id = find_name_id(e.text);
}

// Compares name ids along the literal list. A null type, a node that is no enumeration type and a
// missing literal all give null, so callers test just the result.
decl_node* enum_literal(decl_node* type, int name) {
    if (!type || type->kind != kind_enum_type || !type->payload) return nullptr;
    for (item_cell* c = type->as<enum_type_payload>()->literals; c; c = c->next)
        if (c->node && c->node->name == name) return c->node;
    return nullptr;
}

// The leaf made here serves as a template: true_leaf and false_leaf take its operand and wrap it
// anew for each use.
expr_node* boolean_template(int name) {
    decl_node* literal = enum_literal(standard().boolean_type, name);
    return literal ? new_leaf(literal) : nullptr;
}

expr_node* zero_time_template() {
    value_record* v = new_value();
    v->kind = value_time;
    v->real = 0;
    v->type = standard().time_type;
    return new_leaf(anonymous_constant(v));
}

// The payload is read as an entity's without a test of the node's kind, so the root unit's node
// must be an entity.
decl_list* root_region() {
    elab_unit* root = elab().state.root;
    return root && root->node && root->node->payload ? root->node->as<entity_payload>()->region
                                                     : nullptr;
}

// The type checks of a call: each parameter's type fits the actual's.
bool parameters_fit(const decl_node* subprogram, item_cell* actuals) {
    item_cell* f = formals_of(subprogram);
    // The loop runs while either list has a cell left, so lists of different length fail in the
    // first round where one has ended: with two formals and one actual, the second round finds no
    // actual and returns false.
    for (item_cell* a = actuals; a || f; a = a->next, f = f->next) {
        if (!a || !f || !f->node || !a->node) return false;
        decl_node* actual_type = ident_type(a->node);
        decl_node* formal_type = ident_type(f->node);
        // A type that ident_type does not give counts as fitting; a mismatch needs both types to
        // be known.
        if (actual_type && formal_type && !types_compatible(actual_type, formal_type)) return false;
    }
    return true;
}

}  // namespace

// Names and templates are filled on the first call, and the ready flag keeps later calls from
// searching again. A spelling entered into the name table after that call is therefore not picked
// up.
VitalState& state() {
    VitalState& s = elab().state.vital;
    if (!s.ready) {
        s.ready = true;
        find_names(s.names);
        s.true_expr = boolean_template(id_true);
        s.false_expr = boolean_template(id_false);
        s.zero_time = zero_time_template();
    }
    return s;
}

// Has to return true before logic() is called, since this search is what fills the constants
// logic() reads.
bool logic_ready() {
    VitalState& s = state();
    if (!s.logic_searched) {
        s.logic_searched = true;
        int name = find_name_id("std_ulogic");
        for (decl_cell* c = name ? root_region()->first : nullptr; c; c = c->next) {
            if (c->node && c->node->name == name && c->node->kind == kind_enum_type) {
                s.std_ulogic = c->node;
                break;
            }
        }
        // Constants holding the literals, as the analyzer folds them.
        const char literals[] = {'0', '1', 'X', 'Z'};
        // The position in the array is the index in s.logic: '0' is 0, '1' is 1, 'X' is 2 and 'Z'
        // is 3. logic() relies on this order.
        for (int i = 0; i < 4 && s.std_ulogic; ++i) {
            decl_node* literal = enum_literal(s.std_ulogic, char_literal_id(literals[i], true));
            if (!literal) {
                // Clearing the type ends the loop and makes this call and later ones return false,
                // because logic_searched is already set and the search is not repeated.
                s.std_ulogic = nullptr;  // not the IEEE type
                break;
            }
            value_record* v = copy_value(literal->as<value_record>());
            v->object_id = 0;
            v->type = s.std_ulogic;
            s.logic[i] = anonymous_constant(v);
        }
    }
    return s.std_ulogic != nullptr;
}

// A character other than '0', '1' and 'X' gives the 'Z' constant, not just 'Z' itself.
expr_node* logic(char literal) {
    const VitalState& s = state();
    switch (literal) {
    case '0': return new_leaf(s.logic[0]);
    case '1': return new_leaf(s.logic[1]);
    case 'X': return new_leaf(s.logic[2]);
    default: return new_leaf(s.logic[3]);
    }
}

// Each call makes a leaf of its own around the shared declaration, so rewritten statements do not
// share expression nodes with each other or with the template.
expr_node* true_leaf() { return new_leaf(state().true_expr->operand); }
expr_node* false_leaf() { return new_leaf(state().false_expr->operand); }
expr_node* zero_time_leaf() { return new_leaf(state().zero_time->operand); }

// Overloads are told apart by parameters_fit, and the first fit in the order of the unit list
// wins. Ids of 0 or less are refused at once, so a VITAL name the run has never seen cannot match
// a node whose name is 0.
decl_node* find_loaded_subprogram_typed(int name, item_cell* actuals) {
    if (name <= 0) return nullptr;
    for (elab_unit* u = elab().units.first; u; u = u->next) {
        decl_node* n = u->node;
        if (n && n->kind == kind_subprogram && n->name == name && n->payload &&
            parameters_fit(n, actuals))
            return n;
    }
    return nullptr;
}

// Null and nodes that are not subprograms are passed over in silence, so the result of a failed
// lookup can be handed in directly.
void make_builtin(decl_node* subprogram, int profile) {
    if (subprogram && subprogram->kind == kind_subprogram && subprogram->payload)
        subprogram->as<subprogram_payload>()->profile = profile;
}

}  // namespace tarn::elab::vital
