// TEXTIO on the file table: lines read and written, and the READ and WRITE
// of the TEXTIO kinds on LINE values.
#include "kernel/files/textio.h"

#include <strings.h>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "kernel/cancel_guard.h"
#include "kernel/files/vhdl_files.h"
#include "kernel/front_end.h"
#include "kernel/runtime.h"

namespace {

// Longest text that a line operation handles at once.
constexpr size_t kMaxText = 1023;
// Widths and digits beyond these cannot change the first kMaxText characters.
constexpr int32_t kMaxWidth = 4096;
constexpr int32_t kMaxDigits = 1100;

// An empty line is the null array 1 to 0 with no data, the same state that set_line_text leaves
// for an empty text.
text_line* new_line() {
    auto* l = static_cast<text_line*>(sim_alloc(sizeof(text_line)));
    *l = {nullptr, 1, 1, 0, 0};
    return l;
}

// A null line and one with no positive length both count as empty, so callers need no test of
// their own.
size_t line_length(const text_line* l) { return l && l->length > 0 ? size_t(l->length) : 0; }

// The length keeps its old value, so the caller must set a new one or free the record itself.
void free_line_data(text_line* l) {
    if (l->length > 0) std::free(l->data);
    l->data = nullptr;
}

// Overwrites the data pointer without freeing it, so earlier text must be released first, as
// textio_readline does.
void set_line_text(text_line* l, const std::string& text) {
    l->data = nullptr;
    if (!text.empty()) {
        l->data = static_cast<uint8_t*>(sim_alloc(static_cast<uint32_t>(text.size())));
        std::memcpy(l->data, text.data(), text.size());
    }
    l->direction = 1;
    l->left = 1;
    l->right = l->length = static_cast<int32_t>(text.size());
}

// The next line of a file, at most kMaxText characters of it, cut at its
// first carriage return or line feed.
std::string read_line_piece(vhdl_file& f) {
    std::string s;
    if (f.stream == stdin) {
        // The returned text belongs to the caller and is freed here once it is copied.
        char* text = textio_read_line();
        s = text;
        std::free(text);
        // Tested before the text is cut at a line end, so what counts is whether the console gave
        // any character at all.
        if (s.empty()) f.console_ended = true;
    } else {
        int c;
        // The rest of a longer line stays in the stream for the next call: a line of 1500
        // characters arrives as 1023 and then 477. One of exactly 1023 is followed by an empty
        // piece, since its line feed is still unread.
        while (s.size() < kMaxText && (c = getc_unlocked(f.stream)) != EOF) {
            s += static_cast<char>(c);
            if (c == '\n') break;
        }
        // Counted before the cut below, because the line feed was taken from the file too.
        f.position += s.size();
    }
    size_t end = s.find_first_of("\r\n");
    if (end != std::string::npos) s.resize(end);
    return s;
}

// A missing entry and a closed file are reported alike, with the caller's message. On null the
// caller has to return without further effect.
vhdl_file* text_file(int32_t number, const char* message) {
    vhdl_file* f = find_vhdl_file(number);
    if (!f || !f->open) {
        error_message(message);
        return nullptr;
    }
    return f;
}

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The first vsnprintf, which only measures, uses up its argument list, so the second one needs
    // a copy made beforehand.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    // The extra byte is for the terminating NUL, which lands on the terminator that the string
    // already has. The length comes from the count, so a NUL printed by %c stays in the text.
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, format, again);
    va_end(again);
    return s;
}

// The conversion of a WRITE: '%', the justification and width, the digits
// when given, and the conversion letter.
std::string conversion(bool left, int32_t width, int32_t digits, char letter) {
    // Left, width 8, 2 digits and 'f' give "%-8.2f". A width or digit count of 0 is left out, so
    // printf uses its defaults.
    std::string f = "%";
    if (left) f += '-';
    if (width > 0) f += std::to_string(width);
    if (digits > 0) {
        f += '.';
        f += std::to_string(digits);
    }
    return f + letter;
}

// The characters of a (data, direction, bound, bound, length) value.
const uint8_t* vector_data(const uint32_t* value, size_t* count) {
    // The length is the fifth word and is cut to kMaxText, which bounds what a single WRITE can
    // copy.
    int32_t n = static_cast<int32_t>(value[4]);
    *count = n > 0 ? (size_t(n) < kMaxText ? size_t(n) : kMaxText) : 0;
    return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(value[0]));
}

