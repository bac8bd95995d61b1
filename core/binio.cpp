// Binary field writer and reader.
#include <cstring>

#include "core/binio.h"
#include "core/context.h"
#include "core/files.h"

namespace tarn {
namespace binio_detail {

namespace {

[[noreturn]] void write_error() { fatal("C0144 : Error writing object file"); }

// Fields are a few bytes each and the program has one thread: they go
// straight into the stream's buffer, without its lock.
void write_bytes(std::FILE* out, const void* bytes, std::size_t size) {
    // The null test comes first because the buffer test below reads through the stream pointer.
    if (!out) write_error();
    const auto* p = static_cast<const unsigned char*>(bytes);
#if defined(__GLIBC__)
    // Room in the buffer: one copy, where putc would test it for each byte
    // (the test is putc_unlocked's own, on the same two pointers).
    if (static_cast<std::size_t>(out->_IO_write_end - out->_IO_write_ptr) >= size) {
        // Advancing the write pointer is what makes the copied bytes part of the stream; without
        // it the next field would overwrite them.
        std::memcpy(out->_IO_write_ptr, p, size);
        out->_IO_write_ptr += size;
        return;
    }
#endif
    // Longer fields, in practice texts, go out in one call. Up to 8 bytes go one by one, and a
    // size of 0 writes nothing.
    if (size > 8) {
        if (fwrite_unlocked(p, 1, size, out) != size) write_error();
        return;
    }
    for (std::size_t i = 0; i < size; ++i)
        if (putc_unlocked(p[i], out) == EOF) write_error();
}

// Shifting instead of copying memory fixes the byte order on every host: 258 (0x0102) is stored as
// 02 01 00 00.
void write_int32(std::FILE* out, std::uint32_t value) {
    unsigned char bytes[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    write_bytes(out, bytes, 4);
}

[[noreturn]] void read_error() { fatal("C0190 : Error reading object file"); }

// The formatted readers take their stream from the context on each field, so current_object must
// be set before bscanf is called.
std::FILE* input() {
    std::FILE* in = core().current_object;
    if (!in) read_error();
    return in;
}

// A partial read ends the program, so callers never go on with a half-filled buffer.
void read_bytes(void* bytes, std::size_t size) {
    if (fread_unlocked(bytes, 1, size, input()) != size) read_error();
}

}  // namespace

std::uint32_t get_int32_through_stream(std::FILE* in) {
    if (!in) read_error();
    unsigned char b[4];
    if (fread_unlocked(b, 1, 4, in) != 4) read_error();
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

char Steps::next() {
    // Only looks: the position stays on the introducer until separator() moves it. A format that
    // stops after the introducer gives a NUL letter and fails in the default case.
    if (*p_ == '\0') return 0;
    char letter = p_[1];
    switch (letter) {
    case 'c':
    case 'd':
    case 'f':
    case 'l':
    case 's': return letter;
    default: internal_error();
    }
}

void Steps::separator() {
    // Checked before moving, since three characters on from an unfinished step lies beyond the
    // terminating NUL. "%d,%d\n" has steps at 0 and 3 and ends at 6.
    if (p_[2] == '\0') internal_error();
    p_ += 3;
}

void Steps::finish() {
    if (*p_ != '\0') internal_error();
}

void Steps::internal_error() const {
    fatal(reader_ ? "C0034 : Internal error: bscanf" : "C0034 : Internal error: bprintf");
}

void put_integer(std::FILE* out, Steps& steps, char letter, long long value) {
    // The letter, not the argument's type, sets the stored width: 300 under 'c' keeps only its low
    // byte, 44, while under 'f' it becomes the double 300.0.
    switch (letter) {
    case 'c': {
        unsigned char byte = static_cast<unsigned char>(value);
        write_bytes(out, &byte, 1);
        break;
    }
    case 'd':
    case 'l': write_int32(out, static_cast<std::uint32_t>(value)); break;
    case 'f': put_real(out, steps, letter, static_cast<double>(value)); break;
    default: steps.internal_error();
    }
}

void put_real(std::FILE* out, Steps& steps, char letter, double value) {
    if (letter != 'f') steps.internal_error();
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    unsigned char bytes[8];
    // Lowest byte first: 1.0 has the bits 0x3FF0000000000000 and is stored as six zero bytes, then
    // F0 3F.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    write_bytes(out, bytes, 8);
}

void put_text(std::FILE* out, Steps& steps, char letter, std::string_view text) {
    // A NUL inside the text would end it early for the reader, which would then take the rest as
    // the next field.
    if (letter != 's' || text.find('\0') != std::string_view::npos) steps.internal_error();
    write_bytes(out, text.data(), text.size());
    write_bytes(out, "", 1);
}

void get_field(Steps& steps, char letter, std::int32_t* to) {
    // Reading through the unsigned form keeps a 'c' field in 0 to 255: the byte FF becomes 255,
    // not -1.
    std::uint32_t value;
    get_field(steps, letter, &value);
    *to = static_cast<std::int32_t>(value);
}

void get_field(Steps& steps, char letter, std::uint32_t* to) {
    if (letter == 'd' || letter == 'l') {
        *to = get_int32_through_stream(input());
    } else if (letter == 'c') {
        unsigned char byte;
        read_bytes(&byte, 1);
        *to = byte;
    } else {
        steps.internal_error();
    }
}

void get_field(Steps& steps, char letter, std::uint8_t* to) {
    // A byte target accepts only 'c'; a wider field is refused rather than cut down.
    if (letter != 'c') steps.internal_error();
    read_bytes(to, 1);
}

void get_field(Steps& steps, char letter, double* to) {
    if (letter != 'f') steps.internal_error();
    unsigned char b[8];
    read_bytes(b, 8);
    std::uint64_t bits = 0;
    // Runs from the last byte down, so b[7] ends up in the highest position, the reverse of
    // put_real.
    for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
    std::memcpy(to, &bits, sizeof bits);
}

void get_field(Steps& steps, char letter, std::string* to) {
    if (letter != 's') steps.internal_error();
    std::FILE* in = input();
    to->clear();
    for (;;) {
        int c = std::getc(in);
        if (c == EOF) read_error();
        if (c == '\0') return;
        // Tested before the character is added: 1023 characters followed by the NUL pass, a 1024th
        // character is fatal.
        if (to->size() == max_stored_text) fatal("C0179 : Invalid object file");
        to->push_back(static_cast<char>(c));
    }
}

void put_int32_through_stream(std::FILE* out, std::uint32_t value) { write_int32(out, value); }

}  // namespace binio_detail

}  // namespace tarn
