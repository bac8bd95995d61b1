// A thread on a small stack of its own, unmapped when the thread is joined.
// The stacks the system keeps for its next threads would stay writable
// memory, which the pool's collector scans for roots: megabytes of them,
// for nothing.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace tarn {

class StackedThread {
public:
    StackedThread() = default;
    ~StackedThread() { join(); }
    StackedThread(const StackedThread&) = delete;
    StackedThread& operator=(const StackedThread&) = delete;

    // False when no thread could be had; `work` then never runs.
    bool start(std::function<void()> work);
    bool running() const { return stack_ != nullptr; }
    void join();
    // The memory of the thread's stack while it runs, or nullptr.
    const void* stack() const { return stack_; }
    static constexpr std::size_t stack_bytes() { return stack_size; }

private:
    static constexpr std::size_t stack_size = std::size_t{256} << 10;
    std::function<void()> work_;
    pthread_t id_{};
    void* stack_ = nullptr;

    static void* run(void* self);
};

}  // namespace tarn
