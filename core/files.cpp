// Fatal errors, the file search along the search path and the program
// directory.

#include <cstdarg>
#include <cstdlib>

#include "core/context.h"
#include "core/files.h"
#include "core/host.h"

namespace tarn {

// Asks installed_core(), not core(), because core() aborts when no context is installed. An error
// before start-up, or in a context without a host, thus still prints its message, on stdout.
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
    // The measuring pass below uses up `args`, so the writing pass needs its own copy, taken
    // beforehand.
    std::va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    // A zero length or a negative one (a formatting error) leaves the text empty.
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // The size passed counts the terminating null, which lands on the string's own terminator.
        // For "%d" with 42, length is 2 and the size passed is 3.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

namespace {

using paths::join_path;
using paths::open_file;

std::FILE* search(const std::string& name, const char* mode, std::string* found,
                  opened_files accept) {
    // Tries one candidate. `found` is written only on success, so a failed search leaves the
    // caller's string untouched.
    auto opened = [&](std::string candidate) -> std::FILE* {
        std::FILE* file = open_file(candidate, mode, accept);
        if (file && found) *found = std::move(candidate);
        return file;
    };
    if (std::FILE* file = opened(name)) return file;
    CoreContext& c = core();
    // A search_path that is set but empty still counts as a setting, so VHDLPATH is not consulted
    // then.
    const char* setting = c.search_path ? c.search_path->c_str() : std::getenv("VHDLPATH");
    if (setting) {
        for (std::string_view entry : paths::split_search_path(setting, ";"))
            if (std::FILE* file = opened(join_path(entry, name))) return file;
    }
    if (c.program_dir) {
        if (std::FILE* file = opened(join_path(join_path(*c.program_dir, "lib"), name)))
            return file;
    }
    return nullptr;
}

}  // namespace

std::FILE* search_open(const std::string& name, const char* mode, std::string* found,
                       opened_files accept) {
    return search(name, mode, found, accept);
}

std::optional<std::string> search_path(const std::string& name) {
    std::string found;
    // Opening is the test itself; the handle is closed again and only the path is kept.
    std::FILE* file = search(name, "r", &found, opened_files::regular_only);
    if (!file) return std::nullopt;
    std::fclose(file);
    return found;
}

// Throughout, a non-null `file` means `result` holds the path it was opened under. The handle
// serves as the success flag and is closed before the path is resolved.
std::optional<std::string> locate_program(const char* full_name, const std::string& file_name,
                                          const char* env_var) {
    std::optional<std::string> result;
    std::FILE* file = nullptr;
    if (full_name && (file = open_file(full_name, "r"))) {
        result = full_name;
    } else if ((file = open_file(file_name, "r"))) {
        if (std::optional<std::string> cwd = paths::working_directory()) {
            result = join_path(*cwd, file_name);
        } else {
            // Without the working directory no full path can be built. Dropping the handle makes
            // this count as not found, so the search along `env_var` below still runs.
            std::fclose(file);
            file = nullptr;
        }
    }
    if (!file && env_var) {
        if (const char* value = std::getenv(env_var)) {
            for (std::string_view entry : paths::split_search_path(value, ";:")) {
                std::string candidate = join_path(entry, file_name);
                if ((file = open_file(candidate, "r"))) {
                    result = std::move(candidate);
                    break;
                }
            }
        }
    }
    if (!file) return std::nullopt;
    std::fclose(file);
    // Given a null buffer, realpath allocates the result, hence the free. If it fails, the
    // unresolved path is returned.
    if (char* real = realpath(result->c_str(), nullptr)) {
        result = real;
        std::free(real);
    }
    return result;
}

// A name without a slash goes straight to the working directory and then PATH. One with a slash,
// such as "bin/tarnc", is first tried as given, then as "tarnc" in those places.
std::optional<std::string> find_program_dir(const char* program_name) {
    std::string name = program_name ? program_name : "";
    std::optional<std::string> located =
        name.find('/') == std::string::npos
            ? locate_program(nullptr, name, "PATH")
            : locate_program(name.c_str(), std::string(paths::base_name(name)), "PATH");
    CoreContext& c = core();
    // A failed lookup clears a directory recorded earlier, and the file search then skips its
    // "lib" step.
    c.program_dir = located ? paths::directory_part(*located) : std::nullopt;
    return c.program_dir;
}

std::string lower_copy(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

}  // namespace tarn
