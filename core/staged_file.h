// Files that appear whole or not at all, and temporary files that every exit
// path removes.
//
// A StagedFile is written under a temporary name in its target's directory
// and renamed over the target by commit(); until then the target is
// untouched, and discard() (or the destructor, or an interrupt) removes the
// temporary. A target that is a symbolic link is replaced at the link's
// destination, so the link stays; an existing target keeps its mode. A
// target that exists and is no regular file (a device, a pipe) is written
// directly and never removed.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace tarn {

// Creates "<base>.XXXXXX" exclusively, open for writing and reading back;
// none on failure. The file is removed when the program ends through exit()
// or is stopped by SIGINT, SIGTERM, SIGHUP or SIGPIPE (which then exit with
// status 1),
// unless untrack_temporary was called for it first.
std::FILE* create_temporary(const std::string& base, std::string& name);
// Installs the handlers of SIGINT, SIGTERM, SIGHUP and SIGPIPE (signals ignored at
// start stay ignored); create_temporary installs them too. Programs call it
// first thing, so that an interrupt at any moment exits with status 1.
// SIGXFSZ is ignored, so that a write past the file-size limit fails and is
// reported instead of ending the program with the temporary left behind.
void remove_temporaries_on_interrupt();
// The file is gone or has been renamed: forget it.
void untrack_temporary(const std::string& name);

// Gives a stream written in bulk a buffer of its own, kept in `buffer`,
// which must outlive the stream; set before the first write. (Given no
// buffer, setvbuf keeps the default of one disk block.)
void use_bulk_buffer(std::FILE* stream, std::unique_ptr<char[]>& buffer);

// The file a write to `path` ends in: symbolic links followed.
std::string write_target(const std::string& path);
// True when writing `output` would write the file `path` names (the same
// name, a link to it or another link of its inode), whether or not that
// file exists yet.
bool writes_to(const std::string& output, const std::string& path);
// True when writing `output` would write the open file `input`.
bool writes_to(const std::string& output, std::FILE* input);

class StagedFile {
public:
    StagedFile();
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Opens the temporary for `target`; false (and errno) when it cannot be
    // made.
    bool open(const std::string& target);
    std::FILE* stream() const { return stream_; }
    bool is_open() const { return stream_ != nullptr; }
    // Flushes, closes and renames over the target; false on any failure,
    // which leaves the target untouched.
    bool commit();
    // Closes and removes the temporary.
    void discard();

    // From now on, what is written reaches the file on a thread of its own,
    // which sends it on to the disk a few MiB at a time (a rename over an
    // existing file first writes the whole new file back, on the renaming
    // thread). stream() changes: take it after this call. Nothing changes
    // when no thread can be had.
    void write_behind();

private:
    // Closes the stream (and the file under a write-behind stream); `ok`
    // turns false on any failure.
    void close_streams(bool& ok);

    std::FILE* stream_ = nullptr;
    std::FILE* file_ = nullptr;  // under a write-behind stream_: the file's own
    std::unique_ptr<char[]> buffer_;  // the stream's; freed after it is closed
    std::string target_;
    std::string temporary_;  // empty when the target is written directly
};

}  // namespace tarn
