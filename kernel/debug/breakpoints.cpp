// Breakpoints: patching the code, the trap, and the trampoline through
// which a stopped process goes on.
#include "kernel/debug/breakpoints.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/debug/instruction_length.h"
#include "kernel/front_end.h"
#include "kernel/kernel.h"
#include "kernel/loader/debug_lines.h"
#include "kernel/loader/ident_table.h"
#include "kernel/runtime.h"
#include "kernel/scheduler/processes.h"
#include "kernel/services.h"

namespace {

// A call written over the code sends a process to orv_trap_breakpoint, which finds the breakpoint,
// marks the process as stopped and makes an unfilled trampoline its continuation. On resume,
// prepare_breakpoint_resume fills that trampoline with the displaced instructions and a jump past
// them, and the process goes on through it. The lists and the stop live in the kernel's
// BreakpointState. When code is unloaded, forget_breakpoint_code keeps the user breakpoints by
// name, and rearm_breakpoints finds their addresses again in the new code.
constexpr uint32_t kPatchSize = 5;
// The call, moved instructions of at most 4 + 15 bytes, each short branch
// widened to at most 9 bytes, and the jump back.
constexpr uint32_t kTrampolineSize = 64;

BreakpointState& bs() { return kernel().breakpoints; }

uint8_t* code_at(uintptr_t address) { return reinterpret_cast<uint8_t*>(address); }

uint32_t address_word(const void* p) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// E8 or E9 and the offset that reaches `target` from the end of the
// instruction at `at`.
uint8_t* put_branch(uint8_t* at, uint8_t opcode, uintptr_t target) {
    at[0] = opcode;
    // The offset counts from the end of the five-byte instruction: a branch at 0x1000 to 0x1020
    // stores 0x1b. A target further back wraps to the negative offset the processor expects.
    const uint32_t offset = static_cast<uint32_t>(target - (reinterpret_cast<uintptr_t>(at) + 5));
    std::memcpy(at + 1, &offset, 4);
    return at + 5;
}

// The call is built in a local buffer, so the offset put_branch computes is wrong for the final
// place and is replaced by one counted from b->address + 5. The caller must have filled b->saved
// before this.
void patch(const breakpoint* b) {
    uint8_t bytes[kPatchSize];
    put_branch(bytes, 0xe8, 0);
    const uint32_t offset = address_word(reinterpret_cast<const void*>(&trap_BP)) -
                            static_cast<uint32_t>(b->address + kPatchSize);
    std::memcpy(bytes + 1, &offset, 4);
    std::memcpy(code_at(b->address), bytes, kPatchSize);
}

void restore(const breakpoint* b) {
    // Address 0 marks code that is unloaded, where there is nothing to write back to.
    if (b->address) std::memcpy(code_at(b->address), b->saved, kPatchSize);
}

breakpoint* find_at(breakpoint* list, uintptr_t address) {
    for (breakpoint* b = list; b; b = b->next)
        if (b->address == address) return b;
    return nullptr;
}

void free_breakpoint(breakpoint* b) {
    free(b->name);
    free(b);
}

void free_trampolines() {
    BreakpointState& s = bs();
    while (trampoline* t = s.trampolines) {
        s.trampolines = t->next;
        exec_free(t->code);
        free(t);
    }
}

// Copies one instruction from `from` to `to` so that a relative branch
// keeps its target (short branches are widened); returns the end at `to`.
uint8_t* move_instruction(const uint8_t* from, const decoded_instruction& d, uint8_t* to) {
    // Relative operands count from the end of the instruction at its old place, so the target has
    // to be worked out from `from` before anything is written at `to`.
    const uintptr_t end = reinterpret_cast<uintptr_t>(from) + d.length;
    if (!d.relative_size) {
        std::memcpy(to, from, d.length);
        return to + d.length;
    }
    int32_t offset;
    if (d.relative_size == 4) {
        std::memcpy(&offset, from + d.relative_at, 4);
    } else {
        // The sign must be kept: a byte of 0xfd at an instruction ending at 0x1002 means -3, which
        // gives the target 0x0fff.
        offset = static_cast<int8_t>(from[d.relative_at]);
    }
    const uintptr_t target = end + static_cast<uint32_t>(offset);
    std::memcpy(to, from, d.opcode_at);  // prefixes
    to += d.opcode_at;
    const uint8_t opcode = from[d.opcode_at];
    if (d.relative_size == 4) {
        // One byte for E8 or E9, two for the 0F 8x conditional jumps.
        const uint32_t opcode_bytes = d.relative_at - d.opcode_at;
        std::memcpy(to, from + d.opcode_at, opcode_bytes);
        to += opcode_bytes;
        // Only the operand changes here, so the length stays the same; the offset counts from the
        // end of its four bytes.
        const uint32_t widened =
            static_cast<uint32_t>(target - (reinterpret_cast<uintptr_t>(to) + 4));
        std::memcpy(to, &widened, 4);
        return to + 4;
    }
    if (opcode == 0xeb) return put_branch(to, 0xe9, target);
    if (opcode >= 0x70 && opcode <= 0x7f) {  // Jcc rel8 becomes 0F 8x rel32
        *to++ = 0x0f;
        // For example 74 (JE rel8) becomes 0F 84. The 0F is already written, so put_branch sees a
        // five-byte rest and its offset still counts from the true end.
        return put_branch(to, static_cast<uint8_t>(opcode + 0x10), target);
    }
    // LOOPcc and JECXZ: taken, they jump to a long jump to the target.
    *to++ = opcode;
    *to++ = 2;
    *to++ = 0xeb;
    *to++ = 5;
    // Not taken, the loop instruction falls into EB 05, which skips this five-byte jump; taken,
    // its offset of 2 skips the EB 05 and lands here.
    return put_branch(to, 0xe9, target);
}

[[noreturn]] void broken_trap() { fatal_error("S0001 : Internal error: trap_BP"); }

uint32_t load_word(uint32_t address) {
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), 4);
    return w;
}

}  // namespace

