// The run-control protocol against a fake kernel and a fake front end: one
// table of command sequences, each with how it must end and what the front
// end must have seen.  The watchdog ticks every 100 ms.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gui/model/run/run_control.h"
#include "kernel/cancel_guard.h"

namespace {

using namespace std::chrono_literals;
// The watchdog's interval and the sleeps of the fakes are all counted in this unit, so their
// proportions hold if it is changed.
constexpr auto kTick = 100ms;

// What the fake kernel does with a command.
enum class Act {
    answer,          // returns at once
    spin,            // loops in design code, resuming nothing
    still_then_answer,  // 1.5 ticks without resuming anything, then returns
    fault,           // a null access in design code
    read_line,       // READLINE from the console
    long_message,    // a message the user answers after 5 ticks, then 1.5 still ticks
    oscillate,       // keeps resuming processes until stopped or 5 ticks passed
    hang_third,      // start-up: the third process never reaches its wait
    callback,        // an event callback's script
};

// perform() works on the command's thread while RunControl watches from outside, so the values
// behind the count and stop methods are atomic. The plain members are read by the test only after
// the command has ended.
struct FakeKernel : KernelOperations {
    RunControl* control = nullptr;
    Act act = Act::answer;
    // The value is -1 outside initialisation; during it, it counts up from 0.
    std::atomic<int32_t> startup{-1};
    std::atomic<uint32_t> resumed{0};
    std::atomic<bool> stop{false};
    std::atomic<int> progress{0};
    bool halted = false;
    std::string setup_name = "<none>";
    std::string line_read;
    int callback_result = 0;
    std::vector<pthread_t> threads;  // the thread of each command

    void initialise(const char* setup_file, int) override {
        threads.push_back(pthread_self());
        setup_name = setup_file ? setup_file : "<none>";
        startup = 0;
        perform();
        startup = -1;
    }
    void run(uint64_t) override {
        threads.push_back(pthread_self());
        // Both are reset for each run, because a stop left over from an earlier run would end the
        // oscillate loop at once.
        resumed = 0;
        stop = false;
        perform();
    }
    int32_t startup_count() const override { return startup; }
    uint32_t resumed_count() const override { return resumed; }
    bool stop_requested() const override { return stop; }
    int run_progress() const override { return progress; }
    void request_stop() override { stop = true; }
    void mark_halted() override { halted = true; }

    // Nothing inside the loop ends it, so a command that gets here must be cut off from outside.
    // The volatile counter keeps the compiler from dropping the loop.
    static void design_loop() {
        cancellable([] {
            volatile int turns = 0;
            for (;;) turns = turns + 1;
        });
    }
    static void still(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

    void perform() {
        switch (act) {
        case Act::answer: break;
        case Act::spin: design_loop(); break;
        // One and a half ticks let one tick pass without progress but normally not two, so this
        // run must not be aborted.
        case Act::still_then_answer: still(kTick * 3 / 2); break;
        case Act::fault:
            // Through the volatile pointer the store really takes place and faults, instead of
            // being optimised away.
            cancellable([] { *static_cast<volatile int*>(nullptr) = 1; });
            break;
        case Act::read_line: line_read = control->textio_read_line(); break;
        case Act::long_message:
            // The call lasts while the front end shows the message, which is 5 ticks here. That
            // wait must not count as a hang, and neither must the 1.5 still ticks after it.
            control->error_message("S0012 : Simulation halted");
            still(kTick * 3 / 2);
            break;
        case Act::oscillate: {
            // The count rises about every millisecond, so each tick finds progress. The loop ends
            // on a stop request, or by itself after 500 ms.
            const auto end = std::chrono::steady_clock::now() + 5 * kTick;
            while (!stop && std::chrono::steady_clock::now() < end) {
                ++resumed;
                std::this_thread::sleep_for(1ms);
            }
            break;
        }
        case Act::hang_third:
            startup = 1;
            startup = 2;
            startup = 3;
            design_loop();
            break;
        case Act::callback:
            // The script returns 7 only on the thread that created this kernel, which is the
            // test's own thread, and -1 on another.
            callback_result = control->run_callback(
                [](void* data) { return *static_cast<pthread_t*>(data) == pthread_self() ? 7 : -1; },
                &gui_thread);
            break;
        }
    }
    pthread_t gui_thread = pthread_self();
};

// The calls are noted in order and the sleeps stand for the time a user takes. The list has no
// lock, so it relies on the calls not overlapping.
struct FakeFront : RunFrontEnd {
    RunControl* control = nullptr;
    std::vector<std::string> seen;
    bool press_cancel = false;

