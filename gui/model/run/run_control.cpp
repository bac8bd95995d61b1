#include "gui/model/run/run_control.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kernel/cancel_guard.h"
#include "kernel/recovery.h"

namespace {

using Clock = std::chrono::steady_clock;

// Longest wait in poll before the windows get a turn.
constexpr std::chrono::milliseconds kSlice(20);
// How long a cancelled kernel thread may take to end before it is left.
constexpr int kJoinSeconds = 5;
// The alternate signal stack, so that a stack overflow is reported too.
constexpr size_t kAltStackSize = 64 * 1024;

// Where the fault handler reports a fault of the kernel thread.
std::atomic<int> fault_event_fd{-1};
std::atomic<bool> fault_returned{false};
struct sigaction previous_segv_action;
int segv_users = 0;

bool read_full(int fd, void* buffer, size_t size) {
    auto* at = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t n = read(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool write_full(int fd, const void* buffer, size_t size) {
    const auto* at = static_cast<const char*>(buffer);
    while (size > 0) {
        ssize_t n = write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void write_code(int fd, uint32_t code) { write_full(fd, &code, 4); }

// A fault on the kernel thread is reported on the event pipe; the thread
// then waits to be cancelled.  On another thread inside a kernel operation
// it returns to the operation's recovery point.  Elsewhere the fault is the
// program's own: the previous handling takes it when the instruction runs
// again.
void on_fault(int) {
    if (cancellable_thread) {
        const int fd = fault_event_fd.load();
        const uint32_t code = EVENT_EXCEPTION;
        if (fd >= 0) (void)!write(fd, &code, 4);
        pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
        for (;;) pause();
    }
    if (current_recovery_point) {
        fault_returned = true;
        return_to_recovery_point();
    }
    sigaction(SIGSEGV, &previous_segv_action, nullptr);
}

void give_thread_alt_stack() {
    stack_t stack{};
    stack.ss_sp = std::malloc(kAltStackSize);
    stack.ss_size = kAltStackSize;
    if (stack.ss_sp) sigaltstack(&stack, nullptr);
}

void install_fault_handler() {
    if (segv_users++ > 0) return;
    struct sigaction action {};
    action.sa_handler = on_fault;
    action.sa_flags = SA_RESTART | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, &previous_segv_action);
}

void remove_fault_handler() {
    if (--segv_users == 0) sigaction(SIGSEGV, &previous_segv_action, nullptr);
}

}  // namespace

bool RunControl::on_kernel_thread() { return cancellable_thread; }

bool RunControl::take_fault() { return fault_returned.exchange(false); }

RunControl::RunControl(KernelOperations& kernel, RunFrontEnd& front, std::chrono::milliseconds tick)
    : kernel_(kernel), front_(front), tick_(tick) {
    static thread_local bool has_alt_stack = false;
    if (!has_alt_stack) {
        give_thread_alt_stack();
        has_alt_stack = true;
    }
    install_fault_handler();
}

RunControl::~RunControl() {
    if (alive_) {
        // Without its command pipe the kernel thread leaves its loop.
        close(command_write_);
        command_write_ = -1;
        pthread_join(thread_, nullptr);
        for (int fd : {command_read_, event_read_, event_write_}) close(fd);
        fault_event_fd = -1;
        alive_ = false;
    }
    remove_fault_handler();
}

// ---- the kernel thread ------------------------------------------------------

void RunControl::start_thread() {
    int command[2], event[2];
    if (pipe(command) != 0) front_.fatal("Internal error: init_kernel_thread/pipe");
    if (pipe(event) != 0) front_.fatal("Internal error: init_kernel_thread/pipe");
    command_read_ = command[0];
    command_write_ = command[1];
    event_read_ = event[0];
    event_write_ = event[1];
    fault_event_fd = event_write_;
    if (pthread_create(&thread_, nullptr, thread_main, this) != 0)
        front_.fatal("Internal error: init_kernel_thread/clone");
    alive_ = true;
}

// Cancels the kernel thread and waits for it before its pipes are closed.
// A thread that does not end (cancellation disabled where it hangs) is
// left running with its pipes, so that no descriptor it writes is reused.
void RunControl::stop_thread() {
    pthread_cancel(thread_);
    // A thread blocked on a reply, where it cannot be cancelled, gets the
    // end of the command pipe and goes on to a point where it can.
    close(command_write_);
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += kJoinSeconds;
    if (pthread_timedjoin_np(thread_, nullptr, &until) == 0) {
        for (int fd : {command_read_, event_read_, event_write_}) close(fd);
    } else {
        pthread_detach(thread_);
    }
    command_read_ = command_write_ = event_read_ = event_write_ = -1;
    fault_event_fd = -1;
    alive_ = false;
    kernel_.mark_halted();
}

void* RunControl::thread_main(void* self) {
    cancellable_thread = true;  // the kernel thread is the one cancelled
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    pthread_setcanceltype(PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    give_thread_alt_stack();
    static_cast<RunControl*>(self)->serve_commands();
    return nullptr;
}

void RunControl::serve_commands() {
    for (;;) {
        uint32_t code = 0;
        if (!read_full(command_read_, &code, 4)) return;
        if (code == COMMAND_INITIALISE) {
            int32_t skip = 0;
            if (!read_full(command_read_, &skip, 4)) return;
            // The name and its NUL, written at once; at most 1024 bytes.
            char name[kMaxSetupName + 1];
            size_t got = 0;
            while (got == 0 || !std::memchr(name, 0, got)) {
                if (got == sizeof name) return;
                ssize_t n = read(command_read_, name + got, sizeof name - got);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) return;
                got += static_cast<size_t>(n);
            }
            kernel_.initialise(name[0] ? name : nullptr, skip);
        } else if (code == COMMAND_RUN) {
            uint64_t duration = 0;
            if (!read_full(command_read_, &duration, 8)) return;
            kernel_.run(duration);
        }
        // A fatal error that left design code left cancellation enabled.
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
        write_code(event_write_, EVENT_DONE);
    }
}

// ---- commands -----------------------------------------------------------------

CommandEnd RunControl::initialise(const std::string& setup_file, int skip) {
    if (in_flight_) return CommandEnd::refused;
    if (setup_file.size() > kMaxSetupName) {
        front_.show_message("Setup file name too long.");
        return CommandEnd::refused;
    }
    if (!alive_) start_thread();
    const uint32_t head[2] = {COMMAND_INITIALISE, static_cast<uint32_t>(skip)};
    write_full(command_write_, head, sizeof head);
    write_full(command_write_, setup_file.c_str(), setup_file.size() + 1);
    return serve_kernel_events("Intializing", Watchdog::initialisation);
}

CommandEnd RunControl::run(uint64_t duration) {
    if (in_flight_) return CommandEnd::refused;
    if (!alive_) start_thread();
    unsigned char message[12];
    const uint32_t code = COMMAND_RUN;
    std::memcpy(message, &code, 4);
    std::memcpy(message + 4, &duration, 8);
    write_full(command_write_, message, sizeof message);
    return serve_kernel_events("Simulating", Watchdog::run);
}

// Waits for the kernel thread's answer, serving its requests, with the
// watchdog ticking in the wait.
CommandEnd RunControl::serve_kernel_events(const char* title, Watchdog watchdog) {
    in_flight_ = true;
    previous_count_ = -1;
    remembered_stop_ = false;
    ticks_ = 0;
    progress_open_ = false;
    next_tick_ = Clock::now() + tick_;
    uint32_t end = EVENT_DONE;
    for (;;) {
        const auto now = Clock::now();
        if (now >= next_tick_) {
            next_tick_ = now + tick_;
            if (tick_aborts(title, watchdog)) {
                end = EVENT_ABORT;
                break;
            }
            front_.keep_alive();
            continue;
        }
        const auto wait = std::min<Clock::duration>(kSlice, next_tick_ - now);
        pollfd ready{event_read_, POLLIN, 0};
        const int timeout =
            static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
        const int n = poll(&ready, 1, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            front_.keep_alive();
            continue;
        }
        uint32_t code = EVENT_EXCEPTION;  // a vanished thread counts as a fault
        read_full(event_read_, &code, 4);
        if (code == EVENT_READ_LINE) {
            reply_text_ = front_.read_textio_line();
            after_user_wait();
            reply(code);
        } else if (code == EVENT_WRITE_LINE) {
            front_.textio_output(shared_text_);
            reply(code);
        } else if (code == EVENT_MESSAGE) {
            front_.show_message(shared_text_);
            after_user_wait();
            reply(code);
        } else if (code == EVENT_RUN_CALLBACK) {
            callback_result_ = callback_eval_(callback_data_);
            after_user_wait();
            reply(code);
        } else {
            end = code;
            break;
        }
    }
    if (progress_open_) front_.close_progress();
    progress_open_ = false;
    in_flight_ = false;
    if (end == EVENT_DONE) return CommandEnd::done;
    stop_thread();
    return end == EVENT_ABORT ? CommandEnd::aborted : CommandEnd::exception;
}

// One watchdog tick: true when the command is to be aborted.
bool RunControl::tick_aborts(const char* title, Watchdog watchdog) {
    if (user_wait_) {
        previous_count_ = -1;
        return false;
    }
    std::optional<int> percent;
    if (watchdog == Watchdog::initialisation) {
        // The start-up counter is -1 once the start-up is over.
        const int64_t count = kernel_.startup_count();
        const bool abort = (count == previous_count_ && count > 1) || remembered_stop_;
        previous_count_ = count;
        remembered_stop_ = kernel_.stop_requested();
        if (abort) return true;
        if (++ticks_ == 1) {
            front_.open_progress(title);
            progress_open_ = true;
        }
    } else {
        const int64_t count = kernel_.resumed_count();
        const bool abort = count == previous_count_ || remembered_stop_;
        previous_count_ = count;
        if (abort) return true;
        percent = kernel_.run_progress();
        if (++ticks_ == 1 && *percent <= 24) {
            front_.open_progress(title);
            progress_open_ = true;
        }
    }
    if (progress_open_) front_.update_progress(percent);
    return false;
}

// The first tick after the user answered never aborts: the kernel thread
// stood still while it waited.
void RunControl::after_user_wait() {
    previous_count_ = -1;
    next_tick_ = Clock::now() + tick_;
}

void RunControl::reply(uint32_t code) { write_code(command_write_, code); }

// ---- requests of the kernel -------------------------------------------------

// On the kernel thread: the slots are filled; sends the code and blocks for
// the reply.  The watchdog stays quiet while the user is waited for.
uint32_t RunControl::request(uint32_t code, bool user_wait) {
    if (user_wait) user_wait_ = true;
    write_code(event_write_, code);
    uint32_t answer = 0;
    read_full(command_read_, &answer, 4);
    if (user_wait) user_wait_ = false;
    return answer;
}

void RunControl::error_message(const std::string& text) {
    if (!on_kernel_thread()) return front_.show_message(text);
    without_cancellation([&] {
        shared_text_ = text;
        request(EVENT_MESSAGE, true);
    });
}

void RunControl::textio_write_line(const std::string& text) {
    if (!on_kernel_thread()) return front_.textio_output(text);
    without_cancellation([&] {
        shared_text_ = text;
        request(EVENT_WRITE_LINE, false);
    });
}

std::string RunControl::textio_read_line() {
    if (!on_kernel_thread()) return front_.read_textio_line();
    return without_cancellation([&] {
        request(EVENT_READ_LINE, true);
        return std::move(reply_text_);
    });
}

int RunControl::run_callback(int (*eval)(void*), void* data) {
    if (!on_kernel_thread()) return eval(data);
    return without_cancellation([&] {
        callback_eval_ = eval;
        callback_data_ = data;
        request(EVENT_RUN_CALLBACK, true);
        return callback_result_;
    });
}
