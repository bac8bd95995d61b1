// VITAL timing checks: the records the design keeps for them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/sim_time.h"
#include "kernel/vx_abi.h"

// VitalTimingDataType as the setup/hold and recovery/removal checks keep it.
struct vital_timing_data {
    // The fields follow vx::TimingDataField word for word; moving, adding or resizing one without
    // its constant stops the build at the assertions below.
    uint32_t not_first;
    uint32_t reference_last;  // X01 position
    sim_time reference_time;
    uint32_t hold_enable;
    uint32_t test_last;  // X01Z position
    sim_time test_time;
    uint32_t setup_enable;
};

// 36 bytes fit only while sim_time needs no more than 4-byte alignment: the last field ends at 32
// + 4, and an 8-byte alignment would pad the record to 40.
static_assert(sizeof(vital_timing_data) == vx::VTD_SIZE);
static_assert(offsetof(vital_timing_data, not_first) == vx::VTD_NOT_FIRST);
static_assert(offsetof(vital_timing_data, reference_last) == vx::VTD_REF_LAST);
static_assert(offsetof(vital_timing_data, reference_time) == vx::VTD_REF_TIME);
static_assert(offsetof(vital_timing_data, hold_enable) == vx::VTD_HOLD_ENABLE);
static_assert(offsetof(vital_timing_data, test_last) == vx::VTD_TEST_LAST);
static_assert(offsetof(vital_timing_data, test_time) == vx::VTD_TEST_TIME);
static_assert(offsetof(vital_timing_data, setup_enable) == vx::VTD_SETUP_ENABLE);

// VitalPeriodDataType.
struct vital_period_data {
    uint32_t last;  // X01 position
    sim_time rise_time;
    sim_time fall_time;
    uint32_t not_first;
};

// An 8-byte aligned sim_time would move rise_time from 4 to 8, so these assertions also depend on
// 4-byte alignment; the last field ends at 20 + 4 = 24.
static_assert(sizeof(vital_period_data) == vx::VPD_SIZE);
static_assert(offsetof(vital_period_data, last) == vx::VPD_LAST);
static_assert(offsetof(vital_period_data, rise_time) == vx::VPD_RISE);
static_assert(offsetof(vital_period_data, fall_time) == vx::VPD_FALL);
static_assert(offsetof(vital_period_data, not_first) == vx::VPD_NOT_FIRST);