std::string vector_text(uint32_t address, bool bits) {
    const auto* value = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(address));
    size_t n;
    const uint8_t* data = vector_data(value, &n);
    std::string s(n, '\0');
    // A bit is stored as a byte with its value, so it must be turned into a digit, while string
    // elements already are characters.
    for (size_t i = 0; i < n; ++i) s[i] = bits ? (data[i] ? '1' : '0') : static_cast<char>(data[i]);
    return s;
}

// A real as "%E" with the mantissa's trailing zeros (and a bare point)
// removed, blanks put back up to the width.
std::string exponent_text(double value, bool left, int32_t width) {
    // 1.5 is first "1.500000E+00" and then "1.5E+00"; 2.0 becomes "2E+00". With width 12, removing
    // the zeros leaves 7 characters and 5 blanks are put back. Infinity has no 'E' in its text and
    // passes unchanged.
    std::string t = formatted(conversion(left, width, 0, 'E').c_str(), value);
    size_t e = t.find('E');
    if (e != std::string::npos) {
        size_t p = e;
        while (p > 0 && t[p - 1] == '0') --p;
        if (p > 0 && t[p - 1] == '.') --p;
        t.erase(p, e - p);
    }
    if (width > 0 && t.size() < size_t(width))
        t.insert(left ? t.size() : 0, size_t(width) - t.size(), ' ');
    return t;
}

std::string time_write_text(const sim_time* time, const sim_time* unit, bool left, int32_t width) {
    std::string number, name;
    // Times are counted in femtoseconds; without a unit the value is written in fs.
    sim_time u = unit ? *unit : 1;
    // Minutes and hours are no powers of ten, so the value is divided by the unit itself.
    if (u == 60000000000000000ull || u == 3600000000000000000ull) {
        number = formatted("%g", double(*time) / double(u));
        name = u == 60000000000000000ull ? " min" : " hr";
    } else {
        // The small addend keeps a logarithm that comes out just below a whole number from being
        // rounded down: a unit of 1000000000 must give 9, not 8.
        int k = u ? static_cast<int>(std::floor(std::log10(double(u)) + 1e-9)) : 0;
        number = time_in_unit_text(time, k);
        name = k >= 15   ? " sec"
               : k >= 12 ? " ms"
               : k >= 9  ? " us"
               : k >= 6  ? " ns"
               : k >= 3  ? " ps"
                         : " fs";
    }
    // Three places are kept for the blank and a two-letter unit: with width 10 the number is set
    // in 7 and " ns" fills the rest.
    if (!left) return formatted("%*s", width > 2 ? width - 3 : 0, number.c_str()) + name;
    std::string t = formatted("%-*s", width > 0 ? width : 0, number.c_str());
    // The unit overwrites the padding behind the number, so "5" in width 8 becomes "5 ns" and four
    // blanks. When too little padding is left, only that much is replaced and the text grows.
    t.replace(number.size(), std::min(name.size(), t.size() - number.size()), name);
    return t;
}

// The kind decides what the value word is: bits, integers, booleans and characters are in it
// directly, while vectors, strings, reals and times are at the address it holds. The extra word is
// the digit count of a real or the address of a time's unit.
std::string write_text(uint32_t kind, uint32_t value, bool left, int32_t width, uint32_t extra) {
    auto scalar = [&](char letter, auto v) {
        return formatted(conversion(left, width, 0, letter).c_str(), v);
    };
    switch (kind) {
    // Only the low byte of the word is looked at, since bits, booleans and characters are single
    // bytes.
    case TEXTIO_BIT: return scalar('d', (value & 0xff) ? 1 : 0);
    case TEXTIO_INTEGER: return scalar('d', static_cast<int32_t>(value));
    case TEXTIO_BOOLEAN: return scalar('s', (value & 0xff) ? "TRUE" : "FALSE");
    case TEXTIO_CHARACTER: return scalar('c', static_cast<int>(value & 0xff));
    case TEXTIO_BIT_VECTOR: return scalar('s', vector_text(value, true).c_str());
    case TEXTIO_STRING: {
        // Characters go in as they are, NUL included.
        std::string s = vector_text(value, false);
        if (width > 0 && s.size() < size_t(width))
            s.insert(left ? s.size() : 0, size_t(width) - s.size(), ' ');
        return s;
    }
    case TEXTIO_REAL: {
        float r;
        std::memcpy(&r, reinterpret_cast<const void*>(static_cast<uintptr_t>(value)), 4);
        int32_t digits = static_cast<int32_t>(extra);
        if (digits > kMaxDigits) digits = kMaxDigits;
        // A positive digit count selects fixed-point form; otherwise the real is written with an
        // exponent.
        if (digits > 0) return formatted(conversion(left, width, digits, 'f').c_str(), double(r));
        return exponent_text(r, left, width);
    }
    case TEXTIO_TIME:
        return time_write_text(reinterpret_cast<const sim_time*>(static_cast<uintptr_t>(value)),
                               reinterpret_cast<const sim_time*>(static_cast<uintptr_t>(extra)),
                               left, width);
    default: fatal_error("S0001 : Internal error: textio_write");
    }
}

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

