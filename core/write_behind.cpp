// Write-behind streams: a few slots between the program and a writing
// thread.
#include "core/write_behind.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/stacked_thread.h"

namespace tarn {

namespace {

// A few slots of the stream's buffer size: the writer seldom waits, and the
// memory stays small beside a run.
constexpr std::size_t slot_size = std::size_t{64} << 10;
constexpr std::size_t slot_count = 4;
// The thread is woken once this many slots wait (or the program waits for
// it): a wake is a system call, and the thread soon catches up.
constexpr std::size_t wake_at = slot_count / 2;
// Pages go on to the disk once this much was written since the last time.
constexpr off_t write_back_least = off_t{4} << 20;
constexpr off_t page_size = 4096;

class WriteBehind {
public:
    WriteBehind(int fd, bool write_back) : fd_(fd), write_back_(write_back) {
        off_t start = ::lseek(fd, 0, SEEK_CUR);
        position_ = start < 0 ? 0 : start;
        synced_ = position_ / page_size * page_size;
        for (slot& s : slots_) s.bytes = std::make_unique_for_overwrite<char[]>(slot_size);
        for (std::size_t i = 0; i < slot_count; ++i) free_[i] = slot_count - 1 - i;
        buffer_ = std::make_unique_for_overwrite<char[]>(slot_size);
    }

    bool start() { return thread_.start([this] { run(); }); }
    char* buffer() { return buffer_.get(); }

    // Queues `size` bytes; false (errno set) when an earlier write failed.
    bool queue(const char* bytes, std::size_t size);
    // Waits until every queued byte is written; false (errno set) when a
    // write failed.
    bool drain();
    // Drains and ends the thread.
    bool stop();

    int fd() const { return fd_; }
    off_t position() const { return position_; }
    // The file moved under the stream (a seek, another writer's copy).
    bool move_to(off_t offset, int whence);

private:
    struct slot {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };

    void run();
    void write_out(const slot& s);
    void hand_on_to_disk();
    bool failed() {
        if (error_ == 0) return false;
        errno = error_;
        return true;
    }

    int fd_;
    bool write_back_;
    off_t position_ = 0;  // where the stream's next byte goes
    off_t synced_ = 0;    // pages below it were handed on to the disk
    std::unique_ptr<char[]> buffer_;  // the stream's own
    std::array<slot, slot_count> slots_;

    std::mutex mutex_;
    std::condition_variable filled_;   // the thread waits for a slot to write
    std::condition_variable emptied_;  // the program waits for a free slot
    // The slots to write in order: order_[head_] and the queued_ - 1 after it
    // (the first may be being written).
    std::array<std::size_t, slot_count> order_{};
    std::size_t head_ = 0;
    std::size_t queued_ = 0;
    // Free slots, the one freed last on top: a run that the thread keeps up
    // with uses one or two slots' memory, still in the cache.
    std::array<std::size_t, slot_count> free_{};
    std::size_t free_count_ = slot_count;
    bool stopping_ = false;
    int error_ = 0;            // of the first failed write
    StackedThread thread_;     // last: started once the members above are set
};

bool WriteBehind::queue(const char* bytes, std::size_t size) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (size > 0) {
        if (failed()) return false;
        emptied_.wait(lock, [this] { return free_count_ > 0; });
        std::size_t taken = free_[--free_count_];
        slot& s = slots_[taken];
        order_[(head_ + queued_) % slot_count] = taken;
        s.size = std::min(size, slot_size);
        std::memcpy(s.bytes.get(), bytes, s.size);
        bytes += s.size;
        size -= s.size;
        position_ += static_cast<off_t>(s.size);
        if (++queued_ >= wake_at) filled_.notify_one();
    }
    return !failed();
}

bool WriteBehind::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (queued_ > 0) filled_.notify_one();
    emptied_.wait(lock, [this] { return queued_ == 0; });
    return !failed();
}

bool WriteBehind::stop() {
    bool ok = drain();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    filled_.notify_one();
    thread_.join();
    return ok;
}

