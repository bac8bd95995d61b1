// Progress lines reach the screen within a few hundredths of a second
// without a write call each: a file of ten thousand units made as many
// writes, each waking whatever reads the output.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "core/stacked_thread.h"

namespace tarn {

class ProgressFlusher {
public:
    static constexpr std::chrono::milliseconds delay{25};

    ProgressFlusher() = default;
    ~ProgressFlusher() { stop(); }
    ProgressFlusher(const ProgressFlusher&) = delete;
    ProgressFlusher& operator=(const ProgressFlusher&) = delete;

    // `out` holds a line to show: it is flushed within `delay`, by a thread
    // started on the first call (at once when no thread can be had).
    void printed(std::FILE* out);
    // Ends the thread and flushes what it had still to flush. Must come
    // before the program exits, which flushes the streams unlocked, and
    // before the stream is closed.
    void stop();

private:
    void run();

    std::FILE* out_ = nullptr;
    std::atomic<bool> pending_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool no_thread_ = false;  // none could be had: every line is flushed at once
    StackedThread thread_;
};

}  // namespace tarn
