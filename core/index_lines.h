// Lines of a library index file, as tarnc writes them and both programs
// read them: a 4-byte little-endian count, then per line the object file's
// absolute path, the byte A8, the unit name, the byte A9, the kind letter
// and, for some kinds, a blank and a word, ended by CR LF. A line without
// A8 is the older form: object path and unit name separated by white space.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarn {

constexpr unsigned char index_unit_mark = 0xA8;  // between object path and unit name
constexpr unsigned char index_kind_mark = 0xA9;  // between unit name and kind letter

// Kind letter of the line of a package body analysed apart from its
// package: the unit name is the package's, the path the body's object file.
constexpr char index_kind_package_body = 'B';

// An index line taken apart.
struct index_line {
    std::string path;
    std::string unit;
    char kind = '\0';    // NUL for a line of the older form
    std::string entity;  // the word after the kind letter
};

// The count of lines; false when the file is shorter than 4 bytes.
bool read_index_count(std::FILE* file, std::uint32_t& count);
// One line without its line end; false at the end of the file.
bool read_index_line(std::FILE* file, std::string& line);
index_line parse_index_line(std::string_view line);

}  // namespace tarn
