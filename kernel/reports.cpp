// Reports and assertions of the design, the run-time halts and the VITAL
// messages.
#include "kernel/reports.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kernel/cancel_guard.h"
#include "kernel/front_end.h"
#include "kernel/kernel.h"
#include "kernel/values/kernel_strings.h"
#include "kernel/services.h"
#include "kernel/scheduler/sim_cycle.h"

namespace {

// Longest message line.
constexpr size_t kMaxLine = 1023;

// Indexed by severity, so both users check for the range 0 to 3 before they read it.
const char* const kSeverity[4] = {"note", "warning", "error", "failure"};

}  // namespace

ORV_SERVICE_ENTRY void assert_violation(const uint32_t* message, const uint32_t* file,
                                        int32_t severity, int32_t line) {
    // A failure passes whatever the threshold is, so raising the threshold cannot suppress a halt.
    if (severity < kernel().settings.severity_threshold && severity < 3) return;
    without_cancellation([&] {
        if (severity < 0 || severity > 3) fatal_error("S0001 : Internal error: assert_violation");
        char* text = line_to_cstring(message);
        char* where = line_to_cstring(file);
        // The sign of line selects the wording: 12 gives "12) Assertion ", -12 gives "12) Report
        // ". The negation is done in 64 bits because the negative of the smallest int32_t does not
        // fit in 32.
        bool report = line < 0;
        long long number = report ? -static_cast<long long>(line) : line;
        std::string out = std::string("(") + where + std::to_string(number) + ") " +
                          (report ? "Report " : "Assertion ") + kSeverity[severity] + ": " + text;
        if (out.size() > kMaxLine) out.resize(kMaxLine);
        // out already holds copies of both texts, so they are released before the branch that may
        // halt.
        free(text);
        free(where);
        if (severity == 3)
            halt_with_message(out);
        else
            textio_write_line(out.c_str());
    });
}

ORV_SERVICE_ENTRY void run_time_halt(const uint32_t* file, int32_t kind, int32_t line) {
    without_cancellation([&] {
        static const char* const kChecks[5] = {"Case statement failed", "Selected assignment failed",
                                               "Slice range out of bounds", "Array index out of bounds",
                                               "Array length mismatch"};
        // A kind outside 0 to 4 is not an error here; it gets the general text, so the design
        // still halts with its file and line.
        char* where = line_to_cstring(file);
        std::string out = std::string("S0012 : Simulation halted ") + where + std::to_string(line) +
                          " " + (kind >= 0 && kind <= 4 ? kChecks[kind] : "Run-time check failed");
        free(where);
        if (out.size() > kMaxLine) out.resize(kMaxLine);
        halt_with_message(out);
    });
}

void halt_with_message(const std::string& text) {
    // The halt is requested before the message goes out and the state changes only after it, so
    // error_message runs with the request set and the former state still in place.
    kernel().cycle.halt_request = true;
    error_message(text.c_str());
    kernel().state = STATE_HALTED;
}

void vital_report(int severity, const char* text) {
    if (severity < 0 || severity > 3) fatal_error("S0001 : Internal error: vital_report");
    std::string line = std::string("Report ") + kSeverity[severity] + ": " + text;
    if (severity < 3) {
        textio_write_line(line.c_str());
        return;
    }
    // A failure takes the same three steps as halt_with_message, in the same order; the lower
    // severities have only been printed and let the simulation go on.
    kernel().cycle.halt_request = true;
    error_message(line.c_str());
    kernel().state = STATE_HALTED;
}