size_t skip_blanks(const std::string& s, size_t i) {
    while (i < s.size() && is_blank(s[i])) ++i;
    return i;
}

size_t skip_digits(const std::string& s, size_t i) {
    while (i < s.size() && is_digit(s[i])) ++i;
    return i;
}

// Each reader gives the count of characters consumed, or 0 on failure
// (every successful read consumes at least one character, except a string
// or bit vector of length 0, which gives `kEmpty`).
constexpr size_t kFailed = 0;
// The largest size_t cannot be a real count, because the text handed to the readers has at most
// kMaxText characters.
constexpr size_t kEmpty = ~size_t(0);

size_t read_bit(const std::string& s, uint8_t* value) {
    size_t i = skip_blanks(s, 0);
    if (i >= s.size() || (s[i] != '0' && s[i] != '1')) return kFailed;
    *value = s[i] == '1';
    return i + 1;
}

// The value is the same five-word descriptor that vector_data reads. Its length, not the text,
// decides how many characters are wanted.
size_t read_vector(const std::string& s, uint32_t* value, bool bits, size_t line_length) {
    auto* data = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(value[0]));
    int32_t length = static_cast<int32_t>(value[4]);
    size_t n = length > 0 ? size_t(length) : 0;
    if (!bits) {
        // Strings take the characters as they stand, leading blanks included.
        size_t have = s.size() < n ? s.size() : n;
        if (have) std::memcpy(data, s.data(), have);
        // Reading "ab" into a string of length 4 stores "ab" and two blanks, yet it fails, so the
        // line is not shortened.
        if (n > have && line_length < n) {
            std::memset(data + have, ' ', n - have);
            return kFailed;
        }
        return n ? n : kEmpty;
    }
    size_t i = skip_blanks(s, 0), count = 0;
    while (count < n && i + count < s.size() && (s[i + count] == '0' || s[i + count] == '1'))
        ++count;
    // All digits are counted before any is stored, so a failed read leaves the target unchanged.
    // Digits beyond the wanted length stay on the line.
    if (count != n) return kFailed;
    for (size_t k = 0; k < n; ++k) data[k] = s[i + k] == '1';
    return i + n ? i + n : kEmpty;
}

// Upper and lower case are equal, and what follows the word is not checked: "trueX" reads as true
// and leaves "X".
size_t read_boolean(const std::string& s, uint8_t* value) {
    size_t i = skip_blanks(s, 0);
    if (s.size() - i >= 4 && strncasecmp(s.c_str() + i, "true", 4) == 0) {
        *value = 1;
        return i + 4;
    }
    if (s.size() - i >= 5 && strncasecmp(s.c_str() + i, "false", 5) == 0) {
        *value = 0;
        return i + 5;
    }
    return kFailed;
}

