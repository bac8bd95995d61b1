// File-name operations and the installation directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "kernel/runtime.h"
#include "paths/paths.h"

namespace {

// A file counts as found only when it can really be opened for reading, so one without read
// permission is passed over like a missing one.
bool opens(const std::string& path) {
    FILE* f = paths::open_file(path, "r");
    if (!f) return false;
    fclose(f);
    return true;
}

// readlink neither ends its result with a NUL nor reports a cut, so a result that fills the buffer
// may be incomplete and is fetched again with twice the room. A target of exactly 256 bytes is
// therefore read a second time with 512.
std::optional<std::string> link_target(const std::string& path) {
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0) return std::nullopt;
        if (size_t(n) < buf.size()) return std::string(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

// Gives the index where the added extension starts, or npos when add_extension returns false. With
// a resulting name of 5 characters and an extension of 4 the index is 1, so a caller can cut the
// name back there.
size_t default_extension(std::string& name, const char* extension) {
    if (!paths::add_extension(name, extension)) return std::string::npos;
    return name.size() - std::string_view(extension).size();
}

// A name that opens as given wins over the search path and is made absolute with the working
// directory. Only otherwise are the variable's directories tried, in order, up to the first hit.
std::optional<std::string> find_in_path(const std::string& name, const char* variable) {
    std::optional<std::string> candidate;
    if (opens(name)) {
        std::optional<std::string> cwd = paths::working_directory();
        if (!cwd) return std::nullopt;
        candidate = paths::join_path(*cwd, name);
    } else if (const char* value = getenv(variable)) {
        for (std::string_view dir : paths::split_search_path(value, ";:")) {
            std::string path = paths::join_path(dir, name);
            if (opens(path)) {
                candidate = path;
                break;
            }
        }
    }
    if (!candidate) return std::nullopt;
    // One level of symbolic link is followed.
    struct stat st;
    // lstat is needed because stat would follow the link and describe its target, so S_ISLNK could
    // not hold.
    if (lstat(candidate->c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (std::optional<std::string> target = link_target(*candidate)) {
            if (!target->empty() && (*target)[0] == '/') {
                candidate = *target;
            } else if (!target->empty()) {
                // A relative target counts from the directory of the link, not from the working
                // directory: /a/bin/x pointing to ../lib/x becomes /a/bin/../lib/x before
                // clean_path.
                std::string joined = paths::join_path(*paths::directory_part(*candidate), *target);
                paths::clean_path(joined);
                candidate = joined;
            }
        }
    }
    return candidate;
}

std::optional<std::string> find_program_dir(const char* argv0) {
    RuntimeState& rt = kernel().runtime;
    std::string name = argv0 ? argv0 : "";
    std::optional<std::string> dir;
    // A name with a slash already says where the program is, so PATH is searched only for a bare
    // name.
    if (name.find('/') != std::string::npos) {
        dir = paths::directory_part(name);
    } else if (std::optional<std::string> path = find_in_path(name, "PATH")) {
        dir = paths::directory_part(*path);
    }
    // search_file reads these two fields. The flag is needed because an empty program_dir alone
    // would not tell a missing directory from an empty one.
    rt.have_program_dir = dir.has_value();
    rt.program_dir = dir.value_or("");
    return dir;
}
