/*
 * Reads two parts of the executable stream: tagged records that fill the debug lines and type
 * tables, then the lists of process entries, which are passed to a callback. Each reader consumes
 * its part through the end mark, which leaves the stream at the start of whatever follows.
 */
#include "kernel/loader/kernel_records.h"

#include "kernel/loader/debug_lines.h"
#include "kernel/loader/exe_stream.h"
#include "kernel/front_end.h"
#include "kernel/kernel.h"
#include "kernel/runtime.h"
#include "kernel/values/simtype.h"
#include "kernel/vx_abi.h"

void read_kernel_records(ExeStream& s) {
    StreamPhase phase(s, "init_kernel");
    clear_debug_lines();
    for (;;) {
        switch (s.word()) {
        case vx::KERNEL_END:
            // Resolved here too, so that a missing type-table record leaves
            // no descriptor unresolved.
            resolve_simtypes();
            return;
        case vx::KERNEL_DEBUG_LINES: read_debug_lines(s); break;
        case vx::KERNEL_TYPE_TABLES:
            read_type_tables(s);
            resolve_simtypes();
            break;
        default: fatal_error("S0001 : Internal error: init_kernel");
        }
    }
}

void read_start_lists(ExeStream& s,
                      const std::function<void(uint32_t entry, const uint32_t* instance)>& start,
                      const std::function<bool()>& halted) {
    StreamPhase phase(s, "init_kernel");
    bool ended = false;  // the final end mark was read
    bool list2 = false;
    // When already halted, neither list is walked and the loop at the end drops everything.
    if (!halted()) {
        for (;;) {
            uint32_t w = s.word();
            if (w == vx::START_END_LIST1) {
                list2 = true;
                break;
            }
            if (w == vx::START_END_ALL) {
                ended = true;
                break;
            }
            // The end marks are tested first; any other word with the top bit set is skipped
            // without starting a process.
            if (static_cast<int32_t>(w) < 0) continue;
            start(w, nullptr);
            if (halted()) break;
        }
    }
    // A halt during list 1 leaves this false, so no process of list 2 starts.
    if (list2) {
        for (;;) {
            uint32_t w = s.word();
            if (w == vx::START_END_ALL) {
                ended = true;
                break;
            }
            if (static_cast<int32_t>(w) < 0) continue;
            uint32_t instance = s.word();
            // The pointer refers to a local of this loop and is valid only during the call.
            start(w, &instance);
            if (halted()) break;
        }
    }
    while (!ended) ended = s.word() == vx::START_END_ALL;
}