breakpoint* add_breakpoint(breakpoint** list, uintptr_t address, const char* file, int line) {
    BreakpointState& s = bs();
    // A user breakpoint also serves a temporary request. It is not on the temporary list then, so
    // remove_temporary_breakpoints leaves it set.
    if (breakpoint* b = find_at(s.user, address)) return b;
    // A second temporary breakpoint at one address would save the patch.
    if (breakpoint* b = find_at(*list, address)) return b;
    auto* b = static_cast<breakpoint*>(sim_alloc(sizeof(breakpoint)));
    std::string name = std::string(file) + ":" + std::to_string(line);
    b->name = sim_strdup(name.c_str());
    b->address = address;
    // The original bytes must be saved before patch() overwrites them, as restore() has no other
    // source for them.
    std::memcpy(b->saved, code_at(address), kPatchSize);
    b->next = *list;
    *list = b;
    patch(b);
    return b;
}

bool set_breakpoint(const char* position, std::string* out) {
    const char* file = nullptr;
    int line = 0;
    const intptr_t address = position_to_address(position, &file, &line);
    if (address == -1) {
        *out = "error:-1";
        return false;
    }
    *out = add_breakpoint(&bs().user, static_cast<uintptr_t>(address), file, line)->name;
    return true;
}

int clear_breakpoint(const char* name) {
    // Walking the links rather than the nodes lets the first and later entries be unlinked in the
    // same way.
    for (breakpoint** at = &bs().user; *at; at = &(*at)->next) {
        breakpoint* b = *at;
        if (std::strcmp(b->name, name) != 0) continue;
        restore(b);
        *at = b->next;
        // The record is about to be freed, so last_hit must not keep pointing to it.
        if (bs().last_hit == b) bs().last_hit = nullptr;
        free_breakpoint(b);
        return 1;
    }
    return 0;
}

bool find_breakpoint(const char* name) {
    for (const breakpoint* b = bs().user; b; b = b->next)
        if (std::strcmp(b->name, name) == 0) return true;
    return false;
}

// A breakpoint whose name gives no address in the new code is dropped.
void rearm_breakpoints() {
    for (breakpoint** at = &bs().user; *at;) {
        breakpoint* b = *at;
        const char* file = nullptr;
        int line = 0;
        const intptr_t address = position_to_address(b->name, &file, &line);
        if (address == -1) {
            *at = b->next;
            free_breakpoint(b);
            continue;
        }
        // The saved bytes belong to the old code, so they are read afresh from the new address
        // before the patch goes in.
        b->address = static_cast<uintptr_t>(address);
        std::memcpy(b->saved, code_at(b->address), kPatchSize);
        patch(b);
        at = &b->next;
    }
}

void remove_temporary_breakpoints() {
    BreakpointState& s = bs();
    while (breakpoint* b = s.temporary) {
        s.temporary = b->next;
        restore(b);
        if (s.last_hit == b) s.last_hit = nullptr;
        free_breakpoint(b);
    }
}

