#include "analyzer/syntax/progress_flusher.h"

namespace tarn {

void ProgressFlusher::printed(std::FILE* out) {
    // Output moved to another stream: the thread lets go of the old one,
    // which its owner may close.
    if (thread_.running() && out != out_) stop();
    if (!thread_.running()) {
        if (no_thread_) {
            std::fflush(out);
            return;
        }
        out_ = out;
        stopping_ = false;
        if (!thread_.start([this] { run(); })) {
            no_thread_ = true;
            std::fflush(out);
            return;
        }
    }
    pending_.store(true, std::memory_order_release);
}

void ProgressFlusher::stop() {
    if (!thread_.running()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    if (pending_.exchange(false, std::memory_order_acquire)) std::fflush(out_);
}

// The streams lock themselves: a flush here waits for a line being written.
void ProgressFlusher::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, delay, [this] { return stopping_; }))
        if (pending_.exchange(false, std::memory_order_acquire)) std::fflush(out_);
}

}  // namespace tarn
