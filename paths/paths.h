// Path functions that need no program state: joining a directory and a
// name, the parts of a path, extensions, cleaned and absolute paths,
// search-path lists and opening a regular file. The analyzer, the
// elaborator and the simulators build their own file searches from these.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace paths {

// `directory`, one '/' and `name`; no '/' is added when the directory
// already ends in one. An empty directory gives the name unchanged.
std::string join_path(std::string_view directory, std::string_view name);

// Position of the last component: just after the last '/', 0 without one.
std::size_t last_component(std::string_view path);
// The last component.
std::string_view base_name(std::string_view path);
// The text before the last '/'; "/" when that '/' is the first character;
// none for a path without '/'.
std::optional<std::string> directory_part(std::string_view path);
// Cuts the directories off, in place ("a/b/c.vx" gives "c.vx").
void strip_directory(std::string& path);

// Position of the '.' that begins the extension of the last component
// (its last '.'; a leading '.' counts), npos when it has none.
std::size_t extension_dot(std::string_view path);
// Appends "." and `extension` when the last component has no '.'; true
// when it did.
bool add_extension(std::string& path, std::string_view extension);
// Cuts the last component at its last '.'.
void strip_extension(std::string& path);

// For a path that begins with '/': drops empty and "." steps and every
// "name/.." pair; ".." at the root stays at the root. A path that ended in
// '/', "." or ".." keeps one trailing '/' ("/a/b/.." gives "/a/"). Other
// paths are left unchanged.
void clean_path(std::string& path);
// The working directory, none when it cannot be read.
std::optional<std::string> working_directory();
// A relative path gets the working directory in front; then clean_path.
void make_absolute(std::string& path);

// The entries of a search-path list separated by any of `separators`, in
// order; empty entries are left out (they name no directory).
std::vector<std::string_view> split_search_path(std::string_view list, std::string_view separators);

// Which files an open accepts: library files, setup and stimulus files
// must be regular files; a source may also be a device or a pipe.
enum class opened_files { any_but_directories, regular_only };

// fopen of `path` with `mode`; a directory does not count as a file, nor,
// when only regular files count, anything else that is no regular file.
std::FILE* open_file(const std::string& path, const char* mode,
                     opened_files accept = opened_files::any_but_directories);

}  // namespace paths
