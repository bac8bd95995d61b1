// What the VITAL rewrites of one elaborator run share: the name ids of the
// VITAL routines, types, formals and record elements they match, and the
// expressions they put into rewritten statements (ElabState::vital).
#pragma once

namespace tarn {
struct decl_node;
struct expr_node;
}  // namespace tarn

namespace tarn::elab {

struct VitalNames {
    // Routines matched and called.
    int path_delay01 = 0;
    int path_delay01z = 0;
    int extend_to_fill = 0;
    int recovery_removal = 0;
    int setup_hold = 0;
    int period_pulse = 0;
    int truth_table = 0;
    int state_table = 0;
    int wire_delay = 0;
    int calc_delay = 0;
    int glitch = 0;
    int to_x01 = 0;
    // Delay types of the twire formal.
    int delay_type = 0;
    int delay_type01 = 0;
    int delay_type01z = 0;
    // Formals found by name.
    int recovery = 0;
    int removal = 0;
    int period = 0;
    int pulse_width_high = 0;
    int pulse_width_low = 0;
    int result = 0;
    int previous_data_in = 0;
    int state_table_formal = 0;
    int truth_table_formal = 0;
    int data_in = 0;
    int num_states = 0;
    // Elements of the path records.
    int input_change_time = 0;
    int path_delay = 0;
    int path_condition = 0;
    // Elements of the glitch record.
    int sched_time = 0;
    int sched_value = 0;
    int last_value = 0;
    // The label of processes whose tables are rewritten.
    int vital_behavior = 0;
};

struct VitalState {
    bool ready = false;  // the names and templates are filled
    VitalNames names;
    expr_node* true_expr = nullptr;
    expr_node* false_expr = nullptr;
    expr_node* zero_time = nullptr;
    // std_ulogic of the root region and its literals '0', '1', 'X', 'Z',
    // looked for on the first VITALBehavior process.
    bool logic_searched = false;
    decl_node* std_ulogic = nullptr;
    decl_node* logic[4] = {};
};

}  // namespace tarn::elab
