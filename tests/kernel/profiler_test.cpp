// The profiler: profil starts and stops sampling, and the report sums the
// samples of each source line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include "kernel/debug/profiler.h"
#include "kernel/loader/debug_lines.h"
#include "kernel_scope.h"

namespace {

bool sampling() {
    struct sigaction now;
    sigaction(SIGPROF, nullptr, &now);
    return now.sa_handler != SIG_DFL;
}

TEST(Profiler, ProfilStartsAndANullBufferStops) {
    uint32_t counters[4] = {};
    unsigned short* volatile none = nullptr;  // the C library declares it never null
    ASSERT_FALSE(sampling());
    profil(reinterpret_cast<unsigned short*>(counters), sizeof counters, 0, 4);
    EXPECT_TRUE(sampling());
    profil(none, 0, 0, 0);
    EXPECT_FALSE(sampling());
    EXPECT_EQ(kernel().profiler.scale, 0u);
}

TEST(Profiler, TheReportSumsTheSamplesOfEachLine) {
    RunningDesign design("debug_steps.vx");
    profile_start();
    ProfilerState& p = kernel().profiler;
    unsigned short* volatile none = nullptr;  // the C library declares it never null
    profil(none, 0, 0, 0);                    // the counts below are the test's
    const char* file;
    int line;
    const uintptr_t line5 = static_cast<uintptr_t>(position_to_address("top.vhd:5", &file, &line));
    p.histogram[line5 - p.offset] = 3;
    p.histogram[line5 + 1 - p.offset] = 4;  // the same line
    p.histogram[p.size / 4 - 1] = 2;        // after every statement
    p.total = 10;
    p.outside = 1;
    profile_report();
    EXPECT_EQ(design.output(),
              "Total samples: 10\nNo. in VHDL code: 9 (90%)\ntop.vhd:5 7 (77%)\nunknown 2 (22%)\n");
    EXPECT_EQ(p.histogram, nullptr);
}

}  // namespace