bool WriteBehind::move_to(off_t offset, int whence) {
    if (!drain()) return false;
    off_t moved = ::lseek(fd_, offset, whence);
    if (moved < 0) return false;
    position_ = moved;
    synced_ = std::min(synced_, moved / page_size * page_size);
    return true;
}

// The slot being written is freed only once written.
void WriteBehind::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        filled_.wait(lock, [this] { return queued_ > 0 || stopping_; });
        if (queued_ == 0) return;
        std::size_t written = order_[head_];
        lock.unlock();
        write_out(slots_[written]);
        lock.lock();
        head_ = (head_ + 1) % slot_count;
        --queued_;
        free_[free_count_++] = written;
        emptied_.notify_one();
    }
}

// Only this thread writes error_ while slots are queued; the program reads it
// under the lock.
void WriteBehind::write_out(const slot& s) {
    int error;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        error = error_;
    }
    if (error != 0) return;  // what follows a failed write is dropped
    const char* bytes = s.bytes.get();
    std::size_t left = s.size;
    while (left > 0) {
        ssize_t done = ::write(fd_, bytes, left);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            error_ = done < 0 ? errno : EIO;
            return;
        }
        bytes += done;
        left -= static_cast<std::size_t>(done);
    }
    if (write_back_) hand_on_to_disk();
}

// Whole pages only, so that the next write never waits on a page in flight.
void WriteBehind::hand_on_to_disk() {
    off_t end = ::lseek(fd_, 0, SEEK_CUR);
    if (end < 0) return;
    off_t ready = end / page_size * page_size;
    if (ready - synced_ < write_back_least) return;
    ::sync_file_range(fd_, synced_, ready - synced_, SYNC_FILE_RANGE_WRITE);
    synced_ = ready;
}

// The streams open now, for drained_descriptor: a cookie stream does not
// tell its cookie.
std::mutex open_streams_mutex;
std::vector<std::pair<std::FILE*, WriteBehind*>> open_streams;

WriteBehind* write_behind_of(std::FILE* stream) {
    std::lock_guard<std::mutex> lock(open_streams_mutex);
    for (auto& [open, state] : open_streams)
        if (open == stream) return state;
    return nullptr;
}

void forget(WriteBehind* state) {
    std::lock_guard<std::mutex> lock(open_streams_mutex);
    std::erase_if(open_streams, [state](const auto& entry) { return entry.second == state; });
}

ssize_t cookie_write(void* cookie, const char* bytes, std::size_t size) {
    return static_cast<WriteBehind*>(cookie)->queue(bytes, size) ? static_cast<ssize_t>(size) : -1;
}

// ftell asks for the position without moving: no need to wait for the thread.
int cookie_seek(void* cookie, off64_t* offset, int whence) {
    auto* state = static_cast<WriteBehind*>(cookie);
    if (!(whence == SEEK_CUR && *offset == 0) && !state->move_to(*offset, whence)) return -1;
    *offset = state->position();
    return 0;
}

int cookie_close(void* cookie) {
    auto* state = static_cast<WriteBehind*>(cookie);
    forget(state);
    bool ok = state->stop();
    int error = errno;
    delete state;
    if (ok) return 0;
    errno = error;
    return -1;
}

}  // namespace

std::FILE* open_write_behind(int fd, bool write_back) {
    auto state = std::make_unique<WriteBehind>(fd, write_back);
    cookie_io_functions_t io{};
    io.write = cookie_write;
    io.seek = cookie_seek;
    io.close = cookie_close;
    std::FILE* stream = ::fopencookie(state.get(), "wb", io);
    if (!stream) return nullptr;
    if (std::setvbuf(stream, state->buffer(), _IOFBF, slot_size) != 0 || !state->start()) {
        // Closing deletes the state (no thread to stop, nothing written).
        state.release();
        std::fclose(stream);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(open_streams_mutex);
        open_streams.emplace_back(stream, state.get());
    }
    state.release();
    return stream;
}

int drained_descriptor(std::FILE* stream) {
    if (std::fflush(stream) != 0) return -1;
    WriteBehind* state = write_behind_of(stream);
    if (!state) return ::fileno(stream);
    return state->drain() ? state->fd() : -1;
}

}  // namespace tarn
