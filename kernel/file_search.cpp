// The simulators' file search: as named, along VHDLPATH, then in the
// installation directory and its "lib" subdirectory.
#include <cstdlib>

#include "kernel/runtime.h"
#include "paths/paths.h"

namespace {

// The found string is written only on success, so after a series of failed tries it still holds
// what the caller put there.
FILE* try_open(const std::string& path, const char* mode, std::string* found,
               paths::opened_files accept) {
    FILE* f = paths::open_file(path, mode, accept);
    if (f && found) *found = path;
    return f;
}

}  // namespace

// The first place that opens ends the search, so a file in the working directory or along VHDLPATH
// hides an installed one of the same name.
FILE* search_file(const std::string& name, const char* mode, std::string* found,
                  const char* extra_subdir, paths::opened_files accept) {
    if (FILE* f = try_open(name, mode, found, accept)) return f;
    if (const char* value = getenv("VHDLPATH")) {
        // Only a semicolon separates directories here, so a colon stays part of a directory name.
        for (std::string_view dir : paths::split_search_path(value, ";"))
            if (FILE* f = try_open(paths::join_path(dir, name), mode, found, accept)) return f;
    }
    const RuntimeState& rt = kernel().runtime;
    if (rt.have_program_dir) {
        const std::string& dir = rt.program_dir;
        // From here on the mode is "r" whatever the caller asked for, so a search for writing
        // creates nothing in the installation directory.
        if (FILE* f = try_open(paths::join_path(dir, name), "r", found, accept)) return f;
        if (FILE* f =
                try_open(paths::join_path(paths::join_path(dir, "lib"), name), "r", found, accept))
            return f;
        if (extra_subdir)
            if (FILE* f = try_open(paths::join_path(paths::join_path(dir, extra_subdir), name), "r",
                                   found, accept))
                return f;
    }
    return nullptr;
}

// The file is opened just to prove that it can be read, then closed; the caller gets the name
// alone.
std::optional<std::string> search_file_path(const std::string& name) {
    std::string found;
    FILE* f = search_file(name, "r", &found);
    if (!f) return std::nullopt;
    fclose(f);
    return found;
}
