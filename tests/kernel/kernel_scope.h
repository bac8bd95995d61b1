// Kernel states for the scheduler's unit tests: a fresh scheduler with an
// image header of its own, or a design fixture loaded and initialised.
#pragma once

#include <array>
#include <cstring>
#include <string>

#include "kernel/commands/watch_records.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/loader/image_header.h"
#include "kernel/kernel.h"
#include "kernel/loader/loader.h"
#include "kernel/scheduler/processes.h"
#include "kernel/scheduler/signals.h"
#include "kernel/scheduler/sim_cycle.h"
#include "test_front_end.h"

// The node of a '.'-path of the loaded design, or null.
inline interface_t* node_named(const char* name) {
    std::string text = name;
    int position = 0;
    return lookup_path(text.data(), &position);
}

// Empties the scheduler's queues and tables.
inline void reset_kernel_scheduler() {
    reset_processes();
    reset_schedule_set();
    clear_event_queue();
    reset_signal_state();
    current_process() = nullptr;
    CycleState& c = kernel().cycle;
    c.previous_time = 0;
    c.halt_request = c.stop_request = c.step_request = false;
    c.phase = 3;
}

// The scheduler alone, with no design: the header is a buffer of the test.
class SchedulerScope {
public:
    SchedulerScope() {
        header_.fill(0);
        kernel().cycle.header = header_.data();
        kernel().cycle.skip_continuation = 0xfffffff0;
        reset_kernel_scheduler();
        kernel().state = STATE_READY;
        test_front_end().reset();
    }
    ~SchedulerScope() {
        reset_processes();
        clear_event_queue();
        kernel().cycle.header = nullptr;
    }
    SchedulerScope(const SchedulerScope&) = delete;
    SchedulerScope& operator=(const SchedulerScope&) = delete;

    void set_now(sim_time t) { sim_now() = t; }

private:
    alignas(8) std::array<uint8_t, vx::HDR_SIZE> header_;
};

// A fixture executable loaded and initialised (its processes have run to
// their first waits).
class RunningDesign {
public:
    explicit RunningDesign(const std::string& name, const char* setup = nullptr) {
        test_front_end().reset();
        kernel().settings.severity_threshold = 0;
        kernel().settings.verbose_time = false;
        load_bin((std::string(ORV_FIXTURE_DIR) + "/" + name).c_str());
        init_kernel(setup, 0);
    }
    ~RunningDesign() {
        free_kwatches();  // a setup file may have watched the design's signals
        reset_processes();
        clear_event_queue();
        unload_bin();
    }
    RunningDesign(const RunningDesign&) = delete;
    RunningDesign& operator=(const RunningDesign&) = delete;

    uint8_t* image() const { return kernel().loader.image_base; }
    // The bytes at an image offset.
    uint32_t word(uint32_t offset) const {
        uint32_t w;
        std::memcpy(&w, image() + offset, 4);
        return w;
    }
    std::string output() const { return test_front_end().output; }
};
