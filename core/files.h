// Fatal errors, the file search along the search path, and path helpers.
//
// Search order of search_open/search_path: the name as given; then every
// ';'-separated entry of the search path (the -L setting, else VHDLPATH),
// empty entries skipped; then the "lib" subdirectory of the program
// directory found by find_program_dir.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "paths/paths.h"

namespace tarn {

// The context-free path functions the analyzer and the elaborator use.
using paths::add_extension;
using paths::clean_path;
using paths::make_absolute;
using paths::strip_extension;

// Prints `message` through the host's print_error, runs its abort_compile and
// ends the program with status 1.
[[noreturn]] void fatal(std::string_view message);

// printf-style formatting into a string of any length.
std::string format_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Which files the search may open: library files (object files, indexes)
// must be regular files; a source may also be a device or a pipe.
using paths::opened_files;

// Opens the first candidate of the file search with `mode`; none when
// nothing opened. `found`, when given, receives the candidate that opened.
std::FILE* search_open(const std::string& name, const char* mode, std::string* found = nullptr,
                       opened_files accept = opened_files::any_but_directories);
// The path under which the file search opens `name` (mode "r"); only a
// regular file counts.
std::optional<std::string> search_path(const std::string& name);

// Locates the running program from argv[0] and records its directory as the
// program directory; returns it.
std::optional<std::string> find_program_dir(const char* program_name);
// The full path of a program: `full_name` when it opens, else `file_name` in
// the working directory, else along the ';'/':'-separated variable `env_var`;
// symbolic links resolved.
std::optional<std::string> locate_program(const char* full_name, const std::string& file_name,
                                          const char* env_var);

// The text with every upper-case ASCII letter lowered.
std::string lower_copy(std::string_view text);

}  // namespace tarn
