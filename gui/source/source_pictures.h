// The source window's breakpoint marker (12 x 12), drawn by
// gui/pictures/draw_pictures.py.
#pragma once

static const char* const breakpoint_xpm[] = {
    "12 12 4 1",
    "  c #C0C0C0",
    ". c #000000",
    "w c #FFFFFF",
    "r c #C02020",
    "     ..     ",
    "   ..rr..   ",
    "  .rrrrrr.  ",
    " .rrrrrrrr. ",
    " .rrrrrrrr. ",
    ".rrwwwwwwrr.",
    ".rrwwwwwwrr.",
    " .rrrrrrrr. ",
    " .rrrrrrrr. ",
    "  .rrrrrr.  ",
    "   ..rr..   ",
    "     ..     ",
};
