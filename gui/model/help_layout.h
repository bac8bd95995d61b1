// Drawing a help page: words wrapped at the page width, fonts and colours
// of headings, styles and links, list markers, pictures and rules, and the
// areas where links can be clicked.  The device is behind HelpCanvas, so the
// layout is the same whether it is drawn or only measured.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/model/help_page.h"

enum class HelpColour { black, red, blue, white };

// Font indexes: headings of level 1, 2, 3 and deeper, text, fixed width.
namespace help_font {
inline constexpr int kHeading1 = 0;
inline constexpr int kHeading2 = 1;
inline constexpr int kHeading3 = 2;
inline constexpr int kText = 3;
inline constexpr int kFixed = 4;
inline constexpr int kCount = 5;
// Point sizes of the fonts above.
inline constexpr int kPoints[kCount] = {18, 14, 14, 12, 12};
}  // namespace help_font

class HelpCanvas {
public:
    virtual ~HelpCanvas() = default;
    virtual void set_font(int index, bool italic) = 0;
    // The width of the text in the current font.
    virtual int text_width(std::string_view text) = 0;
    // The height of a row of text in the font.
    virtual int font_height(int index) = 0;
    virtual void set_text_colour(HelpColour colour) = 0;
    // Draws with the text's top left at (x, y).
    virtual void draw_text(std::string_view text, int x, int y) = 0;
    virtual int picture_width(int picture) = 0;
    virtual int picture_height(int picture) = 0;
    virtual void draw_picture(int picture, int x, int y) = 0;
    virtual void draw_line(HelpColour pen, int x0, int y0, int x1, int y1) = 0;
};

// Where a link can be clicked: x0 to x1 on the row whose bottom is y.
struct HelpLinkArea {
    int x0 = 0;
    int x1 = 0;
    int y = 0;
    std::string target;
};

struct HelpDrawing {
    int height = 0;  // the y reached
    std::vector<HelpLinkArea> links;
};

inline constexpr int kHelpLeftMargin = 6;

// Draws the page at the page width; `bullet` is the picture of unnumbered
// list items.
HelpDrawing draw_help_page(const HelpPage& page, HelpCanvas& canvas, int page_width,
                           std::optional<int> bullet);

// The first link with a target whose area holds the point; rows are
// `line_height` high.
const HelpLinkArea* find_help_link(const HelpDrawing& drawing, int x, int y, int line_height);
