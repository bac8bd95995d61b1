// Run control of the graphical simulator: one kernel thread initialises the
// kernel and runs the simulation cycle, driven by the GUI thread through a
// command pipe, while the GUI thread serves the kernel thread's requests
// (TextIO lines, messages, event-callback scripts) from an event pipe and
// keeps a watchdog that aborts a design which stops making progress.
//
// The engine knows neither wx nor the kernel: it reaches them through the
// two interfaces below, so that the protocol is tested with fakes.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// What the run control asks of the kernel.
class KernelOperations {
public:
    virtual ~KernelOperations() = default;
    // On the kernel thread: init_kernel (setup file or null, skip flag)
    // and run_for.
    virtual void initialise(const char* setup_file, int skip) = 0;
    virtual void run(uint64_t duration) = 0;
    // Read by the watchdog on the GUI thread while a command is in flight.
    virtual int32_t startup_count() const = 0;  // -1 once every process started
    virtual uint32_t resumed_count() const = 0;
    virtual bool stop_requested() const = 0;
    virtual int run_progress() const = 0;
    // The progress dialog's Cancel.
    virtual void request_stop() = 0;
    // After the kernel thread was stopped: the design cannot go on.
    virtual void mark_halted() = 0;
};

// What the run control asks of the windows; called on the GUI thread.
class RunFrontEnd {
public:
    virtual ~RunFrontEnd() = default;
    // The "TextIO Input" dialog; the line typed.
    virtual std::string read_textio_line() = 0;
    virtual void textio_output(const std::string& text) = 0;
    // A box titled "Message".
    virtual void show_message(const std::string& text) = 0;
    // The progress dialog; no percentage while initialising.
    virtual void open_progress(const std::string& title) = 0;
    virtual void update_progress(std::optional<int> percent) = 0;
    virtual void close_progress() = 0;
    // Called while the GUI thread waits: repaint, let the progress dialog
    // take input.
    virtual void keep_alive() = 0;
    // The pipes or the thread cannot be made: the program ends.
    [[noreturn]] virtual void fatal(const std::string& text) = 0;
};

// Codes of the event pipe; 0 to 2 end a command.
enum KernelEvent : uint32_t {
    EVENT_DONE = 0,
    EVENT_ABORT = 1,      // the watchdog found no progress
    EVENT_EXCEPTION = 2,  // a fault on the kernel thread
    EVENT_READ_LINE = 3,
    EVENT_WRITE_LINE = 4,
    EVENT_MESSAGE = 5,
    EVENT_PROGRESS = 6,
    EVENT_RUN_CALLBACK = 7,
};

// Codes of the command pipe.
enum KernelCommand : uint32_t {
    COMMAND_INITIALISE = 0,
    COMMAND_RUN = 1,
};

// How a command ended.
enum class CommandEnd {
    done,       // the kernel thread answered
    aborted,    // not responding: the thread was stopped
    exception,  // a fault: the thread was stopped
    refused,    // not sent (a setup-file name too long, a command in flight)
};

class RunControl {
public:
    // Names of at most this many characters travel with command 0.
    static constexpr size_t kMaxSetupName = 1023;

    RunControl(KernelOperations& kernel, RunFrontEnd& front,
               std::chrono::milliseconds tick = std::chrono::seconds(1));
    // Ends the kernel thread.
    ~RunControl();
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    // Commands: sent to the kernel thread (made when there is none) and
    // waited for under the watchdog.
    CommandEnd initialise(const std::string& setup_file, int skip);
    CommandEnd run(uint64_t duration);

    bool busy() const { return in_flight_; }
    bool thread_alive() const { return alive_; }
    // The progress dialog's Cancel: the run ends at the kernel's next poll.
    void cancel_run() { kernel_.request_stop(); }

    // Requests of the kernel: through the pipes on the kernel thread, done
    // directly on any other thread.
    void error_message(const std::string& text);
    void textio_write_line(const std::string& text);
    std::string textio_read_line();
    int run_callback(int (*eval)(void*), void* data);

    // True on the kernel thread.
    static bool on_kernel_thread();
    // True once after a fault on another thread returned to a recovery
    // point (a step on the GUI thread).
    static bool take_fault();

private:
    enum class Watchdog { initialisation, run };

    void start_thread();
    void stop_thread();
    static void* thread_main(void* self);
    void serve_commands();
    CommandEnd serve_kernel_events(const char* title, Watchdog watchdog);
    bool tick_aborts(const char* title, Watchdog watchdog);
    void after_user_wait();
    uint32_t request(uint32_t code, bool user_wait);
    void reply(uint32_t code);

    KernelOperations& kernel_;
    RunFrontEnd& front_;
    const std::chrono::milliseconds tick_;

    pthread_t thread_{};
    bool alive_ = false;
    int command_read_ = -1, command_write_ = -1;
    int event_read_ = -1, event_write_ = -1;
    bool in_flight_ = false;

    // Watchdog.
    int64_t previous_count_ = -1;
    bool remembered_stop_ = false;
    int ticks_ = 0;
    bool progress_open_ = false;
    std::chrono::steady_clock::time_point next_tick_;
    std::atomic<bool> user_wait_{false};

    // Shared slots of the requests.
    std::string shared_text_;
    std::string reply_text_;
    int (*callback_eval_)(void*) = nullptr;
    void* callback_data_ = nullptr;
    int callback_result_ = 0;
};
