// Adapting built-in XPM pictures to the GUI grey.
#pragma once

#include <string>
#include <vector>

struct RgbColour {
    unsigned char red, green, blue;
};

// The background grey of every window of the program.
inline constexpr RgbColour kGuiGrey{192, 192, 192};

// Colour lines of the picture whose colour (from the fifth character on) is
// "#c0c0c0" in either case get `grey` written as "#rrggbb".  A picture
// whose header cannot be read is left as it is.
void fix_xpm_colours(std::vector<std::string>& xpm, RgbColour grey);
