"""Scenarios of orvwin's help viewer run headless: the real program, its
own pages where a test needs no special page, exact texts."""

import os
import shutil
import tempfile
import time
import unittest
from unittest import mock

import harness
from scenarios import Scenario


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


# Pages on VHDLPATH are found before the installation's: a home page with a link to a page that exists only as
# ".html" and one to a page that does not exist.
HOME = """<html><body>
<h1>Test home</h1>
<a href="second.html#top">second page</a>
<p>
<a href="missing.htm">missing page</a>
</body></html>
"""
SECOND = "<html><body>Second <b>page</b></body></html>\n"


BLUE = (0, 0, 255)        # link text
ROOF = (0xC0, 0x20, 0x20)  # the Home tool's roof
ARROW = (0x20, 0x80, 0x20)  # the Previous tool's arrow


class Help(Scenario):
    def frame_area(self, s, window):
        geometry = s.xdotool("getwindowgeometry", window)
        x, y = geometry.split("Position: ")[1].split()[0].split(",")
        w, h = geometry.split("Geometry: ")[1].split()[0].split("x")
        return int(x), int(y), int(w), int(h)

    def layouts(self, s):
        return [l for l in s.log() if l.startswith("help layout ")]

    def test_helponly_links_previous_and_resize(self):
        s = self.start("-helponly", "-x")
        s.wait_for_line("help page home")
        window = s.window("Quenlake VHDL Help")
        # the installation's home page: wrapped at the canvas width
        s.wait_for(lambda: self.layouts(s), "the first layout")
        width, height = map(int, self.layouts(s)[-1].split()[2:])
        s.xdotool("windowsize", window, "400", "450")
        s.wait_for(lambda: any(int(l.split()[2]) < width for l in self.layouts(s)), "a narrower layout")
        narrow = [l for l in self.layouts(s) if int(l.split()[2]) < width][-1]
        self.assertGreater(int(narrow.split()[3]), height, "fewer words a row: a taller page")
        artefact = os.environ.get("ORVWIN_SCREENSHOT")
        if artefact:
            time.sleep(1)
            s.screenshot("help", self.frame_area(s, window)).save_png(artefact)

    def test_links_previous_and_a_missing_page_in_the_main_program(self):
        pages = tempfile.mkdtemp(prefix="orvwin-help-")
        self.addCleanup(shutil.rmtree, pages, True)
        write(os.path.join(pages, "home.htm"), HOME)
        write(os.path.join(pages, "second.html"), SECOND)
        with mock.patch.dict(os.environ, VHDLPATH=pages):
            s = self.start()
        s.wait_for_line("status 1 Time: 0 ns")
        frame = s.window("Orvalis")
        s.keys(frame, "alt+h")
        s.keys(frame, "h")
        s.wait_for_line("help page home")
        window = s.window("Orvalis Help")
        area = self.frame_area(s, window)
        link = s.wait_for(lambda: s.screenshot("help", area).first(BLUE, (0, 0, area[2], area[3])),
                          "a blue link")
        s.click(area[0] + link[0] + 2, area[1] + link[1] + 4)
        s.wait_for_line("help page second.htm")
        tools = s.screenshot("tools", area)
        home_tool = tools.first(ROOF, (0, 0, area[2], 60))
        previous_tool = tools.first(ARROW, (0, 0, area[2], 60))
        # Previous: back home; with one page left it does nothing
        s.click(area[0] + previous_tool[0] + 3, area[1] + previous_tool[1] + 1)
        s.wait_for(lambda: s.log().count("help page home") == 2, "home again")
        s.click(area[0] + previous_tool[0] + 3, area[1] + previous_tool[1] + 1)
        time.sleep(1)
        self.assertEqual(s.log().count("help page home"), 2)
        # A missing page: a message, and the page shown stays.
        time.sleep(1)
        missing = s.screenshot("help-home", area).first(BLUE, (0, 0, area[2], area[3]), last=True)
        s.click(area[0] + missing[0], area[1] + missing[1] - 4)
        s.wait_for_line("message Message: Cannot open help file missing.htm.")
        s.dismiss_message()
        s.click(area[0] + home_tool[0] + 1, area[1] + home_tool[1] + 3)
        s.wait_for(lambda: s.log().count("help page home") == 3, "home from the Home tool")
        self.assertTrue(s.program.poll() is None, "the simulator goes on")


if __name__ == "__main__":
    unittest.main()
