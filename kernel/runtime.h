// Run-time utilities shared by the whole kernel: allocation, the per-delta
// arena, messages, time texts, file names, the installation directory and the
// file search.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "kernel/kernel.h"
#include "paths/paths.h"

// ---- memory (sim_memory.cpp)

// malloc that counts the bytes and ends the kernel operation with
// "S0004 : Out of memory" when none is left; size 0 gives null.
ORV_SERVICE void* sim_alloc(uint32_t size);
char* sim_strdup(const char* text);

// Per-delta arena: memory valid until the next arena_reset.
inline constexpr uint32_t kArenaBlockSize = 8192;
void arena_init();
// The value run time's start-up: the arena's first block.
void init_miniheap();
ORV_SERVICE void* arena_alloc(uint32_t size);
void arena_reset();

// Executable memory for code images, thunks and trampolines.
void* exec_alloc(uint32_t size);
void exec_free(void* block);

// ---- messages (messages.cpp); the hooks themselves are in front_end.h

void error_messagef(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fatal_errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int name_ncompare(const char* a, const char* b, size_t n);

// ---- times (time_text.cpp)

// Exact decimal text of a time with a point `digits` places from the right
// (6: nanoseconds); a heap copy from sim_strdup.
char* time_to_text(sim_time time, int digits);
// The same as a std::string.
std::string time_text(sim_time time, int digits);
// Reads a number and an optional unit (fs ps ns us ms sec min hr); true when
// a number was read and the unit known.  An unknown unit reports
// "Unknown unit", writes 0 and gives false; no number writes nothing.
bool parse_time(const char* text, sim_time* out);

// ---- file names (file_names.cpp)

using paths::strip_directory;
using paths::strip_extension;
// Appends "." and the extension when the last component has none; returns
// the position of the extension, or npos when the name was left alone.
size_t default_extension(std::string& name, const char* extension);
inline void canonical_path(std::string& path) { paths::clean_path(path); }
std::optional<std::string> find_in_path(const std::string& name, const char* variable);
// Sets the installation directory from the program's name as invoked.
std::optional<std::string> find_program_dir(const char* argv0);

// ---- file search (file_search.cpp)

// Opens a file as named, along VHDLPATH, in the installation directory and
// in its "lib" subdirectory, then in `extra_subdir` of the installation
// directory when given.  The full name that opened goes to *found.
FILE* search_file(const std::string& name, const char* mode, std::string* found,
                  const char* extra_subdir = nullptr,
                  paths::opened_files accept = paths::opened_files::any_but_directories);
// The full name under which search_file finds the file for reading, or none.
std::optional<std::string> search_file_path(const std::string& name);
