/*
 * Keeps terminal lines in a deque so that the oldest can be dropped cheaply at the front while new
 * ones arrive at the back.
 */
#include "gui/model/text_lines.h"

#include <algorithm>

// Only stores the limit; surplus lines go at the next append_line().
void TextLines::set_limit(std::optional<size_t> limit) { limit_ = limit; }

void TextLines::append_line(std::string_view text) {
    TextLine line;
    line.text = text;
    lines_.push_back(std::move(line));
    longest_ = std::max(longest_, text.size());
    if (limit_) {
        while (lines_.size() > *limit_) {
            lines_.pop_front();
            // Dropping the front renumbers the lines, so the current number moves down with its
            // text.
            if (current_ > 0) --current_;
        }
    }
}

void TextLines::append_text(std::string_view text) {
    for (;;) {
        size_t end = text.find('\n');
        append_line(text.substr(0, end));
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

void TextLines::clear() {
    lines_.clear();
    current_ = 0;
    longest_ = 0;
}

void TextLines::goto_line(size_t n) {
    if (n >= 1 && n <= lines_.size()) current_ = n;
}
