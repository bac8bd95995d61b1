// The sampling profiler: its own profil over SIGPROF and ITIMER_PROF, and
// the report by source line.
#include "kernel/debug/profiler.h"

#include <ucontext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kernel/front_end.h"
#include "kernel/kernel.h"
#include "kernel/loader/debug_lines.h"
#include "kernel/runtime.h"

namespace {

// A profiling timer interrupts the process, and the signal handler adds one to the counter of the
// interrupted code address. profile_start allocates the counters and starts the timer through
// sample_into; profile_report stops it, sums the counters by source line and prints them. Both
// sides share the kernel's ProfilerState, where a nonzero scale means that sampling is on.
ProfilerState& prof() { return kernel().profiler; }

void count_sample(int, siginfo_t*, void* context) {
    ProfilerState& p = prof();
    const auto* uc = static_cast<const ucontext_t*>(context);
    const uintptr_t pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_EIP]);
    // Each code byte has a four-byte counter: with offset 0x1000, a pc of 0x1003 gives byte 12,
    // slot 3. A pc below the offset wraps in the subtraction, hence the separate test.
    const uintptr_t at = (pc - p.offset) * 4;
    if (pc >= p.offset && at < p.size)
        ++p.histogram[at / 4];
    else
        ++p.outside;
    ++p.total;
}

void stop_sampling() {
    ProfilerState& p = prof();
    // Without this a second stop would install the saved timer and action again.
    if (!p.scale) return;
    // The timer goes back first: the default action of SIGPROF ends the process, so our timer must
    // not run on after the old action returns.
    setitimer(ITIMER_PROF, &p.previous_timer, nullptr);
    sigaction(SIGPROF, &p.previous_action, nullptr);
    p.scale = 0;
}

// The 64-bit product keeps large sample counts from overflowing. The result rounds down, so 2 of 3
// gives 66.
int percent(uint64_t part, uint64_t whole) { return whole ? int(part * 100 / whole) : 0; }

void print_line(const std::string& text) { textio_write_line(text.c_str()); }

// profil's work; out of the reach of the C library's declaration, which
// says that the buffer is never null.
__attribute__((noipa)) int sample_into(uint32_t* buffer, size_t size, size_t offset,
                                       unsigned int scale) {
    ProfilerState& p = prof();
    if (!buffer || !size || scale <= 1) {
        stop_sampling();
        return 0;
    }
    const bool running = p.scale != 0;
    p.histogram = buffer;
    p.size = static_cast<uint32_t>(size);
    p.offset = offset;
    p.scale = scale;
    // The handler and timer are already installed; installing them again would overwrite the saved
    // previous ones with our own.
    if (running) return 0;
    struct sigaction action = {};
    action.sa_sigaction = count_sample;
    // SA_SIGINFO provides the context from which the handler reads the pc; SA_RESTART lets many
    // interrupted system calls go on instead of failing with EINTR.
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPROF, &action, &p.previous_action);
    struct itimerval timer = {};
    // One microsecond asks for the shortest interval; the system rounds it up to what its timer
    // can do.
    timer.it_interval.tv_usec = 1;
    timer.it_value.tv_usec = 1;
    setitimer(ITIMER_PROF, &timer, &p.previous_timer);
    return 0;
}

}  // namespace

// The C library's profil with 32-bit counters: with a buffer, a size and a
// scale above 1 it samples, anything else stops it.
extern "C" int profil(unsigned short* buffer, size_t size, size_t offset,
                      unsigned int scale) noexcept {
    return sample_into(reinterpret_cast<uint32_t*>(buffer), size, offset, scale);
}

void profile_start() {
    const LoaderState& ld = kernel().loader;
    ProfilerState& p = prof();
    p.total = p.outside = 0;
    // The data part comes first in the image, so the code starts at image_base + data_size and
    // only its bytes are counted.
    const uint32_t code_size = ld.image_size - ld.data_size;
    auto* histogram = static_cast<uint32_t*>(sim_alloc(ld.image_size * 4));
    std::memset(histogram, 0, ld.image_size * 4);
    sample_into(histogram, code_size * 4, reinterpret_cast<uintptr_t>(ld.image_base + ld.data_size),
                4);
}

void profile_report() {
    ProfilerState& p = prof();
    // Sampling must stop before the counters are read and freed, as the handler writes to them.
    sample_into(nullptr, 0, 0, 0);
    if (!p.histogram) return;
    std::map<std::string, uint32_t> by_line;
    for (uint32_t slot = 0; slot < p.size / 4; ++slot) {
        if (!p.histogram[slot]) continue;
        int line = 0, kind = 0;
        const char* file = nullptr;
        const std::string key = address_to_line(p.offset + slot, &line, &file, &kind)
                                    ? std::string(file) + ":" + std::to_string(line)
                                    : "unknown";
        by_line[key] += p.histogram[slot];
    }
    free(p.histogram);
    p.histogram = nullptr;
    // With no sample inside the code nothing is printed, not even the total.
    if (by_line.empty()) return;
    const uint32_t inside = p.total - p.outside;
    print_line("Total samples: " + std::to_string(p.total));
    print_line("No. in VHDL code: " + std::to_string(inside) + " (" +
               std::to_string(percent(inside, p.total)) + "%)");
    // Highest counts first; equal counts in key order.
    std::vector<std::pair<std::string, uint32_t>> lines(by_line.begin(), by_line.end());
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // Line shares are of the samples inside the code, not of all: with 200 samples, 50 of them
    // outside, a line with 30 shows 20%.
    for (const auto& [key, count] : lines)
        print_line(key + " " + std::to_string(count) + " (" +
                   std::to_string(percent(count, inside)) + "%)");
}
