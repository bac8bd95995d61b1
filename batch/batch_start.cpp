// Program entry and command line of the batch simulators.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "batch.h"
#include "kernel/debug/profiler.h"
#include "kernel/files/vhdl_files.h"
#include "kernel/front_end.h"
#include "kernel/kernel.h"
#include "kernel/kernel_init.h"
#include "kernel/loader/loader.h"
#include "kernel/runtime.h"

namespace {

const char kUsage[] = "usage: orvrun [options] <bin file>\n";
const char kBanner[] = "Orvalis Batch Version 6.0\n";

// An optional sign and the leading decimal digits; no digits give 0.
int option_number(const char* text) {
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long v = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (v <= INT_MAX) v = v * 10 + (*text - '0');
    if (negative) v = -v;
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

}  // namespace

bool batch_options(int argc, char** argv) {
    SimSettings& s = kernel().settings;
    if (argc < 1) {
        fputs(kUsage, stdout);
        return false;
    }
    s.option_file.clear();
    int i = 0;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const char* value = argv[i] + 2;
        switch (argv[i][1]) {
        case 'V': s.verbose_time = true; break;
        case 'd': s.debug_number = option_number(value); break;
        case 'f': s.option_file = value; break;
        case 'i': s.timing_checks_off = true; break;
        case 'p': s.option_p = true; break;
        case 'q': s.quiet = true; break;
        case 't': s.option_t = true; break;
        case 'v': s.severity_threshold = option_number(value); break;
        default: fputs("Invalid option.\n", stdout); return false;
        }
    }
    if (i == argc) {
        fputs(kUsage, stdout);
        return false;
    }
    s.executable = argv[i++];
    s.setup_file = i < argc ? argv[i] : "";
    if (!s.quiet) fputs(kBanner, stdout);
    return true;
}

void batch_startup() {
    init_miniheap();
    init_vhdl_files();
    // Files written by the design are flushed and closed on every road out
    // of the program, fatal errors and a halt at start-up included.
    std::atexit(close_vhdl_files);
}

void batch_load() {
    const SimSettings& s = kernel().settings;
    load_bin(s.executable.c_str());
    if (s.option_p) {
        profile_start();
        std::atexit(profile_report);
    }
    init_kernel(s.setup_file.empty() ? nullptr : s.setup_file.c_str(), 0);
    if (kernel().state == STATE_HALTED) fatal_error("Halted");
}
