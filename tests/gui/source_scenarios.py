"""Scenarios of orvwin's source window, Tcl console and Tk page, run
headless on the test designs: the real program, exact texts."""

import os
import shutil
import tempfile
import time
import unittest

import designs
from scenarios import DesignScenario

RED = (255, 0, 0)


class SourceWindow(DesignScenario):
    def source_area(self, s, frame):
        """The bottom third of the frame's client area, where the source window lies."""
        geometry = s.xdotool("getwindowgeometry", frame)
        x, y = map(int, geometry.split("Position: ")[1].split()[0].split(","))
        w, h = map(int, geometry.split("Geometry: ")[1].split()[0].split("x"))
        return x, y + h * 2 // 3 - 30, w, h // 3

    def red_row(self, s, frame):
        """Where the red line lies once the window has settled."""
        area = self.source_area(s, frame)
        places = []

        def settled():
            places.append(s.screenshot("source", area).first(RED, (0, 0, area[2], area[3])))
            return places[-1] is not None and places[-2:] == [places[-1]] * 2 and len(places) > 2
        s.wait_for(settled, "a red line in the source window")
        return places[-1], area

    def test_stop_line_and_breakpoints(self):
        s, frame = self.start_design("counter")
        s.wait_for_line("source counter.vhd")
        self.assertIn("status 2 counter.vhd:19", s.log())
        # Step Into stops in the procedure: line 12 in red.
        self.press(s, frame, "F7", "status 2 counter.vhd:12")
        self.assertIn("stopped counter.vhd 12", s.log())
        (x, y), area = self.red_row(s, frame)
        # The text cursor goes to the red line; the breakpoint is set there.
        s.click(area[0] + 40, area[1] + y + 3)
        s.keys(frame, "alt+d")
        s.keys(frame, "b")
        s.wait_for_line("breakpoint on counter.vhd:12")
        s.wait_for(lambda: s.screenshot("marked", area).first((0xC0, 0x20, 0x20), (0, y - 2, 14, 24)),
                   "the breakpoint picture on the line")
        s.keys(frame, "alt+d")
        s.keys(frame, "b")
        s.wait_for_line("breakpoint off counter.vhd:12")
        s.keys(frame, "alt+d")
        s.keys(frame, "b")
        s.wait_for(lambda: s.log().count("breakpoint on counter.vhd:12") == 2, "the breakpoint again")
        # A run stops at it: the next call of the procedure, at 100 ns.
        stops = s.log().count("stopped counter.vhd 12")
        s.keys(frame, "F4")
        s.wait_for(lambda: s.log().count("stopped counter.vhd 12") > stops, "the stop at the breakpoint")
        artefact = os.environ.get("ORVWIN_SCREENSHOT")
        if artefact:
            s.screenshot("source-window", self.frame_area(s, frame)).save_png(artefact)

    def frame_area(self, s, frame):
        geometry = s.xdotool("getwindowgeometry", frame)
        x, y = map(int, geometry.split("Position: ")[1].split()[0].split(","))
        w, h = map(int, geometry.split("Geometry: ")[1].split()[0].split("x"))
        return x, y, w, h

    def test_missing_source_and_no_debug_information(self):
        s = self.start()
        s.wait_for_line("status 1 Time: 0 ns")
        frame = s.window("Orvalis")
        s.keys(frame, "alt+d")
        s.keys(frame, "s")  # "Select &Source" and "&Save Trace" share the letter
        s.keys(frame, "Return")
        s.wait_for_line("message Message: Debugging information not available")
        s.dismiss_message()

        directory = tempfile.mkdtemp(prefix="orvwin-design-")
        self.addCleanup(shutil.rmtree, directory, True)
        path = designs.write(directory, "counter")
        os.remove(os.path.join(directory, "counter.vhd"))
        again = self.start(path, env={"ORVWIN_TICK_MS": "300"})
        again.wait_for_line("status 2 Couldn't open counter.vhd")


