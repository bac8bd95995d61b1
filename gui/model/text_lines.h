// The lines of a text terminal: texts with per-line colours and markers,
// an optional limit on the lines kept and a current line.
#pragma once

#include <bitset>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

struct TextLine {
    std::string text;
    int foreground = 1;
    int background = 0;
    std::bitset<4> markers;
};

class TextLines {
public:
    // With a limit the oldest lines go once there are more.
    void set_limit(std::optional<size_t> limit);

    void append_line(std::string_view text);
    // Each part up to a line end is a line; a text ending in a line end
    // ends with an empty line.
    void append_text(std::string_view text);
    void clear();

    // Line n (1-based) becomes current; outside 1 to size() nothing changes.
    void goto_line(size_t n);
    // The current line's number, 0 when there are no lines.
    size_t current() const { return current_; }
    void move_to_last() { current_ = lines_.size(); }

    size_t size() const { return lines_.size(); }
    const TextLine& line(size_t n) const { return lines_.at(n - 1); }
    TextLine& current_line() { return lines_.at(current_ - 1); }
    size_t longest() const { return longest_; }

private:
    std::deque<TextLine> lines_;
    std::optional<size_t> limit_;
    size_t current_ = 0;
    size_t longest_ = 0;
};
