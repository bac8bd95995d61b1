// Single stepping: temporary breakpoints on every statement that can follow
// the current one, chosen by the statement kinds of the debug line tables,
// and the positions shown to the user.
#include <cstring>
#include <string>

#include "kernel/debug/breakpoints.h"
#include "kernel/front_end.h"
#include "kernel/kernel.h"
#include "kernel/loader/debug_lines.h"
#include "kernel/loader/ident_table.h"
#include "kernel/scheduler/processes.h"
#include "kernel/scheduler/sim_cycle.h"

namespace {

// Statement kinds of the debug line entries.
enum StatementKind : uint8_t {
    PLAIN = 0,
    PROCESS_START = 1,
    RETURN = 2,
    INTERNAL = 4,
    NEVER_STOP = 5,
    CALL = 6,
    BEFORE_LOOP_END = 7,
    GROUP_OPEN = 11,
    ALTERNATIVE = 12,
    GROUP_CLOSE = 13,
    LOOP_START = 14,
    LOOP_END = 15,
};

// The entries of one table as the step rules walk them.
struct Steps {
    const line_table* t;
    const uint32_t* frame;  // the stopped process's saved stack, or null

    uint32_t count() const { return t->count; }
    uint8_t kind(uint32_t i) const { return t->kinds[i]; }
    uintptr_t at(uint32_t i) const { return t->addresses[i]; }
    bool same_as_next(uint32_t i) const { return i + 1 < count() && at(i + 1) == at(i); }

    // The first later entry with another address; count() when none.
    uint32_t next_other(uint32_t i) const {
        uint32_t j = i + 1;
        while (j < count() && at(j) == at(i)) ++j;
        return j;
    }
    // Where the statement of entry i starts.
    uintptr_t statement_start(uint32_t i) const {
        for (uint32_t k = i; k-- > 0;)
            if (at(k) != at(i)) return at(k);
        return at(0);
    }
    void stop_at(uintptr_t address, uint32_t i) const {
        add_breakpoint(&kernel().breakpoints.temporary, address, ident_name(t->file_id),
                       t->lines[i]);
    }
    // The first entry of `kind` from i on; count() when none.
    uint32_t find_kind(uint32_t i, uint8_t k) const {
        while (i < count() && kind(i) != k) ++i;
        return i;
    }
    // The group's closing entry at depth 0 after entry i; count() when none.
    uint32_t group_close(uint32_t i) const {
        int depth = 0;
        for (uint32_t j = i + 1; j < count(); ++j) {
            if (kind(j) == GROUP_OPEN) ++depth;
            if (kind(j) == GROUP_CLOSE && depth-- == 0) return j;
        }
        return count();
    }