    std::string read_textio_line() override {
        seen.push_back("input");
        std::this_thread::sleep_for(5 * kTick);
        return "typed line";
    }
    void textio_output(const std::string& text) override { seen.push_back("output " + text); }
    void show_message(const std::string& text) override {
        seen.push_back("message " + text);
        std::this_thread::sleep_for(5 * kTick);
    }
    void open_progress(const std::string& title) override {
        seen.push_back("progress " + title);
        // The cancel comes from inside the call that opens the dialog, so RunControl has to accept
        // it before that call has returned.
        if (press_cancel) control->cancel_run();
    }
    // Updates are not noted, since their number depends on timing and the list is compared
    // exactly.
    void update_progress(std::optional<int>) override {}
    void close_progress() override { seen.push_back("progress closed"); }
    void keep_alive() override {}
    // The caller counts on this never returning, so the process is aborted once the failure is
    // recorded.
    [[noreturn]] void fatal(const std::string& text) override {
        ADD_FAILURE() << text;
        std::abort();
    }
};

// The setup file matters only when initialise is true; a run ignores it.
struct Step {
    bool initialise;
    Act act;
    CommandEnd end;
    std::string setup_file = "";
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> seen;  // by the front end, in order
    bool cancel = false;
};

// This is the longest name accepted. It has to be defined before kCases, which copies it while the
// file's globals are initialised in order.
const std::string k1023(RunControl::kMaxSetupName, 'a');

// Steps of one case share a RunControl, so later steps show what earlier ones left behind. After
// an abort or an exception the next command must find a working thread again, and after the
// refused name of 1024 characters a normal one is accepted. Quick answers end before the first
// tick and so add no progress entries.
const Case kCases[] = {
    {"normal answer", {{false, Act::answer, CommandEnd::done}}, {}},
    // A run's first tick opens the progress dialog, unless it is over a
    // quarter done.
    {"hung run aborted within two ticks",
     {{false, Act::spin, CommandEnd::aborted}},
     {"progress Simulating", "progress closed"}},
    {"first tick never aborts",
     {{false, Act::still_then_answer, CommandEnd::done}},
     {"progress Simulating", "progress closed"}},
    {"null access", {{false, Act::fault, CommandEnd::exception}}, {}},
    {"long user wait",
     {{false, Act::long_message, CommandEnd::done}},
     {"message S0012 : Simulation halted", "progress Simulating", "progress closed"}},
    {"console input", {{false, Act::read_line, CommandEnd::done}}, {"input"}},
    {"cancel", {{false, Act::oscillate, CommandEnd::done}}, {"progress Simulating", "progress closed"}, true},
    {"long run then a quick one: no stale code",
     {{false, Act::oscillate, CommandEnd::done}, {false, Act::answer, CommandEnd::done},
      {false, Act::answer, CommandEnd::done}},
     {"progress Simulating", "progress closed"}},
    {"fresh kernel thread after an abort",
     {{false, Act::spin, CommandEnd::aborted}, {false, Act::answer, CommandEnd::done},
      {false, Act::fault, CommandEnd::exception}, {true, Act::answer, CommandEnd::done}},
     {"progress Simulating", "progress closed"}},
    {"initialisation hangs in the third process",
     {{true, Act::hang_third, CommandEnd::aborted}},
     {"progress Intializing", "progress closed"}},
    {"event callback on the GUI thread", {{false, Act::callback, CommandEnd::done}}, {}},
    {"setup-file names of 1023 characters and longer",
     {{true, Act::answer, CommandEnd::done, k1023},
      {true, Act::answer, CommandEnd::refused, k1023 + "b"},
      {true, Act::answer, CommandEnd::done, "next.env"}},
     {"message Setup file name too long."}},
};

class RunControlProtocol : public ::testing::TestWithParam<Case> {};

TEST_P(RunControlProtocol, EndsAndServesAsExpected) {
    const Case& c = GetParam();
    FakeKernel kernel;
    FakeFront front;
    // The control is declared last and so destroyed first, while the kernel and front end it
    // refers to still exist. Its thread may still be alive at that point.
    RunControl control(kernel, front, kTick);
    // The fakes call back into the control, so they need its address before the first command.
    kernel.control = front.control = &control;
    front.press_cancel = c.cancel;
    for (const Step& step : c.steps) {
        kernel.act = step.act;
        const size_t commands = kernel.threads.size();
        const auto start = std::chrono::steady_clock::now();
        const CommandEnd end =
            step.initialise ? control.initialise(step.setup_file, 0) : control.run(1000);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(end, step.end) << c.name;
        // A refused command starts nothing, so the checks on thread and timing below do not apply
        // to it.
        if (step.end == CommandEnd::refused) {
            EXPECT_EQ(kernel.threads.size(), commands) << "a refused command reaches the kernel";
            continue;
        }
        EXPECT_EQ(control.busy(), false);
        // Both ends cost the kernel its thread and mark it halted. The flag is cleared so that the
        // next step is judged by itself.
        if (step.end == CommandEnd::aborted || step.end == CommandEnd::exception) {
            EXPECT_FALSE(control.thread_alive());
            EXPECT_TRUE(kernel.halted);
            kernel.halted = false;
        } else {
            EXPECT_TRUE(control.thread_alive());
        }
        if (step.act == Act::spin) {
            // The 2 s on top of three ticks leave room for a busy machine and still tell an abort
            // from an endless wait.
            EXPECT_LT(took, 3 * kTick + 2s) << "aborted within two ticks";
        }
        if (step.act == Act::answer) {
            // The answer itself must wake the caller; waiting for the next tick would take up to
            // 100 ms.
            EXPECT_LT(took, kTick) << "a quick answer waits for no tick";
        }
        if (step.initialise && step.end == CommandEnd::done) {
            EXPECT_EQ(kernel.setup_name, step.setup_file.empty() ? "<none>" : step.setup_file);
        }
    }
    EXPECT_EQ(front.seen, c.seen);
    if (c.steps[0].act == Act::read_line) {
        EXPECT_EQ(kernel.line_read, "typed line");
    }
    if (c.steps[0].act == Act::callback) {
        EXPECT_EQ(kernel.callback_result, 7);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RunControlProtocol, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores, so "null
                             // access" becomes "null_access". The cast is needed because isalnum
                             // is undefined for negative char values.
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

}  // namespace
