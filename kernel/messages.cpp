// Formatted kernel messages, passed to the front end's hooks.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "kernel/front_end.h"
#include "kernel/runtime.h"

namespace {

std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures the text, and does so on the copy, because vsnprintf uses up
    // the list it is given and the second pass still needs args.
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error or an empty result (n of 0 or below) gives an empty string and skips the
    // second pass.
    std::string text(n > 0 ? n : 0, '\0');
    if (n > 0) vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

}  // namespace

void error_messagef(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    error_message(text.c_str());
}

void fatal_errorf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    fatal_error(text.c_str());
}

// Compares like strncmp but without regard to case, over at most n characters. "ab" and "ABC" are
// equal for n = 2; for n = 3 the terminator of a meets 'C' and the result is -1.
int name_ncompare(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        int ca = toupper(static_cast<unsigned char>(a[i]));
        int cb = toupper(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}
