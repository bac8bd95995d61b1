// Temporary code files. Code records of statements are written while they
// are parsed, but the object file can take them only after its declaration
// records; so they go to the root code file, which is appended to the object
// file at the end, and a unit's statement part goes to a temporary file that
// is appended to the root code file when the unit ends.
//
// The files live in the working directory under the names "$$code$$.an" and
// "$$temp<depth>.an", each followed by a suffix unique to the run; they are
// created exclusively (never through an existing file or link) and removed
// on every exit path.
#pragma once

#include <cstdio>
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

    int depth() const { return static_cast<int>(temps_.size()); }
    const std::string& root_name() const { return root_.name; }
    const std::string& temp_name(int depth) const { return temps_.at(depth).name; }

private:
    void make_current(std::FILE* stream);

    struct code_file {
        std::FILE* stream = nullptr;
        std::string name;
    };
    // Appends the first `size` bytes of `from` to `to`.
    static void append(code_file& from, long size, std::FILE* to);
    static void discard(code_file& file);

    code_file root_;
    std::vector<code_file> temps_;  // index = depth at creation
};

// The code files of the installed analyzer.
void open_code_file();
void reset_code_stream();
void push_code_file();
void pop_code_file(decl_list* region);
void finish_code_file();
std::FILE* current_code_stream();

}  // namespace tarn
