// Streams whose bytes reach their file on a thread of their own. A write
// call copies the bytes into the file's pages and, on most file systems,
// books their blocks: for a run that writes tens of MiB that is a share of
// its time worth doing beside it. The program copies the stream's buffer
// into one of a few slots instead, and waits only when all are in flight.
#pragma once

#include <cstdio>

namespace tarn {

// A write-only stream over `fd` from its current offset, or nullptr when no
// thread can be had. The descriptor stays the caller's, open until after the
// stream is closed. With `write_back`, every few MiB written are handed on
// to the disk as well, so that a rename over an existing file does not
// write the whole file back first. fclose waits for the writes and fails
// when any failed; a failed write fails the stream's next write or flush.
std::FILE* open_write_behind(int fd, bool write_back);

// The descriptor of the file `stream` writes to, with everything written to
// the stream so far in the file (flushed, and for a write-behind stream its
// thread waited for); -1 when that failed.
int drained_descriptor(std::FILE* stream);

}  // namespace tarn
