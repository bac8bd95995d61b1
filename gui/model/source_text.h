// What the source window needs that is no window: the lines of a source
// file as shown, the stop position of the "Orv.StopedHere" hook, and the
// breakpoint marks kept per file and line.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The file's lines: every tab becomes eight blanks, line ends are cut.
std::vector<std::string> read_source_lines(std::istream& in);

struct SourcePosition {
    std::string file;
    int line = 0;
    bool operator==(const SourcePosition&) const = default;
};

// "file line" split at the last blank; none without a blank or a number.
std::optional<SourcePosition> parse_stop_position(std::string_view text);

// Breakpoint marks, newest first, each (file, line) once.
class BreakpointMarks {
public:
    void set(const SourcePosition& mark, bool on);
    bool has(const SourcePosition& mark) const;
    // Lines of the file that carry a mark.
    std::vector<int> lines_of(std::string_view file) const;

private:
    std::vector<SourcePosition> marks_;
};
