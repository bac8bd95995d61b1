// The simulators' file search: as named, along VHDLPATH, then in the
// installation directory and its "lib" subdirectory.
#include <cstdlib>

#include "kernel/runtime.h"

namespace {

std::string join(const std::string& dir, const std::string& name)
{
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + '/' + name;
}

FILE* try_open(const std::string& path, const char* mode, std::string* found)
{
    FILE* f = fopen(path.c_str(), mode);
    if (f && found)
        *found = path;
    return f;
}

}  // namespace

FILE* search_file(const std::string& name, const char* mode, std::string* found, const char* extra_subdir)
{
    if (FILE* f = try_open(name, mode, found))
        return f;
    if (const char* value = getenv("VHDLPATH")) {
        std::string list = value;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(';', start);
            if (end == std::string::npos)
                end = list.size();
            std::string dir = list.substr(start, end - start);
            start = end + 1;
            if (dir.empty())  // an empty entry is not the root directory
                continue;
            if (FILE* f = try_open(join(dir, name), mode, found))
                return f;
        }
    }
    const RuntimeState& rt = kernel().runtime;
    if (rt.have_program_dir) {
        const std::string& dir = rt.program_dir;
        if (FILE* f = try_open(dir + '/' + name, "r", found))
            return f;
        if (FILE* f = try_open(dir + "/lib/" + name, "r", found))
            return f;
        if (extra_subdir)
            if (FILE* f = try_open(dir + '/' + extra_subdir + '/' + name, "r", found))
                return f;
    }
    return nullptr;
}

std::optional<std::string> search_file_path(const std::string& name)
{
    std::string found;
    FILE* f = search_file(name, "r", &found);
    if (!f)
        return std::nullopt;
    fclose(f);
    return found;
}
