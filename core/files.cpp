// Fatal errors, the file search, absolute and cleaned paths, the program
// directory and file-name extensions.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/files.h"
#include "core/host.h"

namespace tarn {

void fatal(std::string_view message) {
    CoreContext* c = installed_core();
    if (c && c->host) {
        c->host->print_error(message);
        c->host->abort_compile();
    } else {
        std::fwrite(message.data(), 1, message.size(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    std::exit(1);
}

std::string format_message(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

namespace {

// Opens `path` with `mode`; a directory does not count as a file, and with
// `regular_only` nothing but a regular file does (a FIFO is never opened,
// so it cannot block).
std::FILE* open_file(const std::string& path, const char* mode, opened_files accept) {
    if (accept == opened_files::regular_only) {
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (!file) return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// `directory` and `name` joined by one '/'.
std::string join(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

std::FILE* search(const std::string& name, const char* mode, std::string* found,
                  opened_files accept) {
    if (std::FILE* file = open_file(name, mode, accept)) {
        if (found) *found = name;
        return file;
    }
    CoreContext& c = core();
    const char* setting = nullptr;
    if (c.search_path)
        setting = c.search_path->c_str();
    else
        setting = std::getenv("VHDLPATH");
    if (setting) {
        std::string_view rest(setting);
        while (true) {
            std::size_t end = rest.find(';');
            std::string_view entry = rest.substr(0, end);
            // An empty entry names no directory.
            if (!entry.empty()) {
                std::string candidate = join(entry, name);
                if (std::FILE* file = open_file(candidate, mode, accept)) {
                    if (found) *found = std::move(candidate);
                    return file;
                }
            }
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
    }
    if (c.program_dir) {
        std::string candidate = *c.program_dir + "/lib/" + name;
        if (std::FILE* file = open_file(candidate, mode, accept)) {
            if (found) *found = std::move(candidate);
            return file;
        }
    }
    return nullptr;
}

std::optional<std::string> working_directory() {
    std::string buffer(256, '\0');
    while (true) {
        if (getcwd(buffer.data(), buffer.size())) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        if (errno != ERANGE) return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

std::FILE* search_open(const std::string& name, const char* mode, std::string* found,
                       opened_files accept) {
    return search(name, mode, found, accept);
}

std::optional<std::string> search_path(const std::string& name) {
    std::string found;
    std::FILE* file = search(name, "r", &found, opened_files::regular_only);
    if (!file) return std::nullopt;
    std::fclose(file);
    return found;
}

void make_absolute(std::string& path) {
    if (path.empty() || path[0] != '/') {
        if (std::optional<std::string> cwd = working_directory()) path = join(*cwd, path);
    }
    clean_path(path);
}

void clean_path(std::string& path) {
    if (path.empty() || path[0] != '/') return;
    std::string out;
    out.reserve(path.size());
    std::string_view in(path);
    std::size_t i = 0;
    while (i < in.size()) {
        if (in.compare(i, 3, "/./") == 0) {
            i += 2;   // the following '/' is copied normally
        } else if (in.compare(i, 4, "/../") == 0) {
            std::size_t slash = out.rfind('/');
            out.resize(slash == std::string::npos ? 0 : slash);
            i += 3;
        } else {
            out += in[i++];
        }
    }
    path = std::move(out);
}

std::optional<std::string> locate_program(const char* full_name, const std::string& file_name,
                                          const char* env_var) {
    std::optional<std::string> result;
    std::FILE* file = nullptr;
    if (full_name && (file = open_file(full_name, "r", opened_files::regular_only))) {
        result = full_name;
    } else if ((file = open_file(file_name, "r", opened_files::regular_only))) {
        if (std::optional<std::string> cwd = working_directory()) {
            result = join(*cwd, file_name);
        } else {
            std::fclose(file);
            file = nullptr;
        }
    }
    if (!file && env_var) {
        if (const char* value = std::getenv(env_var)) {
            std::string_view rest(value);
            while (!file) {
                std::size_t end = rest.find_first_of(";:");
                std::string_view entry = rest.substr(0, end);
                if (!entry.empty()) {
                    std::string candidate = join(entry, file_name);
                    file = open_file(candidate, "r", opened_files::regular_only);
                    if (file) result = std::move(candidate);
                }
                if (end == std::string_view::npos) break;
                rest.remove_prefix(end + 1);
            }
        }
    }
    if (!file) return std::nullopt;
    std::fclose(file);
    if (char* real = realpath(result->c_str(), nullptr)) {
        result = real;
        std::free(real);
    }
    return result;
}

std::optional<std::string> find_program_dir(const char* program_name) {
    std::string name = program_name ? program_name : "";
    std::size_t slash = name.rfind('/');
    std::optional<std::string> located =
        slash == std::string::npos ? locate_program(nullptr, name, "PATH")
                                   : locate_program(name.c_str(), name.substr(slash + 1), "PATH");
    CoreContext& c = core();
    c.program_dir.reset();
    if (located) {
        std::size_t cut = located->rfind('/');
        if (cut != std::string::npos) c.program_dir = located->substr(0, cut);
    }
    return c.program_dir;
}

namespace {
// Position of the '.' that begins the extension of the last component.
std::size_t extension_dot(const std::string& path) {
    std::size_t at = path.find_last_of("./");
    if (at != std::string::npos && path[at] == '.') return at;
    return std::string::npos;
}
}  // namespace

void add_extension(std::string& path, std::string_view extension) {
    if (extension_dot(path) != std::string::npos) return;
    path += '.';
    path += extension;
}

void strip_extension(std::string& path) {
    std::size_t dot = extension_dot(path);
    if (dot != std::string::npos) path.resize(dot);
}

std::string lower_copy(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

}  // namespace tarn