void forget_breakpoint_code() {
    BreakpointState& s = bs();
    // Zero addresses come first: remove_temporary_breakpoints below calls restore(), which would
    // otherwise write into code that is going away. User records stay, since their names are
    // needed to set them again.
    for (breakpoint* b = s.user; b; b = b->next) b->address = 0;
    for (breakpoint* b = s.temporary; b; b = b->next) b->address = 0;
    remove_temporary_breakpoints();
    s.stopped = false;
    s.stopped_process = nullptr;
    s.last_hit = nullptr;
    free_trampolines();
}

// trap_BP after saving the registers: `frame` is its own frame, whose
// return address follows the patch.
extern "C" void orv_trap_breakpoint(uint32_t frame) {
    BreakpointState& s = bs();
    sim_process* p = current_process();
    if (!p) broken_trap();
    kernel().processes.sw.service_frame = frame;
    // The word above the saved frame pointer is the return address. A patch at 0x1000 returns to
    // 0x1005, and taking off the patch size gives the breakpoint's address.
    s.stop_address = load_word(frame + 4) - kPatchSize;
    save_process_stack(0);
    breakpoint* b = find_at(s.temporary, s.stop_address);
    if (!b) b = find_at(s.user, s.stop_address);
    if (!b) broken_trap();
    // The original bytes are back in the code during the stop; prepare_breakpoint_resume patches
    // them again.
    restore(b);
    s.last_hit = b;
    s.stopped_process = p;
    s.stopped = true;
    kernel().cycle.stop_request = true;

    auto* t = static_cast<trampoline*>(sim_alloc(sizeof(trampoline)));
    t->code = static_cast<uint8_t*>(exec_alloc(kTrampolineSize));
    t->origin = s.stop_address;
    t->moved = 0;
    t->next = s.trampolines;
    s.trampolines = t;
    // The code is still unwritten here. It is filled at resume time, because the breakpoint may be
    // cleared while the process is stopped.
    p->continuation = address_word(t->code);
}

void prepare_breakpoint_resume() {
    BreakpointState& s = bs();
    trampoline* t = s.trampolines;
    // The newest trampoline must be the one the trap made for this stop.
    if (!t || t->origin != s.stop_address) broken_trap();
    uint8_t* at = put_branch(t->code, 0xe8, reinterpret_cast<uintptr_t>(&restore_registers));
    breakpoint* b = find_at(s.user, s.stop_address);
    if (!b) b = find_at(s.temporary, s.stop_address);
    uint32_t copied = 0;
    t->moved = 0;
    // If the breakpoint was cleared during the stop, nothing is displaced: the trampoline restores
    // the registers and jumps to the stop address itself.
    if (b) {
        restore(b);
        // Whole instructions are moved until the patch is covered. Lengths of 1, 2 and 3 give
        // copied = 1, 3, 6, so the jump back goes to origin + 6. At most five instructions fit,
        // within the arrays of eight.
        while (copied < kPatchSize) {
            const uint8_t* from = code_at(s.stop_address + copied);
            decoded_instruction d;
            // instruction_length ends the run with a fatal error on an opcode it can't decode, so
            // the decode that follows has a valid result.
            d.length = instruction_length(reinterpret_cast<uintptr_t>(from));
            decode_instruction(from, &d);
            at = move_instruction(from, d, at);
            copied += d.length;
            t->ends_here[t->moved] = static_cast<uint8_t>(at - t->code);
            t->ends_there[t->moved] = static_cast<uint8_t>(copied);
            ++t->moved;
        }
        // The patch returns only after the original bytes have been read, so that later passes
        // stop here too.
        patch(b);
    }
    put_branch(at, 0xe9, s.stop_address + copied);
}

bool resume_breakpoint_process() {
    BreakpointState& s = bs();
    if (!s.stopped) return false;
    prepare_breakpoint_resume();
    // The stop is cleared before the process runs, because it may reach another breakpoint and
    // orv_trap_breakpoint then sets these fields anew.
    s.stopped = false;
    sim_process* p = s.stopped_process;
    s.stopped_process = nullptr;
    current_process() = p;
    resume_process(p->continuation);
    return true;
}

// The code address a return address in a trampoline stands for.
uintptr_t code_address(uintptr_t address) {
    for (const trampoline* t = bs().trampolines; t; t = t->next) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(t->code);
        if (address < base || address >= base + kTrampolineSize) continue;
        // Only the ends of moved instructions are matched, since a moved call returns to one. With
        // origin 0x1000 and a five-byte call moved first, base + 10 stands for 0x1005.
        for (uint32_t i = 0; i < t->moved; ++i)
            if (address == base + t->ends_here[i]) return t->origin + t->ends_there[i];
    }
    return address;
}
