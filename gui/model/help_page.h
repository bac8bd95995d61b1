// Help pages: a small subset of HTML read into text and marks, the page
// and picture file names, and the viewer's history.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class HelpMarkKind {
    style,         // style bits of bold, italic, underline, fixed width
    heading,       // number: the level
    link,          // target: the page name, empty for none
    paragraph,     // a blank line and a new row, at its end
    list_item,     // number: the item's number, 0 for a bullet
    preformatted,  // nothing wraps inside
    line_break,
    picture,       // picture: the picture's id, number: its height
    rule,          // a horizontal rule
};

// Style bits of style marks.
namespace help_style {
inline constexpr int kBold = 1;
inline constexpr int kItalic = 2;
inline constexpr int kUnderline = 4;
inline constexpr int kFixed = 8;
}  // namespace help_style

// A mark covers the characters from start up to end (page positions).
struct HelpMark {
    HelpMarkKind kind = HelpMarkKind::style;
    int style = 0;
    long start = 0;
    long end = -1;  // -1 while the tag is open
    std::string target;
    int picture = -1;
    int number = 0;
};

// A line of the page file that holds text; position counts the page's
// characters before it.
struct HelpLine {
    long position = 0;
    std::string text;
};

struct HelpPage {
    std::vector<HelpLine> lines;
    std::vector<HelpMark> marks;  // in text order
    long length = 0;              // characters of the whole page
};

// Loads the pictures named by img tags.
class HelpPictures {
public:
    virtual ~HelpPictures() = default;
    // The picture's id and height, or none when it cannot be found (the
    // loader reports that itself).
    struct Picture {
        int id;
        int height;
    };
    virtual std::optional<Picture> load(const std::string& name) = 0;
};

// Reads a page: the text after the first "<body" tag, with its tags as
// marks.  Pictures of img tags come from `pictures`.
HelpPage parse_help_page(std::istream& in, HelpPictures& pictures);

// The name with its extension replaced by (or, without one, given) `ext`.
std::string help_file_name(std::string_view name, std::string_view ext);

// The page a link's href value names: up to '>', '"' or '#', with an
// extension longer than three letters cut to three.
std::string help_link_target(std::string_view href);

// Pages shown, newest last; the last is the page on display.
class HelpHistory {
public:
    void push(std::string name) { pages_.push_back(std::move(name)); }
    void clear() { pages_.clear(); }
    // Drops the page shown after a failed open.
    void drop_top() {
        if (!pages_.empty()) pages_.pop_back();
    }
    // The page before the one shown, both taken off; none with fewer than
    // two pages.
    std::optional<std::string> take_previous();
    // The page shown, taken off (to be opened again).
    std::optional<std::string> take_top();
    size_t size() const { return pages_.size(); }

private:
    std::vector<std::string> pages_;
};
