// File-name operations and the installation directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "kernel/runtime.h"

namespace {

size_t last_component(const std::string& name)
{
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

bool opens(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "r");
    if (!f)
        return false;
    fclose(f);
    return true;
}

std::optional<std::string> working_directory()
{
    std::vector<char> buf(256);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return std::nullopt;
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.data());
}

std::optional<std::string> link_target(const std::string& path)
{
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlink(path.c_str(), buf.data(), buf.size());
        if (n < 0)
            return std::nullopt;
        if (size_t(n) < buf.size())
            return std::string(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

void strip_extension(std::string& name)
{
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot >= last_component(name))
        name.erase(dot);
}

void strip_directory(std::string& name)
{
    name.erase(0, last_component(name));
}

size_t default_extension(std::string& name, const char* extension)
{
    if (name.find('.', last_component(name)) != std::string::npos)
        return std::string::npos;
    name += '.';
    size_t at = name.size();
    name += extension;
    return at;
}

// Removes "." steps and "dir/.." pairs of an absolute path; a ".." at the
// root stays at the root.  Other paths are left alone.
void canonical_path(std::string& path)
{
    if (path.empty() || path[0] != '/')
        return;
    std::vector<std::string> steps;
    size_t start = 1;
    for (;;) {
        size_t end = path.find('/', start);
        std::string step = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        bool last = end == std::string::npos;
        if (step == ".") {
            if (last)
                steps.emplace_back();
        } else if (step == "..") {
            if (!steps.empty())
                steps.pop_back();
            if (last)
                steps.emplace_back();
        } else {
            steps.push_back(step);
        }
        if (last)
            break;
        start = end + 1;
    }
    std::string out;
    for (const std::string& s : steps)
        out += '/' + s;
    path = out.empty() ? "/" : out;
}

std::optional<std::string> find_in_path(const std::string& name, const char* variable)
{
    std::optional<std::string> candidate;
    if (opens(name)) {
        std::optional<std::string> cwd = working_directory();
        if (!cwd)
            return std::nullopt;
        candidate = *cwd + '/' + name;
    } else if (const char* value = getenv(variable)) {
        std::string list = value;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find_first_of(";:", start);
            if (end == std::string::npos)
                end = list.size();
            std::string dir = list.substr(start, end - start);
            start = end + 1;
            if (dir.empty())
                continue;
            std::string path = dir.back() == '/' ? dir + name : dir + '/' + name;
            if (opens(path)) {
                candidate = path;
                break;
            }
        }
    }
    if (!candidate)
        return std::nullopt;
    // One level of symbolic link is followed.
    struct stat st;
    if (lstat(candidate->c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (std::optional<std::string> target = link_target(*candidate)) {
            if (!target->empty() && (*target)[0] == '/') {
                candidate = *target;
            } else if (!target->empty()) {
                std::string joined = candidate->substr(0, candidate->rfind('/') + 1) + *target;
                canonical_path(joined);
                candidate = joined;
            }
        }
    }
    return candidate;
}

std::optional<std::string> find_program_dir(const char* argv0)
{
    RuntimeState& rt = kernel().runtime;
    std::string name = argv0 ? argv0 : "";
    std::optional<std::string> dir;
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        dir = name.substr(0, slash);
    } else if (std::optional<std::string> path = find_in_path(name, "PATH")) {
        size_t s = path->rfind('/');
        if (s != std::string::npos)
            dir = path->substr(0, s);
    }
    rt.have_program_dir = dir.has_value();
    rt.program_dir = dir.value_or("");
    return dir;
}
