// The shared cells of the rules for names, expressions, primaries and
// literals: what the name rules remember between calls, the switches that
// enclosing rules set for the expressions inside them, the primary that the
// discrete-range rule has parsed ahead, and the default report and severity
// expressions of assertions.
#pragma once

namespace tarn {

struct decl_list;
struct decl_node;
struct expr_node;

struct ExpressionState {
    // ------------------------------------------------ names
    int last_identifier = -1;               // printed by the undefined-name reports
    decl_node* selection_prefix = nullptr;  // last unit, library or region prefix
    decl_list* selection_region = nullptr;  // and its declarations
    bool procedure_call = false;            // a procedure call or target is parsed
    bool signature_switch = false;          // "[" belongs to an alias declaration

    // ------------------------------------------------ pre-parsed primary
    bool preparsed = false;  // the next factor takes this primary
    expr_node* preparsed_tree = nullptr;
    decl_node* preparsed_type = nullptr;

    // ------------------------------------------------ switches of enclosing rules
    bool pure_function = false;      // inside the body of a pure function
    bool out_port_switch = false;    // out ports may be read
    bool positional_actual = false;  // inside a positional actual
    int undefined_actual = 0;        // remembered undefined actual name
    int aggregate_depth = -1;        // nesting of aggregates

    // ------------------------------------------------ assertions
    expr_node* default_report_expr = nullptr;
    expr_node* default_severity_expr = nullptr;
};

ExpressionState& expressions();

// Saves the procedure-call flag, clears it for the lifetime of the guard and
// restores it.
class ProcedureCallCleared {
public:
    ProcedureCallCleared();
    ~ProcedureCallCleared();
    ProcedureCallCleared(const ProcedureCallCleared&) = delete;
    ProcedureCallCleared& operator=(const ProcedureCallCleared&) = delete;

private:
    bool previous_;
};

}  // namespace tarn
