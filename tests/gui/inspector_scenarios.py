"""Scenarios of the value inspector: opened from the signal browser, opened
level by level, repainted after a step and closed by a reload."""

import os
import unittest

from scenarios import DesignScenario

# The lines drawn before the first: the canvas's top margin.
TOP = 2
LEFT = 2


class Inspector(DesignScenario):
    def open_inspector(self, s, frame, row, name):
        """A right click on a signal of the design's block in the browser (the
        list shows them last declared first)."""
        s.keys(frame, "alt+d")
        s.keys(frame, "t")
        browser = s.window("Trace/Watch Selection")
        width = int(s.xdotool("getwindowgeometry", browser).split("Geometry: ")[1].split("x")[0])
        # The signal's name in the list; the browser lies at 0,0.
        s.xdotool("mousemove", str(width // 2 + 3 + 60), str(40 + 5 + 20 * row + 10), "click", "3")
        s.wait_for_line("inspector " + name)
        s.close_window(browser)
        s.wait_for(lambda: not s._visible("Trace/Watch Selection"), "the browser hidden")

    def place(self, s, window, x, y):
        """Moves an inspector beside the main frame (there is no window
        manager: every frame opens at the top left corner)."""
        s.xdotool("windowmove", "--sync", window, str(x), str(y))
        self.origin = (x, y)

    def layout(self, s):
        """Screen origin of the inspector's canvas, its line height and the
        indentation of a level."""
        s.wait_for(lambda: any(l.startswith("inspector layout ") for l in s.log()), "the inspector layout")
        last = [l for l in s.log() if l.startswith("inspector layout ")][-1]
        height, indent = (int(n) for n in last.split()[2:])
        return self.origin[0], self.origin[1], height, indent

    def toggle(self, s, row, depth, line):
        """Clicks the picture of a drawn line and waits for the log line."""
        x, y, height, indent = self.layout(s)
        count = s.log().count(line)
        s.click(x + LEFT + depth * indent + 5, y + TOP + row * height + height // 2)
        s.wait_for(lambda: s.log().count(line) > count, repr(line))

    def newest_inspector(self, s, older):
        def found():
            ids = s.xdotool("search", "--onlyvisible", "--name", "^Inspector$").split()
            return next((i for i in ids if i != older), None)
        return s.wait_for(found, "the second inspector")

    def value_area(self, s, row, depth):
        x, y, height, indent = self.layout(s)
        return (x + LEFT + depth * indent, y + TOP + row * height, 200, height)

    def test_record_and_matrix_open_level_by_level(self):
        s, frame = self.start_design("composite", ("composite.env", "100ns step\n"))
        self.open_inspector(s, frame, 1, "composite.r")
        inspector = s.window("Inspector")
        self.assertEqual(s.xdotool("getwindowgeometry", inspector).split("Geometry: ")[1].strip(), "300x300")
        self.place(s, inspector, 620, 0)
        self.toggle(s, 0, 0, "inspector expanded composite.r")
        # count's value is drawn in black right of its blue name.
        before = s.screenshot("record", self.value_area(s, 1, 1))
        self.assertTrue(any(before.pixel(x, y) == (0, 0, 255)
                            for x in range(before.width) for y in range(before.height)))
        # The step to 100 ns sets r.count to 6: the line is drawn again.
        x, y = s.tab_strip()
        s.click(x + 100, y + 100)
        self.press(s, frame, "F4", "status 1 Time: 100 ns ")
        s.wait_for(lambda: s.screenshot("record-after-step", self.value_area(s, 1, 1)).rows != before.rows,
                   "the new count")
        self.toggle(s, 0, 0, "inspector collapsed composite.r")
        self.toggle(s, 0, 0, "inspector expanded composite.r")

        self.open_inspector(s, frame, 0, "composite.m")
        self.place(s, self.newest_inspector(s, inspector), 620, 330)
        self.toggle(s, 0, 0, "inspector expanded composite.m")
        self.toggle(s, 1, 1, "inspector expanded m+0")
        picture = s.screenshot("inspector", (0, 0, 920, 630))
        artefact = os.environ.get("ORVWIN_SCREENSHOT")
        if artefact:
            picture.save_png(artefact)

        # A reload closes every inspector.
        s.keys(frame, "alt+f")
        s.keys(frame, "r")
        s.wait_for(lambda: s.log().count("status 0 initializing simulation...") == 2, "the reload")
        s.wait_for(lambda: not s._visible("Inspector"), "the inspectors to close")


if __name__ == "__main__":
    unittest.main()
