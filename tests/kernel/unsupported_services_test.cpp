// Entries of features the kernel does not have stop with a message that
// names the feature and the entry, whether compiled code reaches them
// through the service vector or through an import fix-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/kernel_init.h"
#include "kernel/loader/loader.h"
#include "kernel/vx_abi.h"
#include "test_front_end.h"

namespace {

struct Stop {
    uint32_t where;       // service slot or import id
    const char* message;  // what the batch programs print
};

// The entries ignore their arguments: a call without any is enough.
std::string stop_message(uintptr_t entry) {
    test_front_end().reset();
    auto call = reinterpret_cast<void (*)()>(entry);
    EXPECT_THROW(call(), FatalError);
    return test_front_end().output;
}

TEST(UnsupportedServices, ServiceSlotsStopNamingTheFeature) {
    const Stop stops[] = {
        {vx::SVC_VITAL_RECOVERY_REMOVAL_CHECK,
         "VITAL timing checks are not supported (vital_recovery_removal_check).\n"},
        {vx::SVC_VITAL_SETUP_HOLD_CHECK,
         "VITAL timing checks are not supported (vital_setup_hold_check).\n"},
        {vx::SVC_VITAL_PERIOD_PULSE_CHECK,
         "VITAL timing checks are not supported (vital_period_pulse_check).\n"},
        {vx::SVC_VITAL_CALC_DELAY, "VITAL timing checks are not supported (vital_calc_delay).\n"},
    };
    std::vector<uint8_t> header(vx::HDR_SIZE);
    write_service_vector(header.data());
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.message);
        uint32_t entry;
        std::memcpy(&entry, header.data() + s.where, 4);
        EXPECT_EQ(stop_message(entry), s.message);
    }
}

TEST(UnsupportedServices, ImportedEntriesStopNamingTheFeature) {
    const Stop stops[] = {
        {vx::IMP_RESOLVE_FOREIGN_CALL,
         "Foreign subprogram calls are not supported (resolve_foreign_call).\n"},
        {vx::IMP_AX_ENTRY_5, "VITAL acceleration is not supported (activate_gate).\n"},
        {vx::IMP_AX_ENTRY_6, "VITAL acceleration is not supported (propagate_port).\n"},
        {vx::IMP_INIT_AX_SIM, "VITAL acceleration is not supported (init_ax_sim).\n"},
        {vx::IMP_AX_ENTRY_9, "VITAL acceleration is not supported (schedule_pin_change).\n"},
        {vx::IMP_AX_ENTRY_10, "VITAL acceleration is not supported (ax_symbol).\n"},
        {vx::IMP_AX_ENTRY_11, "VITAL acceleration is not supported (ax_settle).\n"},
        {vx::IMP_AX_ENTRY_12, "VITAL acceleration is not supported (ax_run).\n"},
    };
    for (const Stop& s : stops) {
        SCOPED_TRACE(s.message);
        EXPECT_EQ(stop_message(import_address(s.where)), s.message);
    }
}

}  // namespace
