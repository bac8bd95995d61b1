#!/usr/bin/env python3
"""Draws the built-in pictures of orvwin and writes them as XPM arrays:
the tool bar's tools (26 x 24), the frame icon and the help viewer's
tools.  Run it after changing a drawing:

    python3 gui/pictures/draw_pictures.py

It rewrites gui/tool_pictures.h, gui/help/help_pictures.h and
gui/source/source_pictures.h.  The
background is the GUI grey "#C0C0C0" (space), which the program turns into
its own grey; black outlines ('.') and flat colours keep the set alike."""

import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
GUI = os.path.dirname(HERE)

PALETTE = {
    " ": "#C0C0C0",  # background: the GUI grey
    ".": "#000000",  # outlines
    "w": "#FFFFFF",
    "l": "#E8E8E8",  # light grey
    "m": "#909090",  # mid grey
    "y": "#F0C840",  # folder yellow
    "o": "#C08820",  # folder shade
    "b": "#2050C0",  # blue
    "c": "#80B0F0",  # light blue (glass)
    "g": "#208020",  # green
    "r": "#C02020",  # red
    "e": "#F0F0E0",  # paper
}


class Canvas:
    def __init__(self, width=26, height=24):
        self.w, self.h = width, height
        self.px = [[" "] * width for _ in range(height)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def hline(self, x0, x1, y, c="."):
        for x in range(min(x0, x1), max(x0, x1) + 1):
            self.put(x, y, c)

    def vline(self, x, y0, y1, c="."):
        for y in range(min(y0, y1), max(y0, y1) + 1):
            self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c="."):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def rect(self, x0, y0, x1, y1, fill=None, c="."):
        if fill:
            for y in range(y0 + 1, y1):
                self.hline(x0 + 1, x1 - 1, y, fill)
        self.hline(x0, x1, y0, c)
        self.hline(x0, x1, y1, c)
        self.vline(x0, y0, y1, c)
        self.vline(x1, y0, y1, c)

    def fill_polygon(self, points, fill, c="."):
        ys = [p[1] for p in points]
        for y in range(min(ys), max(ys) + 1):
            xs = []
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if ay != by and min(ay, by) <= y < max(ay, by):
                    xs.append(ax + (y - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(math.ceil(a), math.floor(b) + 1):
                    self.put(x, y, fill)
        for a, b in zip(points, points[1:] + points[:1]):
            self.line(a[0], a[1], b[0], b[1], c)

    def disc(self, cx, cy, r, fill, c="."):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x - cx, y - cy)
                if d <= r - 0.5:
                    self.put(x, y, fill)
                elif d <= r + 0.5:
                    self.put(x, y, c)

    def arc(self, cx, cy, r, a0, a1, c=".", width=1):
        """Degrees, counter-clockwise from the right, y up."""
        for i in range(0, 721):
            a = math.radians(a0 + (a1 - a0) * i / 720)
            for k in range(width):
                self.put(round(cx + (r - k) * math.cos(a)), round(cy - (r - k) * math.sin(a)), c)

    def arrow_head(self, x, y, direction, size=3, c="."):
        """A filled head pointing to 'right', 'left', 'down' or 'up' with its tip at (x, y)."""
        for k in range(size + 1):
            for j in range(-k, k + 1):
                dx, dy = {"right": (-k, j), "left": (k, j), "down": (j, -k), "up": (j, k)}[direction]
                self.put(x + dx, y + dy, c)

    def rows(self):
        return ["".join(r) for r in self.px]


def magnifier(sign):
    p = Canvas()
    p.disc(10, 9, 7, "c")
    p.line(15, 14, 21, 20)
    p.line(16, 14, 22, 20)
    p.line(15, 15, 21, 21)
    p.hline(7, 13, 9)
    if sign == "+":
        p.vline(10, 6, 12)
    return p


def wave(p, x0, x1, y_low, y_high, period, c="b"):
    level = y_low
    x = x0
    while x <= x1:
        p.hline(x, min(x + period, x1), level, c)
        x += period
        if x <= x1:
            p.vline(x, y_high, y_low, c)
            level = y_high if level == y_low else y_low


def draw_open():
    p = Canvas()
    p.fill_polygon([(3, 6), (9, 6), (11, 8), (20, 8), (20, 19), (3, 19)], "o")
    p.fill_polygon([(6, 11), (24, 11), (20, 19), (3, 19)], "y")
    p.line(15, 2, 19, 2)
    p.arrow_head(21, 4, "down", 2)
    p.vline(21, 2, 3)
    p.hline(15, 21, 2)
    return p


def draw_print():
    p = Canvas()
    p.rect(7, 2, 18, 9, "e")
    p.hline(9, 16, 4, "m")
    p.hline(9, 14, 6, "m")
    p.rect(3, 9, 22, 17, "l")
    p.hline(4, 21, 10, "m")
    p.put(19, 12, "g")
    p.put(20, 12, "g")
    p.rect(6, 15, 19, 21, "e")
    p.hline(8, 17, 18, "m")
    return p


def draw_add_watch():
    p = Canvas()
    # an eye
    p.fill_polygon([(2, 11), (6, 7), (11, 6), (16, 7), (20, 11), (16, 15), (11, 16), (6, 15)], "w")
    p.disc(11, 11, 3.5, "b")
    p.disc(11, 11, 1.2, ".")
    # a plus
    p.disc(20, 18, 4.5, "g")
    p.hline(18, 22, 18, "w")
    p.vline(20, 16, 20, "w")
    return p


def draw_step():
    p = Canvas()
    # play triangle and a bar: run for one step
    p.fill_polygon([(6, 5), (16, 12), (6, 19)], "g")
    p.rect(18, 5, 20, 19, "g")
    return p


def code_lines(p, x0, rows, widths):
    for y, w in zip(rows, widths):
        p.hline(x0, x0 + w, y, "m")


def draw_step_into():
    p = Canvas()
    code_lines(p, 14, [4, 8, 12, 16, 20], [8, 6, 8, 5, 7])
    p.vline(6, 3, 14, "b")
    p.vline(7, 3, 14, "b")
    p.line(7, 14, 10, 17, "b")
    p.line(6, 14, 9, 17, "b")
    p.arrow_head(13, 17, "right", 3, "b")
    return p


def draw_step_over():
    p = Canvas()
    code_lines(p, 6, [6, 11, 16, 21], [14, 10, 12, 9])
    p.arc(12, 14, 8, 180, 0, "b", 2)
    p.arrow_head(20, 17, "down", 3, "b")
    p.disc(13, 11, 1.5, "r")
    return p


def draw_replay():
    p = Canvas()
    p.arc(13, 12, 8, 100, 380, "g", 3)
    p.arrow_head(9, 4, "left", 4, "g")
    p.fill_polygon([(11, 9), (16, 12), (11, 15)], "g")
    return p


def draw_load_wave():
    p = Canvas()
    p.rect(2, 8, 18, 21, "e")
    wave(p, 4, 16, 18, 12, 4)
    p.vline(21, 1, 9, "g")
    p.vline(22, 1, 9, "g")
    p.arrow_head(21, 12, "down", 3, "g")
    return p


def draw_save_wave():
    p = Canvas()
    p.rect(3, 2, 22, 21, "b")
    p.rect(7, 2, 18, 9, "l")
    p.rect(15, 3, 17, 7, "m")
    p.rect(6, 12, 19, 21, "e")
    wave(p, 7, 18, 19, 14, 3)
    return p


def draw_help():
    p = Canvas()
    p.disc(12, 11, 9.5, "b")
    for x, y in [(9, 7), (10, 6), (11, 5), (12, 5), (13, 5), (14, 6), (15, 7), (15, 8), (14, 9),
                 (13, 10), (12, 11), (12, 12), (12, 13)]:
        p.put(x, y, "w")
        p.put(x + 1, y, "w")
    p.rect(12, 16, 13, 17, "w", "w")
    return p


def draw_frame_icon():
    p = Canvas(32, 32)
    p.rect(1, 3, 30, 28, "w")
    p.hline(2, 29, 4, "b")
    p.hline(2, 29, 5, "b")
    p.hline(2, 29, 6, "b")
    wave(p, 3, 28, 14, 9, 4, "g")
    p.hline(3, 28, 20, "b")
    p.hline(3, 28, 25, "b")
    for x in (9, 19):
        p.line(x - 2, 20, x + 2, 25, "b")
        p.line(x - 2, 25, x + 2, 20, "b")
    return p


def draw_home():
    p = Canvas()
    p.fill_polygon([(12, 2), (22, 11), (2, 11)], "r")
    p.rect(18, 3, 20, 7, "m")
    p.rect(4, 11, 20, 21, "e")
    p.rect(6, 13, 10, 16, "c")
    p.rect(14, 14, 17, 21, "o")
    return p


def draw_previous():
    p = Canvas()
    p.fill_polygon([(3, 12), (11, 4), (11, 8), (22, 8), (22, 16), (11, 16), (11, 20)], "g")
    return p


def draw_help_book():
    p = Canvas()
    p.rect(4, 2, 19, 20, "b")
    p.rect(6, 20, 21, 22, "e")
    p.vline(21, 4, 22)
    p.line(19, 2, 21, 4)
    for x, y in [(10, 7), (11, 6), (12, 6), (13, 6), (14, 7), (14, 8), (13, 9), (12, 10), (12, 11)]:
        p.put(x, y, "w")
    p.put(12, 14, "w")
    return p


def draw_breakpoint():
    p = Canvas(12, 12)
    p.disc(5.5, 5.5, 5.2, "r")
    p.hline(3, 8, 5, "w")
    p.hline(3, 8, 6, "w")
    return p


def xpm(name, canvas):
    rows = canvas.rows()
    used = [c for c in PALETTE if any(c in r for r in rows)]
    out = ["static const char* const %s[] = {" % name,
           '    "%d %d %d 1",' % (canvas.w, canvas.h, len(used))]
    out += ['    "%s c %s",' % (c, PALETTE[c]) for c in used]
    out += ['    "%s",' % r for r in rows]
    out.append("};")
    return "\n".join(out)


def write(path, heading, pictures):
    with open(path, "w") as f:
        f.write(heading + "\n#pragma once\n")
        for name, draw in pictures:
            f.write("\n" + xpm(name, draw()) + "\n")


if __name__ == "__main__":
    write(os.path.join(GUI, "tool_pictures.h"),
          "// Pictures of the tool bar's tools (26 x 24) and the frame icon (32 x 32),\n"
          "// drawn by gui/pictures/draw_pictures.py.",
          [("open_xpm", draw_open), ("print_xpm", draw_print), ("add_watch_xpm", draw_add_watch),
           ("step_xpm", draw_step), ("step_into_xpm", draw_step_into),
           ("step_over_xpm", draw_step_over), ("replay_xpm", draw_replay),
           ("load_wave_xpm", draw_load_wave), ("save_wave_xpm", draw_save_wave),
           ("zoom_in_xpm", lambda: magnifier("+")), ("zoom_out_xpm", lambda: magnifier("-")),
           ("help_xpm", draw_help), ("frame_icon_xpm", draw_frame_icon)])
    write(os.path.join(GUI, "help", "help_pictures.h"),
          "// Pictures of the help viewer: its tools and its frame icon (26 x 24),\n"
          "// drawn by gui/pictures/draw_pictures.py.",
          [("home_xpm", draw_home), ("previous_xpm", draw_previous),
           ("help_book_xpm", draw_help_book)])
    write(os.path.join(GUI, "source", "source_pictures.h"),
          "// The source window's breakpoint marker (12 x 12), drawn by\n"
          "// gui/pictures/draw_pictures.py.",
          [("breakpoint_xpm", draw_breakpoint)])
