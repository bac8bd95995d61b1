/*
 * Takes paths apart and puts them together as plain text, and asks the system only for the working
 * directory and for opening files. base_name, strip_directory and extension_dot all start from
 * last_component, and both extension functions go through extension_dot, so a dot in a directory
 * name is not taken for an extension. make_absolute puts the working directory in front and then
 * hands over to clean_path, which acts only on paths that begin with '/'. The string_view results
 * point into the caller's text, which has to outlive them.
 */
#include "paths/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace paths {

std::string join_path(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

std::size_t last_component(std::string_view path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string_view base_name(std::string_view path) { return path.substr(last_component(path)); }

std::optional<std::string> directory_part(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

void strip_directory(std::string& path) { path.erase(0, last_component(path)); }

std::size_t extension_dot(std::string_view path) {
    std::size_t dot = path.rfind('.');
    // The last '.' may lie in a directory: in "lib.d/cell" it is at 3 and the last component
    // begins at 6, so there is no extension.
    if (dot == std::string_view::npos || dot < last_component(path)) return std::string_view::npos;
    return dot;
}

bool add_extension(std::string& path, std::string_view extension) {
    if (extension_dot(path) != std::string_view::npos) return false;
    path += '.';
    path += extension;
    return true;
}

void strip_extension(std::string& path) {
    std::size_t dot = extension_dot(path);
    if (dot != std::string_view::npos) path.resize(dot);
}

void clean_path(std::string& path) {
    if (path.empty() || path[0] != '/') return;
    // The steps are views into path, so path may be replaced only after the result is built in a
    // string of its own.
    std::vector<std::string_view> steps;
    std::string_view rest(path);
    bool trailing_slash = false;
    while (!rest.empty()) {
        // Each round begins at a '/': the first character was checked above, and the cut below
        // leaves the next '/' in rest.
        rest.remove_prefix(1);  // the '/'
        std::size_t end = rest.find('/');
        std::string_view step = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        const bool last = rest.empty();
        if (step == "..") {
            if (!steps.empty()) steps.pop_back();
        } else if (!step.empty() && step != ".") {
            steps.push_back(step);
        }
        if (last) trailing_slash = step.empty() || step == "." || step == "..";
    }
    std::string out;
    for (std::string_view step : steps) {
        out += '/';
        out += step;
    }
    // When every step was dropped, as for "/a/..", the root alone is left.
    if (out.empty() || trailing_slash) out += '/';
    path = std::move(out);
}

std::optional<std::string> working_directory() {
    std::string buffer(256, '\0');
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return std::nullopt;
        // ERANGE means that the buffer was too short, so it doubles from 256 to 512 and so on.
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

void make_absolute(std::string& path) {
    if (path.empty() || path[0] != '/') {
        if (std::optional<std::string> cwd = working_directory()) path = join_path(*cwd, path);
    }
    clean_path(path);
}

std::vector<std::string_view> split_search_path(std::string_view list,
                                                std::string_view separators) {
    std::vector<std::string_view> entries;
    while (true) {
        std::size_t end = list.find_first_of(separators);
        std::string_view entry = list.substr(0, end);
        if (!entry.empty()) entries.push_back(entry);
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return entries;
}

std::FILE* open_file(const std::string& path, const char* mode, opened_files accept) {
    const bool regular_only = accept == opened_files::regular_only;
    struct stat info;
    // Checked before the open too, so that a FIFO cannot block it.
    if (regular_only && (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))) return nullptr;
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (!file) return nullptr;
    // The open file itself is checked, since the name may refer to something else by now and fopen
    // can succeed on a directory.
    if (fstat(fileno(file), &info) == 0 &&
        (S_ISDIR(info.st_mode) || (regular_only && !S_ISREG(info.st_mode)))) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

}  // namespace paths
