/*
 * Reads an owned FILE in sequence, with little-endian words, and ends in a fatal error when
 * required data runs out. The position advances with each read and is compared with the file size,
 * so that need can refuse a count before its data is read.
 */
#include "kernel/loader/exe_stream.h"

#include <sys/stat.h>

#include <cstring>
#include <limits>

#include "kernel/front_end.h"
#include "kernel/kernel.h"
#include "kernel/runtime.h"

void ExeStream::attach(FILE* file) {
    close();
    file_ = file;
    pos_ = 0;
    size_known_ = false;
    // The 64-bit form: the plain one fails on large inode numbers.
    struct stat64 st;
    if (fstat64(fileno(file), &st) == 0 && S_ISREG(st.st_mode)) {
        // The file may be handed over partly read, so counting starts at its current position; a
        // failed ftell counts as 0.
        long at = ftell(file);
        size_ = static_cast<uint64_t>(st.st_size);
        pos_ = at > 0 ? static_cast<uint64_t>(at) : 0;
        size_known_ = true;
    }
}

void ExeStream::close() {
    if (file_) fclose(file_);
    file_ = nullptr;
}

void ExeStream::fail() const { fatal_errorf("S0001 : Internal error: %s", operation_); }

uint8_t ExeStream::byte() {
    int c = file_ ? getc(file_) : EOF;
    if (c == EOF) fail();
    ++pos_;
    return static_cast<uint8_t>(c);
}

uint32_t ExeStream::word() {
    unsigned char b[4];
    bytes(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void ExeStream::bytes(void* dst, size_t n) {
    if (n == 0) return;
    if (!file_ || fread(dst, 1, n, file_) != n) fail();
    pos_ += n;
}

size_t ExeStream::some_bytes(void* dst, size_t n) {
    size_t got = file_ ? fread(dst, 1, n, file_) : 0;
    pos_ += got;
    return got;
}

void ExeStream::text(std::string& out, size_t max_len) {
    out.clear();
    for (;;) {
        uint8_t c = byte();
        if (c == 0) return;
        // The NUL is tested first, so a text of exactly max_len characters is accepted.
        if (out.size() >= max_len) fail();
        out.push_back(static_cast<char>(c));
    }
}

void ExeStream::text(std::string& out) { text(out, std::numeric_limits<size_t>::max()); }

uint64_t ExeStream::remaining() const {
    // With an unknown size need passes, and a short file is noticed by the read itself.
    if (!size_known_) return std::numeric_limits<uint64_t>::max();
    return pos_ < size_ ? size_ - pos_ : 0;
}

void ExeStream::need(uint64_t n) {
    if (n > remaining()) fail();
}
