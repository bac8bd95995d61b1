// VITAL acceleration: inside blocks that carry VITAL_LEVEL0 or VITAL_LEVEL1,
// calls of the VITAL path-delay, wire-delay, timing-check and table routines
// become plain statements or calls of routines the simulator executes
// itself (built-ins, marked by a negative profile number).
#pragma once

#include <cstdint>

namespace tarn {
struct decl_list;
struct stmt_record;
}  // namespace tarn

namespace tarn::elab {

// Profile numbers of the built-ins the rewrites select.
enum vital_builtin : int {
    builtin_glitch = -40,
    builtin_recovery_removal = -41,
    builtin_setup_hold = -42,  // the variant with a scalar test signal
    builtin_period_pulse = -43,
    builtin_calc_delay = -44,
};

// Rewrites the statements of one VITAL block: path delays, wire delays and
// timing checks everywhere in it, state and truth tables in its processes
// labelled VITALBehavior.
void optimize_vital(decl_list* region, stmt_record* body);

}  // namespace tarn::elab
