/*
 * Writes output under a temporary name, moves it into place once complete, and cleans up after an
 * exit or interrupt. StagedFile::open resolves links and gets its stream from create_temporary;
 * the caller writes, may switch to write_behind, and ends with commit or discard. The list of
 * tracked names is shared with the signal handler and the exit hook: a name enters it together
 * with the file's creation and leaves once the file is renamed or unlinked. The writes_to
 * functions tell whether an output would overwrite an input.
 */
#include "core/staged_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/write_behind.h"
#include "paths/paths.h"

namespace tarn {

namespace {

// The tracked names. They are changed only with the interrupt signals
// blocked, so the handler never sees a list in the middle of a change.
std::vector<std::string>& tracked() {
    // Never deleted, so the list still exists when the exit hook or the handler runs late in the
    // program's end.
    static auto* names = new std::vector<std::string>;
    return *names;
}

constexpr int interrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Restores the saved mask instead of unblocking, so a scope inside another leaves the signals
// blocked.
class InterruptsBlocked {
public:
    InterruptsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : interrupts) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    ~InterruptsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    InterruptsBlocked(const InterruptsBlocked&) = delete;
    InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;

private:
    sigset_t saved_;
};

void remove_tracked() {
    for (const std::string& name : tracked()) ::unlink(name.c_str());
}

// Keeps to calls allowed in a signal handler. _exit skips the exit hooks and the flushing of
// streams, which are not.
extern "C" void on_interrupt(int) {
    remove_tracked();
    _exit(1);
}

}  // namespace

void remove_temporaries_on_interrupt() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    tracked().reserve(8);  // the handler must not be the first to allocate it
    std::atexit([] {
        // Without this the handler could walk the list while it is being cleared.
        InterruptsBlocked blocked;
        remove_tracked();
        tracked().clear();
    });
    std::signal(SIGXFSZ, SIG_IGN);
    for (int s : interrupts) {
        struct sigaction old {};
        sigaction(s, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // e.g. nohup: stay immune
        struct sigaction action {};
        action.sa_handler = on_interrupt;
        sigemptyset(&action.sa_mask);
        // Holds back the other interrupts while the handler runs.
        for (int t : interrupts) sigaddset(&action.sa_mask, t);
        sigaction(s, &action, nullptr);
    }
}

namespace {

mode_t new_file_mode() {
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives mode
    // 0644, where mkstemp alone would leave 0600.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void untrack_temporary(const std::string& name) {
    InterruptsBlocked blocked;
    auto& names = tracked();
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

std::FILE* create_temporary(const std::string& base, std::string& name) {
    std::string pattern = base + ".XXXXXX";
    int fd;
    {
        // Tracked before an interrupt can leave it behind.
        remove_temporaries_on_interrupt();
        // Covers both the creation and the tracking, so no interrupt falls between them.
        InterruptsBlocked blocked;
        // Replaces the X's in place, so pattern holds the real name from here on.
        fd = ::mkstemp(pattern.data());
        if (fd >= 0) tracked().push_back(pattern);
    }
    if (fd < 0) return nullptr;
    std::FILE* stream = ::fdopen(fd, "w+b");
    if (!stream) {
        // The cleanup calls may change errno, and the caller needs the reason of the fdopen
        // failure.
        int saved = errno;
        ::close(fd);
        ::unlink(pattern.c_str());
        untrack_temporary(pattern);
        errno = saved;
        return nullptr;
    }
    name = pattern;
    return stream;
}

void use_bulk_buffer(std::FILE* stream, std::unique_ptr<char[]>& buffer) {
    // Large enough that a write costs the kernel far more in copying than
    // in the call; small beside the memory of a run.
    constexpr std::size_t bulk_buffer_size = std::size_t{64} << 10;
    // Not cleared: its pages cost memory only once the stream writes them.
    if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(bulk_buffer_size);
    std::setvbuf(stream, buffer.get(), _IOFBF, bulk_buffer_size);
}

std::string write_target(const std::string& path) {
    std::string target = path;
    // Bounded: a loop of links ends in a path that does not open.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        // A name that does not exist also ends the walk, so a dangling link gives the file a write
        // would create.
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::error_code ec;
        std::filesystem::path link = std::filesystem::read_symlink(target, ec);
        if (ec) break;
        // A relative link counts from the directory of the link: /a/b/out pointing to ../c gives
        // /a/c.
        if (link.is_relative()) link = std::filesystem::path(target).parent_path() / link;
        target = link.lexically_normal().string();
    }
    return target;
}

bool writes_to(const std::string& output, const std::string& path) {
    struct stat a, b;
    // When both exist, device and inode decide, which also catches hard links. Otherwise the
    // resolved absolute names are compared.
    if (::stat(output.c_str(), &a) == 0 && ::stat(path.c_str(), &b) == 0)
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    std::string x = write_target(output), y = write_target(path);
    paths::make_absolute(x);
    paths::make_absolute(y);
    return x == y;
}

bool writes_to(const std::string& output, std::FILE* input) {
    struct stat a, b;
    return ::fstat(::fileno(input), &a) == 0 && ::stat(output.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

StagedFile::StagedFile() = default;
StagedFile::~StagedFile() { discard(); }

void StagedFile::write_behind() {
    if (!stream_ || file_) return;
    // Bytes still buffered must reach the descriptor before the new stream writes to it, or they
    // would land out of order.
    if (std::fflush(stream_) != 0) return;  // the failure shows at commit
    if (std::FILE* behind = open_write_behind(::fileno(stream_), true)) {
        file_ = stream_;
        stream_ = behind;
    }
}

void StagedFile::close_streams(bool& ok) {
    if (!stream_) return;
    // The call stands before `&& ok`, so every close runs even after a failure. The write-behind
    // stream is closed first, while the descriptor under it is still open.
    ok = std::fflush(stream_) == 0 && ok;
    ok = std::fclose(stream_) == 0 && ok;
    stream_ = nullptr;
    if (file_) ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
}

bool StagedFile::open(const std::string& target) {
    discard();
    target_ = write_target(target);
    struct stat st;
    bool exists = ::stat(target_.c_str(), &st) == 0;
    // Renaming would replace a device or pipe by a file. temporary_ stays empty, which tells
    // commit and discard to leave the target alone.
    if (exists && !S_ISREG(st.st_mode)) {
        stream_ = std::fopen(target_.c_str(), "wb");
        if (stream_) use_bulk_buffer(stream_, buffer_);
        return stream_ != nullptr;
    }
    stream_ = create_temporary(target_, temporary_);
    if (!stream_) return false;
    ::fchmod(::fileno(stream_), exists ? (st.st_mode & 07777) : new_file_mode());
    use_bulk_buffer(stream_, buffer_);
    return true;
}

bool StagedFile::commit() {
    if (!stream_) return false;
    bool ok = true;
    close_streams(ok);
    if (temporary_.empty()) return ok;
    // The rename is skipped when flushing or closing failed, so an incomplete file never replaces
    // the target.
    ok = ok && std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) ::unlink(temporary_.c_str());
    // Only after the rename: an interrupt in between merely tries to unlink a name that is gone.
    untrack_temporary(temporary_);
    temporary_.clear();
    return ok;
}

// May be called at any time; after a commit there is neither a stream nor a temporary name left,
// so it does nothing.
void StagedFile::discard() {
    bool ok = true;
    close_streams(ok);
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        untrack_temporary(temporary_);
        temporary_.clear();
    }
}

}  // namespace tarn
