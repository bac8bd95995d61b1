// Kernel entries whose feature the kernel does not have.  Compiled code
// that calls one of the services ends the simulation with the fatal message
// "<feature> is not supported (<entry>)".  The other entries serve state
// that cannot exist without their feature and have nothing to do.
//
// Whoever implements one of these entries removes it from this file; its
// declaration stays where it is.
#include "kernel/breakpoints.h"
#include "kernel/front_end.h"
#include "kernel/loader/kernel_entries.h"
#include "kernel/runtime.h"
#include "kernel/services.h"

namespace {

// `missing` says what is not supported.
[[noreturn]] void unsupported(const char* missing, const char* entry) {
    fatal_errorf("%s (%s)", missing, entry);
}

constexpr char kVitalChecks[] = "VITAL timing checks are not supported";
constexpr char kAcceleration[] = "VITAL acceleration is not supported";

}  // namespace

// ---- services of the image header

ORV_SERVICE_ENTRY void vital_setup_hold_check(uint8_t*, uint8_t*, const uint8_t*, const uint32_t*,
                                              const sim_time*, const uint8_t*, const uint32_t*,
                                              const sim_time*, const sim_time*, const sim_time*,
                                              const sim_time*, const sim_time*, uint32_t, uint32_t,
                                              const uint32_t*, uint32_t, uint32_t, uint32_t) {
    unsupported(kVitalChecks, "vital_setup_hold_check");
}
ORV_SERVICE_ENTRY void vital_recovery_removal_check(uint8_t*, uint8_t*, const uint8_t*,
                                                    const uint32_t*, const sim_time*,
                                                    const uint8_t*, const uint32_t*,
                                                    const sim_time*, const sim_time*,
                                                    const sim_time*, uint32_t, uint32_t, uint32_t,
                                                    const uint32_t*, uint32_t, uint32_t, uint32_t) {
    unsupported(kVitalChecks, "vital_recovery_removal_check");
}
ORV_SERVICE_ENTRY void vital_period_pulse_check(uint8_t*, uint8_t*, const uint8_t*, const uint32_t*,
                                                const sim_time*, const sim_time*, const sim_time*,
                                                const sim_time*, uint32_t, const uint32_t*,
                                                uint32_t, uint32_t, uint32_t) {
    unsupported(kVitalChecks, "vital_period_pulse_check");
}
ORV_SERVICE_ENTRY const sim_time* vital_calc_delay(uint32_t, uint32_t, const sim_time*, uint32_t) {
    unsupported(kVitalChecks, "vital_calc_delay");
}

// ---- entries bound by import fix-ups

ORV_IMPORT_ENTRY void* resolve_foreign_call(uint32_t, const char*) {
    unsupported("Foreign subprogram calls are not supported", "resolve_foreign_call");
}

ORV_IMPORT_ENTRY void activate_gate(void*) { unsupported(kAcceleration, "activate_gate"); }
ORV_IMPORT_ENTRY void propagate_port(void*, uint32_t) {
    unsupported(kAcceleration, "propagate_port");
}
ORV_IMPORT_ENTRY void init_ax_sim(const uint32_t*, uint32_t, double, uint32_t, const char*, void*) {
    unsupported(kAcceleration, "init_ax_sim");
}
ORV_IMPORT_ENTRY void schedule_pin_change(void*, void*, uint32_t) {
    unsupported(kAcceleration, "schedule_pin_change");
}
ORV_IMPORT_ENTRY void* ax_symbol(const char*) { unsupported(kAcceleration, "ax_symbol"); }
ORV_IMPORT_ENTRY void ax_settle() { unsupported(kAcceleration, "ax_settle"); }
ORV_IMPORT_ENTRY uint32_t ax_run(const uint32_t*) { unsupported(kAcceleration, "ax_run"); }

// ---- entries of the start-up, the simulation cycle and the front end

// No breakpoint can be set.
void rearm_breakpoints() {}
