// The inspector's tree pictures: a box with a minus (expanded) or a plus
// (collapsed), 11 x 11.
#pragma once

static const char* const expanded_xpm[] = {
    "11 11 3 1",
    "  c #FFFFFF",
    ". c #808080",
    "X c #000000",
    "...........",
    ".         .",
    ".         .",
    ".         .",
    ".         .",
    ". XXXXXXX .",
    ".         .",
    ".         .",
    ".         .",
    ".         .",
    "...........",
};

static const char* const collapsed_xpm[] = {
    "11 11 3 1",
    "  c #FFFFFF",
    ". c #808080",
    "X c #000000",
    "...........",
    ".         .",
    ".    X    .",
    ".    X    .",
    ".    X    .",
    ". XXXXXXX .",
    ".    X    .",
    ".    X    .",
    ".    X    .",
    ".         .",
    "...........",
};
