// Binary field writer and reader of object files, code files and design
// images. A format lists field types only, in steps of three characters:
// an introducer ('%', not examined), the type letter and a separator
// (',' or a line end; not stored). Letters:
//   c  1 byte (low byte of an integer)
//   d  4-byte little-endian signed integer      l  the same (element counts)
//   f  8-byte little-endian IEEE double
//   s  text with its terminating NUL (at most 1023 characters when read)
// Examples: bprintf(out, "%d,%d\n", 12, 7); bscanf("%d,%s\n", &id, &text).
//
// Faults end the program through fatal(): a letter other than c d f l s, a
// step without separator, or a value that does not fit its letter
// ("C0034 : Internal error: bprintf" / "... bscanf"); a short write
// ("C0144 : Error writing object file"); a short read or end of file inside
// a field ("C0190 : Error reading object file"); a text longer than 1023
// characters ("C0179 : Invalid object file").
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace tarn {

constexpr std::size_t max_stored_text = 1023;

namespace binio_detail {

// Walks the steps of a format; `reader` selects the internal-error text.
class Steps {
public:
    Steps(const char* format, bool reader) : p_(format), reader_(reader) {}
    // Letter of the next step (checked), or 0 at the end of the format.
    char next();
    // Steps past the separator of the step just done.
    void separator();
    // Fails when the format has a step left that got no value.
    void finish();
    [[noreturn]] void internal_error() const;

private:
    const char* p_;
    bool reader_;
};

void put_integer(std::FILE* out, Steps& steps, char letter, long long value);
void put_real(std::FILE* out, Steps& steps, char letter, double value);
void put_text(std::FILE* out, Steps& steps, char letter, std::string_view text);

void get_field(Steps& steps, char letter, std::int32_t* to);
void get_field(Steps& steps, char letter, std::uint32_t* to);
void get_field(Steps& steps, char letter, std::uint8_t* to);
void get_field(Steps& steps, char letter, double* to);
void get_field(Steps& steps, char letter, std::string* to);

template <class T>
void put_one(std::FILE* out, Steps& steps, const T& value) {
    char letter = steps.next();
    if (letter == 0) steps.internal_error();
    if constexpr (std::is_integral_v<T> || std::is_enum_v<T>)
        put_integer(out, steps, letter, static_cast<long long>(value));
    else if constexpr (std::is_floating_point_v<T>)
        put_real(out, steps, letter, static_cast<double>(value));
    else
        put_text(out, steps, letter, std::string_view(value));
    steps.separator();
}

template <class T>
void get_one(Steps& steps, T* to) {
    char letter = steps.next();
    if (letter == 0) steps.internal_error();
    get_field(steps, letter, to);
    steps.separator();
}

}  // namespace binio_detail

// Writes one field per step of `format` to `out`.
template <class... Args>
void bprintf(std::FILE* out, const char* format, const Args&... values) {
    binio_detail::Steps steps(format, false);
    (binio_detail::put_one(out, steps, values), ...);
    steps.finish();
}

namespace binio_detail {
void put_int32_through_stream(std::FILE* out, std::uint32_t value);
}  // namespace binio_detail

// Several "%d" fields in a row, written without a format to read: the
// writers' most frequent fields. Inline, and straight into the stream's
// buffer while it has room for all (the test is putc_unlocked's own, on the
// same two pointers), with one advance of its pointer: a call, or a store
// of the pointer, per four bytes costs more than the copy.
template <class... Ints>
inline void bput_int32s(std::FILE* out, Ints... values) {
    constexpr std::ptrdiff_t size = 4 * sizeof...(values);
#if defined(__GLIBC__)
    if (out && out->_IO_write_end - out->_IO_write_ptr >= size) [[likely]] {
        auto* to = reinterpret_cast<unsigned char*>(out->_IO_write_ptr);
        auto store = [&to](std::int32_t value) {
            auto bits = static_cast<std::uint32_t>(value);
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(to, &bits, 4);
            } else {
                for (int i = 0; i < 4; ++i) to[i] = static_cast<unsigned char>(bits >> (8 * i));
            }
            to += 4;
        };
        (store(static_cast<std::int32_t>(values)), ...);
        out->_IO_write_ptr += size;
        return;
    }
#endif
    (binio_detail::put_int32_through_stream(out, static_cast<std::uint32_t>(values)), ...);
}

// One "%d" field.
inline void bput_int32(std::FILE* out, std::int32_t value) { bput_int32s(out, value); }

namespace binio_detail {
std::uint32_t get_int32_through_stream(std::FILE* in);
}  // namespace binio_detail

// One "%d" field, as bscanf reads it: the readers' most frequent field.
// Inline, and straight from the stream's buffer while it holds the four
// bytes (the test is getc_unlocked's own, on the same two pointers).
inline std::int32_t bget_int32(std::FILE* in) {
#if defined(__GLIBC__)
    if (in && in->_IO_read_end - in->_IO_read_ptr >= 4) [[likely]] {
        const auto* from = reinterpret_cast<const unsigned char*>(in->_IO_read_ptr);
        std::uint32_t bits;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&bits, from, 4);
        } else {
            bits = static_cast<std::uint32_t>(from[0]) | static_cast<std::uint32_t>(from[1]) << 8 |
                   static_cast<std::uint32_t>(from[2]) << 16 |
                   static_cast<std::uint32_t>(from[3]) << 24;
        }
        in->_IO_read_ptr += 4;
        return static_cast<std::int32_t>(bits);
    }
#endif
    return static_cast<std::int32_t>(binio_detail::get_int32_through_stream(in));
}

// Reads one field per step of `format` from the current object file.
template <class... Args>
void bscanf(const char* format, Args*... to) {
    binio_detail::Steps steps(format, true);
    (binio_detail::get_one(steps, to), ...);
    steps.finish();
}

}  // namespace tarn
