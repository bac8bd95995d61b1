/*
 * Keeps a settings file as its plain lines and looks entries up by scanning them, so comments and
 * unknown lines survive a read and write. The first line with a matching name counts, both for
 * reading and for replacing. The functions at the end convert single values and leave the lines
 * alone.
 */
#include "gui/model/resource_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// The value of a line "name:<blanks>value" for the name, or none.
std::optional<std::string> value_of(const std::string& line, const std::string& name) {
    // The length test keeps the colon lookup inside the line; the colon keeps "a.b" from matching
    // "a.bc: 1".
    if (line.size() <= name.size() || line.compare(0, name.size(), name) != 0 ||
        line[name.size()] != ':')
        return std::nullopt;
    size_t start = line.find_first_not_of(" \t", name.size() + 1);
    // A name with nothing after it has an empty value, not none, so `set` replaces that line
    // instead of adding a second.
    return start == std::string::npos ? std::string() : line.substr(start);
}

}  // namespace

ResourceFile ResourceFile::read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

bool ResourceFile::write(const std::string& path) const {
    std::ofstream out(path, std::ios::trunc);
    out << text();
    // Closing flushes the buffer, so a failure at that point still shows in the result.
    out.close();
    return static_cast<bool>(out);
}

ResourceFile ResourceFile::parse(const std::string& text) {
    ResourceFile file;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) file.lines_.push_back(line);
    return file;
}

std::string ResourceFile::text() const {
    std::string text;
    // A last line that was read without a newline is given one here.
    for (const std::string& line : lines_) text += line + '\n';
    return text;
}

std::optional<std::string> ResourceFile::get(const std::string& section,
                                             const std::string& key) const {
    const std::string name = section + '.' + key;
    for (const std::string& line : lines_)
        if (auto value = value_of(line, name)) return value;
    return std::nullopt;
}

void ResourceFile::set(const std::string& section, const std::string& key,
                       const std::string& value) {
    const std::string name = section + '.' + key;
    for (std::string& line : lines_) {
        if (value_of(line, name)) {
            line = name + ":\t" + value;
            return;
        }
    }
    lines_.push_back(name + ":\t" + value);
}

std::optional<Rect> parse_geometry(const std::string& text) {
    Rect r;
    char rest = 0;
    // The final %c catches anything but blanks after the numbers: "80x24+0+0 z" converts 5 items
    // and is refused.
    if (std::sscanf(text.c_str(), " %dx%d+%d+%d %c", &r.width, &r.height, &r.x, &r.y, &rest) != 4)
        return std::nullopt;
    if (r.width < 1 || r.height < 1) return std::nullopt;
    return r;
}

std::string format_geometry(const Rect& r) {
    // A negative position comes out as "+-5", which parse_geometry reads back as -5.
    return std::to_string(r.width) + 'x' + std::to_string(r.height) + '+' + std::to_string(r.x) +
           '+' + std::to_string(r.y);
}

std::optional<int> parse_columns(const std::string& text) {
    int columns = 0;
    char rest = 0;
    // "12x" converts 2 items and is refused, as is "-3" by its sign.
    if (std::sscanf(text.c_str(), " %d %c", &columns, &rest) != 1 || columns < 0)
        return std::nullopt;
    return columns;
}
