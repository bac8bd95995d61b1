// A settings file in the X resource text format: lines "section.key:\tvalue".
// Lines that do not have this form are kept as they are.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gui/model/page_model.h"

class ResourceFile {
public:
    // An absent or unreadable file gives no entries.
    static ResourceFile read(const std::string& path);
    // False when the file cannot be written.
    bool write(const std::string& path) const;

    static ResourceFile parse(const std::string& text);
    std::string text() const;

    std::optional<std::string> get(const std::string& section, const std::string& key) const;
    void set(const std::string& section, const std::string& key, const std::string& value);

private:
    std::vector<std::string> lines_;
};

// "WxH+X+Y" (blanks around it allowed); none for any other text or a size
// below 1.
std::optional<Rect> parse_geometry(const std::string& text);
std::string format_geometry(const Rect& r);
// A whole non-negative number of characters.
std::optional<int> parse_columns(const std::string& text);
