// Sequential, bounded reading of a simulation executable. Every read that
// runs past the end of the file is the fatal "S0001 : Internal error: <op>",
// where <op> names the phase reading (load_bin, init_kernel).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class ExeStream {
public:
    ExeStream() = default;
    ExeStream(const ExeStream&) = delete;
    ExeStream& operator=(const ExeStream&) = delete;
    ~ExeStream() { close(); }

    // Takes over an open file; the stream reads from its current position.
    void attach(FILE* file);
    void close();
    bool is_open() const { return file_ != nullptr; }

    // The operation named by the fatal error of an early end of file.
    const char* operation() const { return operation_; }
    void set_operation(const char* op) { operation_ = op; }

    uint8_t byte();
    uint32_t word();
    int32_t sword() { return static_cast<int32_t>(word()); }
    void bytes(void* dst, size_t n);
    // Reads up to n bytes; returns how many there were (no error at the end).
    size_t some_bytes(void* dst, size_t n);
    // Reads up to and including a NUL. A text longer than max_len is fatal.
    void text(std::string& out, size_t max_len);
    // Reads up to and including a NUL without a length limit.
    void text(std::string& out);

    // Bytes left in the file (exact for regular files; a large number when
    // the size is unknown).
    uint64_t remaining() const;
    // Fatal unless at least n more bytes are in the file: keeps a counted
    // record from allocating more than the file can hold.
    void need(uint64_t n);

    [[noreturn]] void fail() const;

private:
    FILE* file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
    bool size_known_ = false;
    const char* operation_ = "load_bin";
};

// Names the operation of the stream's early-end error for one phase.
class StreamPhase {
public:
    StreamPhase(ExeStream& s, const char* op) : s_(s), saved_(s.operation()) {
        s.set_operation(op);
    }
    ~StreamPhase() { s_.set_operation(saved_); }
    StreamPhase(const StreamPhase&) = delete;
    StreamPhase& operator=(const StreamPhase&) = delete;

private:
    ExeStream& s_;
    const char* saved_;
};