size_t read_integer(const std::string& s, uint8_t* place) {
    size_t i = skip_blanks(s, 0);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    size_t end = skip_digits(s, i);
    if (end == i) return kFailed;
    int64_t v = 0;
    for (size_t k = i; k < end; ++k) {
        v = v * 10 + (s[k] - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the number is.
        // The limit is one above the largest integer, to let -2147483648 through.
        if (v > int64_t(INT32_MAX) + 1) return kFailed;  // beyond INTEGER
    }
    if (negative) v = -v;
    // Now that the sign is known, 2147483648 without a minus is rejected.
    if (v > INT32_MAX) return kFailed;
    int32_t n = static_cast<int32_t>(v);
    std::memcpy(place, &n, 4);
    return end;
}

size_t read_real(const std::string& s, uint8_t* place) {
    size_t start = skip_blanks(s, 0), i = start;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t whole = skip_digits(s, i);
    size_t end = whole;
    if (end < s.size() && s[end] == '.') end = skip_digits(s, end + 1);
    // Accepts "12", "12." and ".5", but not a lone point or sign: there the whole part is empty
    // and the end is at most one place behind it.
    if (whole == i && end <= whole + 1) return kFailed;  // no digit
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        size_t e = end + 1;
        if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
        size_t digits = skip_digits(s, e);
        // An exponent counts only if it has a digit, so "3e" reads as 3 and leaves "e" on the
        // line.
        if (digits > e) end = digits;
    }
    // strtof sees only the checked characters; on the rest of the line it would also accept forms
    // such as hexadecimal numbers.
    float r = std::strtof(s.substr(start, end - start).c_str(), nullptr);
    std::memcpy(place, &r, 4);
    return end;
}

bool time_unit_known(const std::string& unit) {
    static const char* const kUnits[] = {"fs", "ps", "ns", "us", "ms", "sec", "min", "hr"};
    for (const char* u : kUnits)
        if (unit == u) return true;
    return false;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Takes a number with or without a unit, or a unit name alone that stands for one of it. The
// target is written only once the whole text has been accepted.
size_t read_time(const std::string& s, uint8_t* place) {
    size_t i = skip_blanks(s, 0);
    sim_time t = 0;
    if (i < s.size() && is_digit(s[i])) {
        size_t end = skip_digits(s, i);
        if (end < s.size() && s[end] == '.') end = skip_digits(s, end + 1);
        size_t word = skip_blanks(s, end), word_end = word;
        while (word_end < s.size() && std::isalpha(static_cast<unsigned char>(s[word_end])))
            ++word_end;
        std::string text = s.substr(i, end - i);
        if (word_end > word) {
            std::string unit = lower(s.substr(word, word_end - word));
            // A word behind the number must be a unit: "5 abc" fails as a whole and is not read as
            // 5 with the word left over.
            if (!time_unit_known(unit)) return kFailed;
            text += " " + unit;
        } else {
            // Without a unit, the blanks behind the number stay on the line.
            word_end = end;
        }
        if (!parse_time(text.c_str(), &t)) return kFailed;
        std::memcpy(place, &t, 8);
        return word_end;
    }
    static const struct {
        const char* name;
        sim_time fs;
    } kBare[] = {{"fs", 1},
                 {"ps", 1000},
                 {"ns", 1000000},
                 {"us", 1000000000},
                 {"ms", 1000000000000},
                 {"sec", 1000000000000000},
                 {"min", 60000000000000000}};
    for (const auto& u : kBare) {
        size_t n = std::strlen(u.name);
        // " ns" gives 1000000 fs and consumes 3 characters. Only the beginning is compared, so
        // further letters stay on the line.
        if (s.size() - i >= n && strncasecmp(s.c_str() + i, u.name, n) == 0) {
            std::memcpy(place, &u.fs, 8);
            return i + n;
        }
    }
    return kFailed;
}

size_t read_kind(uint32_t kind, const std::string& s, uint8_t* value, size_t length) {
    switch (kind) {
    case TEXTIO_BIT: return read_bit(s, value);
    case TEXTIO_BIT_VECTOR: return read_vector(s, reinterpret_cast<uint32_t*>(value), true, length);
    case TEXTIO_BOOLEAN: return read_boolean(s, value);
    case TEXTIO_CHARACTER:
        // A character is taken without skipping blanks, because a blank is itself a valid value.
        if (s.empty()) return kFailed;
        *value = static_cast<uint8_t>(s[0]);
        return 1;
    case TEXTIO_INTEGER: return read_integer(s, value);
    case TEXTIO_REAL: return read_real(s, value);
    case TEXTIO_STRING: return read_vector(s, reinterpret_cast<uint32_t*>(value), false, length);
    case TEXTIO_TIME: return read_time(s, value);
    default: fatal_error("S0001 : Internal error: textio_read");
    }
}

// Removes the first `n` characters of a line.
void consume(text_line* l, size_t n) {
    size_t length = line_length(l);
    std::memmove(l->data, l->data + n, length - n);
    l->length = static_cast<int32_t>(length - n);
    // The left bound stays and the right one moves towards it: taking 3 characters turns 1 to 10
    // into 1 to 7, and 10 downto 1 into 10 downto 4.
    l->right = static_cast<int32_t>(static_cast<uint32_t>(l->right) +
                                    (l->direction ? 0u - uint32_t(n) : uint32_t(n)));
}

}  // namespace

