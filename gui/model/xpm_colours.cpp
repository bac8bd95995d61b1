/*
 * Rewrites matching greys in an XPM colour table in place, using the colour count in the header
 * line to stop before the pixel rows.
 */
#include "gui/model/xpm_colours.h"

#include <cstdio>

void fix_xpm_colours(std::vector<std::string>& xpm, RgbColour grey) {
    if (xpm.empty()) return;
    int width = 0, height = 0, colours = 0;
    if (std::sscanf(xpm[0].c_str(), " %d %d %d", &width, &height, &colours) != 3 || colours < 0)
        return;
    char name[8];
    std::snprintf(name, sizeof name, "#%02x%02x%02x", grey.red, grey.green, grey.blue);
    for (size_t line = 1; line <= static_cast<size_t>(colours) && line < xpm.size(); ++line) {
        std::string& text = xpm[line];
        // substr(4) would throw on a shorter line; exactly four characters give an empty colour,
        // which matches nothing.
        if (text.size() < 4) continue;
        std::string colour = text.substr(4);
        if (colour == "#c0c0c0" || colour == "#C0C0C0") text = text.substr(0, 4) + name;
    }
}
