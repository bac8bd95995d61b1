/*
 * Reads a library index from an open stream and splits its lines into fields. The readers keep no
 * state but the stream's position, so the binary count has to be read before the first line.
 * Parsing works on the text alone and accepts both line forms, choosing by whether the unit mark
 * occurs.
 */
#include "core/index_lines.h"

namespace tarn {

namespace {

bool is_blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The next white-space separated word of `text` from `at`.
std::string_view next_word(std::string_view text, std::size_t& at) {
    while (at < text.size() && is_blank(static_cast<unsigned char>(text[at]))) ++at;
    std::size_t start = at;
    while (at < text.size() && !is_blank(static_cast<unsigned char>(text[at]))) ++at;
    return text.substr(start, at - start);
}

}  // namespace

bool read_index_line(std::FILE* file, std::string& line) {
    line.clear();
    int c;
    while ((c = std::getc(file)) != EOF) {
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    // An empty line still returns true; a last line without a newline is delivered first, and the
    // next call returns false.
    if (c == EOF && line.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool read_index_count(std::FILE* file, std::uint32_t& count) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, file) != 4) return false;
    // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit. Bytes 2C 01
    // 00 00 give 300.
    count = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return true;
}

index_line parse_index_line(std::string_view line) {
    index_line parsed;
    std::size_t mark = line.find(static_cast<char>(index_unit_mark));
    if (mark == std::string_view::npos) {
        // The older form: two words.
        std::size_t at = 0;
        parsed.path = next_word(line, at);
        parsed.unit = next_word(line, at);
        return parsed;
    }
    parsed.path = line.substr(0, mark);
    std::size_t at = mark + 1;
    std::size_t end = at;
    // The cast matters where char is signed: byte A9 would be negative and never equal the mark.
    while (end < line.size() && static_cast<unsigned char>(line[end]) != index_kind_mark &&
           !is_blank(static_cast<unsigned char>(line[end])))
        ++end;
    parsed.unit = line.substr(at, end - at);
    if (end + 1 < line.size()) {
        parsed.kind = line[end + 1];
        std::size_t rest = end + 2;
        parsed.entity = next_word(line, rest);
    }
    return parsed;
}

}  // namespace tarn