class Console(DesignScenario):
    def entry(self, s, console, line):
        """Types a line into the console's entry and presses Enter."""
        geometry = s.xdotool("getwindowgeometry", console)
        x, y = map(int, geometry.split("Position: ")[1].split()[0].split(","))
        h = int(geometry.split("Geometry: ")[1].split()[0].split("x")[1])
        s.xdotool("windowfocus", "--sync", console)
        s.click(x + 60, y + h - 20)
        time.sleep(0.5)
        s.xdotool("type", "--delay", "20", line)
        s.xdotool("key", "Return")

    def test_commands_errors_limit_and_hiding(self):
        s, frame = self.start_design("counter")
        s.keys(frame, "alt+c")
        s.keys(frame, "c")
        console = s.window("Tcl Prompt")
        self.entry(s, console, "get_time")
        s.wait_for_line("transcript % get_time")
        s.wait_for_line("transcript 0 fs")
        s.wait_for_line("transcript lines 2, first % get_time")
        # A command's own error goes to the transcript; its result follows.
        self.entry(s, console, "lookup_signal nosuch")
        s.wait_for_line("transcript Error: Signal not found")
        s.wait_for_line("transcript NULL")
        self.entry(s, console, 'set t {}; for {set i 1} {$i <= 60} {incr i} {append t "line $i\\n"}; set t')
        s.wait_for_line("transcript lines 50, first line 12")
        s.close_window(console)
        time.sleep(1)
        self.assertTrue(s.program.poll() is None, "closing the console only hides it")
        s.keys(frame, "alt+c")
        s.keys(frame, "c")
        console = s.window("Tcl Prompt")
        self.entry(s, console, "get_time")
        s.wait_for(lambda: s.log().count("transcript % get_time") == 2, "the console again")

    def type_into_tk_entry(self, s, text):
        """Chooses the Tk page and types into its entry, below the button."""
        x, y = s.tab_strip()
        s.click(x + 10, y + 12)
        s.wait_for(lambda: s.log()[-1:] == ["page Tk"] or s.log().count("page Tk") >= 1, "the Tk page")
        time.sleep(2)
        picture = s.screenshot("tk", (0, 0, 1024, 768))
        white = picture.first((255, 255, 255), (x + 10, y + 40, 560, 300), last=True)
        self.assertIsNotNone(white, "the Tk entry")
        s.click(white[0] + 20, white[1] - 6)
        time.sleep(1)
        s.xdotool("type", "--delay", "50", text)
        s.xdotool("key", "Return")

    def test_companion_script_builds_a_tk_panel_again_after_reload(self):
        # The entry's Return runs the simulation for the duration typed.
        script = ("button .go -text Step -command {simfor 100ns}\n"
                  "entry .e\n"
                  "pack .go .e\n"
                  "bind .e <Return> {simfor [.e get]}\n")
        directory = tempfile.mkdtemp(prefix="orvwin-design-")
        self.addCleanup(shutil.rmtree, directory, True)
        path = designs.write(directory, "counter")
        with open(os.path.join(directory, "counter.tcl"), "w") as f:
            f.write(script)
        s = self.start(path, env={"ORVWIN_TICK_MS": "300"})
        s.wait_for_line("transcript source " + os.path.join(os.path.realpath(directory), "counter.tcl"))
        frame = s.window(self.title(s))
        # "Tk" is the leftmost tab; its entry takes typed keys.
        self.type_into_tk_entry(s, "250ns")
        s.wait_for_line("status 1 Time: 250 ns ")
        # Reload: a new interpreter sources the script again and the panel is
        # there again.
        x, y = s.tab_strip()
        s.click(x + 100, y + 12)
        s.wait_for_line("page Trace")
        s.keys(frame, "alt+f")
        s.keys(frame, "r")
        s.wait_for(lambda: sum(l.startswith("transcript source ") for l in s.log()) == 2, "the script again")
        s.wait_for(lambda: s.state() == "Ready" and s.log()[-1] != "status 0 loading...", "the reload")
        self.type_into_tk_entry(s, "50ns")
        s.wait_for_line("status 1 Time: 50 ns ")


if __name__ == "__main__":
    unittest.main()
