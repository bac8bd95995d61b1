"""Scenarios of orvwin run headless: the real program, exact texts."""

import os
import re
import subprocess
import unittest

import harness

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))


def tool_picture(name):
    """The black points of a tool picture of the program's sources."""
    with open(os.path.join(SOURCE, "gui", "tool_pictures.h")) as f:
        text = f.read()
    body = re.search(r"%s_xpm\[\] = \{(.*?)\};" % name, text, re.S).group(1)
    lines = re.findall(r'"(.*?)"', body)
    width, height, colours = map(int, lines[0].split()[:3])
    black = [line[0] for line in lines[1:1 + colours] if line[4:].upper() == "#000000"][0]
    rows = lines[1 + colours:1 + colours + height]
    return [(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if c == black]


def read(path):
    with open(path) as f:
        return f.read()


class Scenario(unittest.TestCase):
    def start(self, *args, home=None):
        session = harness.Session(args, home=home, timeout=float(os.environ.get("ORVWIN_TIMEOUT", "60")))
        self.addCleanup(lambda: session.finish(self._failed()))
        return session

    def _failed(self):
        outcome = getattr(self, "_outcome", None)
        result = getattr(outcome, "result", None)
        errors = getattr(result, "errors", []) + getattr(result, "failures", [])
        return any(test is self for test, _ in errors) or not getattr(outcome, "success", True)


class CommandLine(Scenario):
    def test_unknown_option_is_refused_without_a_window(self):
        done = subprocess.run([harness.ORVWIN, "-x"], capture_output=True, text=True, timeout=30,
                              env=dict(os.environ, DISPLAY=":none"))
        self.assertEqual(done.stdout, "Invalid option.\n")
        self.assertEqual(done.returncode, 1)

    def test_a_relative_design_path_is_kept_absolute(self):
        s = self.start("-Ixyz", "design.vx")
        s.wait_for_line("message Message: Loading executables is not available in this version: "
                        + os.path.join(os.path.realpath(s.work), "design.vx"))
        s.dismiss_message()
        s.wait_for_line("status 1 Time: 0 ns")


class StartUp(Scenario):
    def test_frame_pages_status_and_tab_click(self):
        s = self.start()
        s.wait_for_line("status 1 Time: 0 ns")
        frame = s.window("Orvalis")
        self.assertEqual(s.xdotool("getwindowgeometry", frame).split("Geometry: ")[1].strip(), "600x450")
        log = [line for line in s.log() if not line.startswith("tabs ")]
        self.assertEqual(log[:3], ["title Orvalis", "status 0 Ready", "status 1 Time: 0 ns"])
        x, y = s.tab_strip()
        # The tabs read Trace, Watch, TextIO: the first is current (open at
        # the bottom), the others closed by a white line.
        bottom = y + 30 - 8 + 4
        picture = s.wait_for_pixel(x + 6 + 62 * 2 + 30, bottom, (255, 255, 255), "startup", (0, 0, 600, 450))
        self.assertEqual(picture.pixel(x + 6 + 30, bottom), (192, 192, 192))
        self.assertEqual(picture.pixel(x + 6 + 62 * 2 + 30, bottom), (255, 255, 255))
        s.click(x + 130, y + 12)
        s.wait_for_line("page TextIO")
        after = s.wait_for_pixel(x + 6 + 62 * 2 + 30, bottom, (192, 192, 192), "textio", (0, 0, 600, 450))
        self.assertEqual(after.pixel(x + 6 + 62 * 2 + 30, bottom), (192, 192, 192))
        self.assertEqual(after.pixel(x + 6 + 30, bottom), (255, 255, 255))
        artefact = os.environ.get("ORVWIN_SCREENSHOT")
        if artefact:
            picture.save_png(artefact)


class RunCommands(Scenario):
    def test_f4_step_item_and_step_tool_find_nothing_loaded(self):
        s = self.start()
        s.wait_for_line("status 1 Time: 0 ns")
        frame = s.window("Orvalis")
        x, y = s.tab_strip()
        expected = "message Message: No executable loaded."

        s.click(x + 100, y + 100)
        s.keys(frame, "F4")
        s.wait_for(lambda: s.log().count(expected) == 1, "the box for F4")
        s.dismiss_message()

        s.keys(frame, "alt+e")
        s.keys(frame, "s")
        s.wait_for(lambda: s.log().count(expected) == 2, "the box for the Step item")
        s.dismiss_message()

        picture = s.screenshot("toolbar", (0, 0, 600, y + 5))
        place = picture.find(tool_picture("step"), (0, 0, 600, y))
        self.assertIsNotNone(place, "the Step tool's picture is on the screen")
        s.click(place[0] + 13, place[1] + 12)
        s.wait_for(lambda: s.log().count(expected) == 3, "the box for the Step tool")
        s.dismiss_message()


class Resources(Scenario):
    def test_closing_saves_and_a_restart_restores(self):
        s = self.start()
        s.wait_for_line("status 1 Time: 0 ns")
        s.close_window(s.window("Orvalis"))
        self.assertEqual(s.wait_exit(), 0)
        saved = read(os.path.join(s.home, ".wxorv"))
        self.assertRegex(saved, r"^orvwin\.geometry:\t600x450\+\d+\+\d+\norvwin\.traceLayout:\t20\n$")

        with open(os.path.join(s.home, ".wxorv"), "w") as f:
            f.write("! kept\norvwin.geometry:\t640x480+20+30\norvwin.traceLayout:\t25\n")
        again = self.start(home=s.home)
        again.wait_for_line("status 1 Time: 0 ns")
        frame = again.window("Orvalis")
        geometry = again.xdotool("getwindowgeometry", frame)
        self.assertIn("Position: 20,30", geometry)
        self.assertIn("Geometry: 640x480", geometry)
        again.close_window(frame)
        self.assertEqual(again.wait_exit(), 0)
        self.assertEqual(read(os.path.join(s.home, ".wxorv")),
                         "! kept\norvwin.geometry:\t640x480+20+30\norvwin.traceLayout:\t25\n")


if __name__ == "__main__":
    unittest.main()
