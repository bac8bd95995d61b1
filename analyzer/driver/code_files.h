// Temporary code files. Code records of statements are written while they
// are parsed, but the object file can take them only after its declaration
// records; so they go to the root code file, which is appended to the object
// file at the end, and a unit's statement part goes to a temporary file that
// is appended to the root code file when the unit ends.
//
// The files live in the working directory under the names "$$code$$.an" and
// "$$temp<depth>.an", each followed by a suffix unique to the run; they are
// created exclusively (never through an existing file or link) and removed
// on every exit path. A temporary file is held in memory while it stays
// within the memory budget and goes to disk only beyond it, so that a unit
// costs no file creation.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tarn {

struct decl_list;

class CodeFiles {
public:
    CodeFiles() = default;
    ~CodeFiles();
    CodeFiles(const CodeFiles&) = delete;
    CodeFiles& operator=(const CodeFiles&) = delete;

    // The stream every code writer writes to; also the core's code stream.
    std::FILE* current = nullptr;

    void open_code_file();
    void reset_code_stream() { make_current(root_.stream); }
    void push_code_file();
    void pop_code_file(decl_list* region);
    void finish_code_file(std::FILE* object);
    // Closes and removes every code file still open.
    void remove_code_files();

    // Bytes a temporary file may hold in memory; beyond them it is written
    // to disk. 0: every temporary file is made on disk at once.
    void set_memory_budget(std::size_t bytes) { memory_budget_ = bytes; }

    int depth() const { return static_cast<int>(temps_.size()); }
    const std::string& root_name() const { return root_.name; }
    // The disk name of a temporary file; empty while it is held in memory.
    const std::string& temp_name(int depth) const { return temps_.at(depth)->name; }

    struct code_file {
        std::FILE* stream = nullptr;  // what the code writers write to
        std::string name;             // on disk: its name
        // A temporary file held in memory: `stream` writes into `memory`
        // until the budget is spent; then `disk` takes everything. The root
        // file: `disk` is its own stream, under a write-behind `stream`.
        std::string base;
        std::string memory;
        std::FILE* disk = nullptr;
        std::size_t budget = 0;
        std::size_t written = 0;
        bool closing = false;  // what the stream still holds is dropped
        std::unique_ptr<char[]> buffer;  // the disk stream's, when it has one
    };

private:
    void make_current(std::FILE* stream);
    // Appends the first `size` bytes of the disk file `from` to `to`.
    static void append(std::FILE* from, long size, std::FILE* to);
    static void discard(code_file& file);

    code_file root_;
    std::vector<std::unique_ptr<code_file>> temps_;  // index = depth at creation
    std::string spare_memory_;  // the memory of the last temporary file, for the next
    std::size_t memory_budget_ = std::size_t{64} << 20;
};

// The code files of the installed analyzer.
void open_code_file();
void reset_code_stream();
void push_code_file();
void pop_code_file(decl_list* region);
void finish_code_file();
std::FILE* current_code_stream();

}  // namespace tarn