// The unit is 10^k femtoseconds: 2500000 with k = 6 gives "2.5".
std::string time_in_unit_text(const sim_time* time, int k) {
    return formatted("%g", double(*time) / std::pow(10.0, k));
}

ORV_TEXTIO_SERVICE void textio_readline(int32_t number, text_line** line) {
    without_cancellation([&] {
        vhdl_file* f = text_file(number, "S0017 : Attempt to read an unopened file");
        // This return leaves only the lambda; the caller's line is unchanged when the file is not
        // open.
        if (!f) return;
        std::string text = read_line_piece(*f);
        // An existing record is reused and just its text replaced, so the caller's pointer stays
        // the same.
        if (!*line)
            *line = new_line();
        else
            free_line_data(*line);
        set_line_text(*line, text);
    });
}

ORV_TEXTIO_SERVICE void textio_writeline(int32_t number, text_line** line) {
    without_cancellation([&] {
        vhdl_file* f = text_file(number, "S0017 : Attempt write to an unopened file");
        if (!f) return;
        std::string text;
        // A null line writes an empty line to the file and stays null. Any other is released and
        // replaced by a new empty one, so the old pointer must not be used afterwards.
        if (text_line* l = *line) {
            size_t n = line_length(l);
            text.assign(reinterpret_cast<const char*>(l->data), n < kMaxText ? n : kMaxText);
            free_line_data(l);
            std::free(l);
            *line = new_line();
        }
        // The console routine gets the text without a line feed, while a file gets one appended
        // below.
        if (f->stream == stdout) {
            textio_write_line(text.c_str());
            return;
        }
        text += '\n';
        write_file_bytes(*f, text.data(), text.size());
    });
}

ORV_TEXTIO_SERVICE void textio_read(uint32_t selector, text_line** line, uint8_t* value,
                                    uint8_t* good) {
    without_cancellation([&] {
        text_line* l = *line;
        size_t consumed = kFailed;
        // Reading from a null line is a failed read, not an error.
        if (l) {
            size_t n = line_length(l);
            std::string text(reinterpret_cast<const char*>(l->data), n < kMaxText ? n : kMaxText);
            // The full length goes along with the cut text, so that read_vector can tell a short
            // line from a long one that was cut.
            consumed = read_kind(selector & 0xff, text, value, n);
            // After a failure the line keeps all its characters, so the program can try another
            // kind on the same text.
            if (consumed != kFailed && consumed != kEmpty) consume(l, consumed);
        }
        // The result is stored only if the selector says that the call passed a place for it;
        // otherwise a failure is not reported here.
        if ((selector & kTextioGoodGiven) && good) *good = consumed != kFailed;
    });
}

ORV_TEXTIO_SERVICE void textio_write(uint32_t kind, text_line** line, uint32_t value,
                                     int32_t justification, int32_t width, uint32_t extra) {
    without_cancellation([&] {
        // A negative width counts as none, and both limits apply before the width reaches a printf
        // conversion.
        if (width < 0) width = 0;
        if (width > kMaxWidth) width = kMaxWidth;
        std::string text = write_text(kind, value, justification != 0, width, extra);
        if (text.size() > kMaxText) text.resize(kMaxText);
        // The line is created before the test for empty text, so writing an empty string to a null
        // line still leaves a valid empty line.
        if (!*line) *line = new_line();
        if (text.empty()) return;
        text_line* l = *line;
        size_t old = line_length(l);
        // The text is appended through a new buffer, and the old one is freed only after its
        // characters are copied.
        auto* data = static_cast<uint8_t*>(sim_alloc(static_cast<uint32_t>(old + text.size())));
        if (old) std::memcpy(data, l->data, old);
        std::memcpy(data + old, text.data(), text.size());
        free_line_data(l);
        l->data = data;
        // The right bound grows with the length: 1 to 5 plus 3 characters is 1 to 8.
        l->right = static_cast<int32_t>(static_cast<uint32_t>(l->right) + uint32_t(text.size()));
        l->length = static_cast<int32_t>(old + text.size());
    });
}

// A null line is also at its end, so a loop that reads until then stops at once.
ORV_TEXTIO_SERVICE int32_t textio_endline(const text_line* line) { return line_length(line) == 0; }
