// Import fix-ups: binding the compiled design's references to the kernel.
#include <cstring>

#include "kernel/front_end.h"
#include "kernel/kernel.h"
#include "kernel/loader/kernel_entries.h"
#include "kernel/loader/loader.h"
#include "kernel/runtime.h"
#include "kernel/services.h"
#include "kernel/values/arithmetic.h"
#include "kernel/values/array_values.h"
#include "kernel/vx_abi.h"

namespace {

template <class F>
uintptr_t entry(F* f) {
    return reinterpret_cast<uintptr_t>(reinterpret_cast<const void*>(f));
}

// Routines by import id; data ids are 0 here.
const uintptr_t kRoutines[vx::IMP_COUNT + 1] = {
    0,
    0,                                   // 1 current process (data)
    0,                                   // 2 deferred-assignment record (data)
    entry(&defer_assignment),            // 3
    entry(&resolve_foreign_call),        // 4
    entry(&activate_gate),               // 5
    entry(&propagate_port),              // 6
    entry(&new_signal),                  // 7
    entry(&init_ax_sim),                 // 8
    entry(&schedule_pin_change),         // 9
    entry(&ax_symbol),                   // 10
    entry(&ax_settle),                   // 11
    entry(&ax_run),                      // 12
    entry(&assign_now),                  // 13
    entry(&suspend_process),             // 14
    entry(&cancel_signal_transactions),  // 15
    entry(&new_transaction),             // 16
    entry(&array_compare),               // 17
    entry(&resume_stub),                 // 18
    entry(&time_times_real),             // 19
    entry(&time_div_real),               // 20
    entry(&time_div_time),               // 21
    entry(&int_power),                   // 22
    entry(&real_power),                  // 23
    0,                                   // 24 kernel stack (data)
    0,                                   // 25 resume copy size (data)
    0,                                   // 26 instance data (data)
};

}  // namespace

// Gives 0 for an id out of range. A data import resolves to the address of the kernel word itself,
// not to its value, so compiled code sees each later change of that word. The other ids come from
// the routine table.
uintptr_t import_address(uint32_t id) {
    if (id == 0 || id > vx::IMP_COUNT) return 0;
    ImportedWords& w = kernel().imported;
    switch (id) {
    case vx::IMP_CURRENT_PROCESS: return reinterpret_cast<uintptr_t>(&w.current_process);
    case vx::IMP_DEFERRED_RECORD: return reinterpret_cast<uintptr_t>(&w.current_deferred);
    case vx::IMP_KERNEL_STACK: return reinterpret_cast<uintptr_t>(&w.kernel_stack);
    case vx::IMP_RESUME_COPY_SIZE: return reinterpret_cast<uintptr_t>(&w.resume_copy_size);
    case vx::IMP_INSTANCE_DATA: return reinterpret_cast<uintptr_t>(&w.instance_data);
    default: return kRoutines[id];
    }
}

// Patches one 32-bit word of the loaded image in place. The image must already be in memory, and
// each place may be linked only once, because the address is added to what the word holds.
void link_import_symbol(uint32_t offset, uint32_t id) {
    if (id == 0 || id > vx::IMP_COUNT) fatal_error("S0001 : Internal error: link_import_symbols");
    LoaderState& ld = kernel().loader;
    // Comparing the offset with the size first keeps the subtraction from wrapping around. With an
    // image of 100 bytes, offset 96 passes and offset 97 fails, since only 3 bytes are left.
    if (!ld.image_base || offset > ld.image_size || ld.image_size - offset < 4)
        fatal_error("S0001 : Internal error: load_bin");
    uint8_t* at = ld.image_base + offset;
    uint32_t word;
    // Copied bytewise because the offset need not be a multiple of four.
    std::memcpy(&word, at, 4);
    uintptr_t target = import_address(id);
    // Data references get the absolute address, routine references the distance from the byte
    // after the word. For a word at 0x1000 holding 0 and a routine at 0x5000, the result is 0x5000
    // - 0x1004 = 0x3FFC. An addend already stored in the word is kept in both cases.
    if (vx::import_is_data(id))
        word += static_cast<uint32_t>(target);
    else
        word += static_cast<uint32_t>(target - (reinterpret_cast<uintptr_t>(at) + 4));
    std::memcpy(at, &word, 4);
}