    int set_next(uint32_t i) const;
    bool group_has_branch(uint32_t i) const;
    int set_branch(uint32_t i) const;
    void set_group_exit(uint32_t i) const;
    void set_follow(uint32_t i, bool returned = false) const;
};

// The entry of a code address with its table.
bool entry_of(uintptr_t address, const uint32_t* frame, Steps* s, uint32_t* i) {
    if (!find_line_entry(address, &s->t, i)) return false;
    s->frame = frame;
    return true;
}

int Steps::set_next(uint32_t i) const {
    const uint32_t j = next_other(i);
    if (j >= count()) return 0;
    if (group_has_branch(i))
        set_branch(j);
    else
        set_follow(j);
    return 1;
}

bool Steps::group_has_branch(uint32_t i) const {
    uint32_t j = i;
    for (; j < count() && at(j) == at(i); ++j)
        if (kind(j) == GROUP_OPEN || kind(j) == GROUP_CLOSE) return false;
    if (j < count() && (kind(j) == GROUP_CLOSE || kind(j) == LOOP_END)) ++j;
    for (uint32_t k = j; k < count() && at(k) == at(j); ++k)
        if (kind(k) == ALTERNATIVE) return true;
    return false;
}

int Steps::set_branch(uint32_t i) const {
    const uint32_t close = group_close(i);
    if (close >= count()) return 0;
    set_follow(close);
    return 1;
}

void Steps::set_group_exit(uint32_t i) const {
    int depth = 0;
    for (uint32_t k = i; k-- > 0;) {
        if (kind(k) == LOOP_END) {
            ++depth;
        } else if (kind(k) == LOOP_START || kind(k) == PROCESS_START) {
            if (depth-- > 0) continue;
            stop_at(at(k), k);
            if (kind(k) == LOOP_START) {
                const uint32_t m = find_kind(i, NEVER_STOP);
                if (m < count()) set_next(m);
            }
            return;
        }
    }
}

void Steps::set_follow(uint32_t i, bool returned) const {
    const uint8_t k = kind(i);
    if (k == LOOP_END && !same_as_next(i)) {
        set_group_exit(i);
    } else if (k == RETURN && !returned) {
        if (!frame) fatal_error("S0001 : Internal error: set_follow_BPs");
        // Buffer word 0: the offset of the innermost frame's saved frame
        // pointer, which the return address follows.
        const uint32_t slot = frame[0] / 4 + 1;
        Steps caller;
        uint32_t j;
        if (entry_of(code_address(frame[slot]), frame, &caller, &j)) caller.set_follow(j, true);
    } else if (k == GROUP_CLOSE) {
        const uint32_t m = next_other(i);
        if (m < count() && kind(m) == LOOP_END && !same_as_next(m))
            set_group_exit(m);
        else
            stop_at(at(i), i);
    } else {
        stop_at(statement_start(i), i);
    }
}

// The target of the call instruction that ends at `end`, or 0.
uintptr_t callee_of(uintptr_t end) {
    const auto* call = reinterpret_cast<const uint8_t*>(end - 5);
    if (call[0] != 0xe8) return 0;
    int32_t offset;
    std::memcpy(&offset, call + 1, 4);
    return end + static_cast<uint32_t>(offset);
}

// Temporary breakpoints after the statement at `address`; 0 when none
// could be placed.
int set_step_BPs(int into, uintptr_t address, const uint32_t* frame) {
    Steps s;
    uint32_t i;
    if (!entry_of(address, frame, &s, &i)) return 0;
    while ((s.kind(i) == PLAIN || s.kind(i) == GROUP_CLOSE) && s.same_as_next(i)) ++i;
    switch (s.kind(i)) {
    case PLAIN:
    case PROCESS_START:
    case ALTERNATIVE:
    case GROUP_CLOSE: return s.set_next(i);
    case CALL: {
        const uintptr_t callee = callee_of(s.at(i));
        Steps c;
        uint32_t j;
        if (into && callee) {
            if (!entry_of(callee, frame, &c, &j)) return s.set_next(i);
            if (c.kind(j) == NEVER_STOP && j + 1 < c.count()) ++j;
            c.set_follow(j);
            return 1;
        }
        uint32_t j2 = i + 1;
        while (j2 < s.count() && s.kind(j2) == CALL) ++j2;
        if (j2 >= s.count()) return 0;
        s.set_follow(j2);
        return 1;
    }
    case BEFORE_LOOP_END: {
        int result = 1;
        if (s.same_as_next(i) && s.kind(i + 1) == LOOP_END)
            s.set_group_exit(i);
        else
            result = s.set_next(i);
        return into ? 0 : result;
    }
    case GROUP_OPEN: {
        int depth = 0;
        for (uint32_t j = i + 1; j < s.count(); ++j) {
            const uint8_t k = s.kind(j);
            if (k == ALTERNATIVE && depth == 0) s.stop_at(s.at(j), j);
            if (k == GROUP_OPEN) ++depth;
            if (k == GROUP_CLOSE && depth-- == 0) {
                s.set_follow(j);
                return 1;
            }
        }
        return 0;
    }
    case LOOP_START: {
        if (into) s.stop_at(s.at(i), i);
        int depth = 0;
        for (uint32_t j = i + 1; j < s.count(); ++j) {
            const uint8_t k = s.kind(j);
            if (k == PROCESS_START || k == LOOP_START) ++depth;
            if (k == LOOP_END && depth-- == 0) {
                const uint32_t m = s.find_kind(j, NEVER_STOP);
                if (m < s.count()) s.set_next(m);
                break;
            }
        }
        return 1;
    }
    case LOOP_END: s.set_group_exit(i); return 1;
    default: return 0;
    }
}

// The code that runs next: the stop address, else the continuation at the
// head of the current list; 0 when nothing is runnable.
uintptr_t next_code() {
    const BreakpointState& b = kernel().breakpoints;
    if (b.stopped) return b.stop_address;
    run_to_next_process();
    const run_entry* e = kernel().processes.current;
    return e ? e->continuation : 0;
}

// "file:line" of an address (the line negated for internal statements).
bool position_text(uintptr_t address, std::string* out) {
    int line = 0, kind = 0;
    const char* file = nullptr;
    if (!address || !address_to_line(address, &line, &file, &kind)) return false;
    *out = std::string(file) + ":" + std::to_string(kind == INTERNAL ? -line : line);
    return true;
}

}  // namespace

void step_statement(int into) {
    BreakpointState& b = kernel().breakpoints;
    CycleState& c = kernel().cycle;
    const uint32_t* frame = b.stopped ? b.stopped_process->saved_buffer : nullptr;
    if (uintptr_t address = next_code()) {
        if (!set_step_BPs(into, address, frame)) {
            c.step_request = true;
            run_for(~sim_time(0));
            c.step_request = false;
        } else {
            run_for(~sim_time(0));
        }
    }
    remove_temporary_breakpoints();
}

void current_position(std::string* out) {
    if (!position_text(next_code(), out)) *out = "error:-1";
}

void waiting_position(std::string* out) {
    const BreakpointState& b = kernel().breakpoints;
    const ProcessState& p = kernel().processes;
    uintptr_t address = 0;
    if (b.stopped)
        address = b.stop_address;
    else if (const run_entry* e = p.current ? p.current : p.schedule ? p.schedule : p.wake)
        address = e->continuation;
    else if (p.wait_queue)
        address = p.wait_queue->continuation;
    if (!position_text(address, out)) *out = "error:-1";
}

int running_position(std::string* out) {
    if (kernel().state != STATE_RUNNING) return 0;
    if (!position_text(kernel().processes.sw.continuation, out)) *out = "error:-1";
    return 1;
}

void print_debug_line(uintptr_t address) {
    int line = 0, kind = 0;
    const char* file = nullptr;
    if (!address_to_line(address, &line, &file, &kind)) {
        textio_write_line("no debug line found");
        return;
    }
    std::string text = std::string(kind == INTERNAL ? "internal " : "") + "(" + file + ") line " +
                       std::to_string(line);
    textio_write_line(text.c_str());
}
