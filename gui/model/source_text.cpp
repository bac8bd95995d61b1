/*
 * Prepares source files for display and keeps the positions that belong to them. The marks of all
 * files share one vector and are compared by file text and line, so a mark is found only under the
 * same spelling of the name.
 */
#include "gui/model/source_text.h"

#include <algorithm>
#include <charconv>

std::vector<std::string> read_source_lines(std::istream& in) {
    std::vector<std::string> lines;
    std::string raw;
    // getline already cuts the '\n'; the loop below mainly removes the '\r' left by CRLF files.
    while (std::getline(in, raw)) {
        while (!raw.empty() && (raw.back() == '\r' || raw.back() == '\n')) raw.pop_back();
        std::string line;
        for (char c : raw) {
            if (c == '\t')
                line.append(8, ' ');
            else
                line += c;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::optional<SourcePosition> parse_stop_position(std::string_view text) {
    // The last blank splits, so the file name may hold blanks: "my file.vhd 12" gives "my
    // file.vhd" and 12.
    size_t blank = text.rfind(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    std::string_view number = text.substr(blank + 1);
    int line = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), line);
    // Requiring the parse to reach the end refuses "12x"; a trailing blank leaves an empty number,
    // which is an error too.
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return SourcePosition{std::string(text.substr(0, blank)), line};
}

void BreakpointMarks::set(const SourcePosition& mark, bool on) {
    auto found = std::find(marks_.begin(), marks_.end(), mark);
    // Setting a mark twice or clearing an absent one changes nothing.
    if (on && found == marks_.end()) marks_.insert(marks_.begin(), mark);
    if (!on && found != marks_.end()) marks_.erase(found);
}

bool BreakpointMarks::has(const SourcePosition& mark) const {
    return std::find(marks_.begin(), marks_.end(), mark) != marks_.end();
}

std::vector<int> BreakpointMarks::lines_of(std::string_view file) const {
    std::vector<int> lines;
    for (const SourcePosition& mark : marks_)
        if (mark.file == file) lines.push_back(mark.line);
    return lines;
}
