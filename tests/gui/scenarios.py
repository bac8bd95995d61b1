"""Scenarios of orvwin run headless: the real program, exact texts."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import designs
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
    def start(self, *args, home=None, env=None):
        session = harness.Session(args, home=home, env=env,
                                  timeout=float(os.environ.get("ORVWIN_TIMEOUT", "60")))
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

    def test_a_missing_design_leaves_nothing_loaded(self):
        s = self.start("-Ixyz", "design.vx")
        s.wait_for_line("message Message: S0005 : Could not open binary file")
        s.dismiss_message()
        s.wait_for_line("status 0 Ready")
        frame = s.window("Orvalis")
        s.keys(frame, "F4")
        s.wait_for_line("message Message: No executable loaded.")
        s.dismiss_message()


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


class DesignScenario(Scenario):
    """orvwin started on one of the test designs; the watchdog ticks every
    300 ms."""

    def start_design(self, name, *extra, tick_ms=300, **options):
        directory = tempfile.mkdtemp(prefix="orvwin-design-")
        self.addCleanup(shutil.rmtree, directory, True)
        path = designs.write(directory, name, **options)
        args = [path]
        for file_name, text in extra:
            with open(os.path.join(directory, file_name), "w") as f:
                f.write(text)
            args.append(os.path.join(directory, file_name))
        s = self.start(*args, env={"ORVWIN_TICK_MS": str(tick_ms)})
        s.wait_for(lambda: s.state() == "Ready" and
                   "status 0 loading..." in s.log(), "the load")
        frame = s.window(self.title(s))
        self.focus(s)
        return s, frame

    def focus(self, s):
        """The keys go to the page area (there is no window manager)."""
        x, y = s.tab_strip()
        s.click(x + 100, y + 100)

    def title(self, s):
        titles = [line[len("title "):] for line in s.log() if line.startswith("title Orvalis - ")]
        self.assertTrue(titles, "the title names the design")
        return titles[-1]

    def press(self, s, frame, key, line, count=1):
        """Presses a key on the frame and waits for the count of a log line."""
        s.keys(frame, key)
        s.wait_for(lambda: s.log().count(line) >= count, repr(line))

    def message(self, s, *lines):
        """Waits for a message box of these lines and closes it."""
        first = "message Message: " + lines[0]

        def shown():
            log = s.log()
            return any(log[i] == first and log[i + 1:i + len(lines)] == list(lines[1:])
                       for i in range(len(log)))
        s.wait_for(shown, repr(lines))
        s.dismiss_message()
        # The frame takes input again once the flow behind the box is over.
        time.sleep(1)
        self.focus(s)


class RunDesigns(DesignScenario):
    def test_load_with_setup_file_and_step(self):
        s, frame = self.start_design("counter", ("counter.env", "# steps of 50 ns\n50ns step\n"))
        log = s.log()
        states = [line for line in log if line.startswith("status 0 ")]
        self.assertEqual(states[-3:], ["status 0 loading...", "status 0 initializing simulation...",
                                       "status 0 Ready"])
        # Where the next statement waits: the clock's call.
        self.assertIn("stopped counter.vhd 19", log)
        self.assertIn("status 1 Time: 0 ns ", log)
        self.assertIn("textio (counter.vhd:31) Report note: count = 0", log)
        # F4 runs the setup file's step.
        self.press(s, frame, "F4", "status 1 Time: 50 ns ")
        s.wait_for(lambda: s.state() == "Ready", "Ready after the step")
        s.screenshot("counter-after-step")
        # The frame takes the next key without a click: the keyboard focus
        # came back after the run.
        self.press(s, frame, "F4", "status 1 Time: 100 ns ")

    def test_step_into_then_replay(self):
        s, frame = self.start_design("counter")
        s.keys(frame, "F7")
        s.wait_for_line("stopped counter.vhd 12")
        self.press(s, frame, "F4", "status 1 Time: 150 ns ")
        s.keys(frame, "alt+e")
        s.keys(frame, "r")
        s.wait_for(lambda: s.log().count("status 0 loading...") == 2, "the reload")
        s.wait_for(lambda: s.log().count("status 1 Time: 150 ns ") == 2, "the replay to 150 ns")
        s.wait_for(lambda: s.state() == "Ready", "Ready after the replay")

    def test_console_input_is_echoed(self):
        s, frame = self.start_design("console_echo")
        s.keys(frame, "F4")
        dialog = s.window("TextIO Input")
        # Seven ticks of waiting for the user never abort.
        time.sleep(2.1)
        s.xdotool("windowfocus", "--sync", dialog)
        s.xdotool("type", "hello")
        s.xdotool("key", "Return")
        s.wait_for_line("textio echo: hello")
        self.assertIn("textio hello", s.log())
        s.wait_for_line("status 0 Ready")


class Hangs(DesignScenario):
    def test_loop_without_wait_is_terminated(self):
        s, frame = self.start_design("busy_loop")
        s.keys(frame, "F4")
        self.message(s, "Simulator terminated (not responding).",
                     "Check for infinite loop at busy_loop.vhd(18).")
        s.wait_for_line("status 0 Simulation Halted")
        s.keys(frame, "F4")
        self.message(s, "Simulator is halted.")

    def test_hang_during_initialisation_is_terminated(self):
        directory = tempfile.mkdtemp(prefix="orvwin-design-")
        self.addCleanup(shutil.rmtree, directory, True)
        s = self.start(designs.write(directory, "init_hang"), env={"ORVWIN_TICK_MS": "300"})
        s.wait_for_line("progress Intializing")
        s.screenshot("initialising")
        self.message(s, "Simulator terminated (not responding).",
                     "Check for infinite loop at init_hang.vhd(22).")
        s.wait_for_line("status 0 Ready")
        # The image stays loaded; the aborted design cannot run.
        s.keys(s.window("Orvalis - init_hang"), "F4")
        self.message(s, "Simulator is halted.")

    def test_long_oscillation_shows_progress_and_cancels(self):
        # The program's own one-second tick: on a loaded machine the emulated kernel
        # may take longer than a short tick to wind down after Cancel.
        s, frame = self.start_design("oscillation", tick_ms=1000, deltas=100000000)
        s.keys(frame, "F4")
        s.wait_for_line("progress Simulating")
        dialog = s.window("Simulating")
        s.screenshot("progress")
        # Every tick sees processes resumed: no abort.
        time.sleep(2.5)
        s.keys(dialog, "Escape")
        s.wait_for_line("cancel")
        s.wait_for(lambda: s.state() == "Ready", "Ready after Cancel")
        self.assertFalse(any(line.startswith("message ") for line in s.log()))


class Faults(DesignScenario):
    def test_null_access_then_reload(self):
        s, frame = self.start_design("null_access")
        s.keys(frame, "F4")
        self.message(s, "Simulator exception near null_access.vhd(14).")
        s.keys(frame, "F4")
        self.message(s, "Simulator is halted.")
        s.keys(frame, "alt+f")
        s.keys(frame, "r")
        s.wait_for(lambda: s.log().count("status 0 initializing simulation...") == 2, "the reload")
        s.wait_for(lambda: s.state() == "Ready", "Ready after the reload")
        time.sleep(1)
        self.focus(s)
        s.keys(frame, "F4")
        s.wait_for(lambda: s.log().count("message Message: Simulator exception near null_access.vhd(14).")
                   == 2, "the second run")

    def test_fault_during_step_into_on_the_gui_thread(self):
        s, frame = self.start_design("null_access")
        s.keys(frame, "F7")
        self.message(s, "Simulator exception near null_access.vhd(14).")
        s.wait_for_line("status 0 Simulation Halted")
        s.keys(frame, "F7")
        self.message(s, "Simulator is halted.")

    def test_linked_call_is_not_linked(self):
        s, frame = self.start_design("linked_call")
        s.keys(frame, "F4")
        self.message(s, "S0033 : twice_of symbol not linked")
        s.keys(frame, "F4")
        self.message(s, "Simulator is halted.")


class Waves(DesignScenario):
    """The trace and watch windows over the counter: clk toggles every 50 ns."""

    SETUP = ("counter.env", "counter.clk trace\ncounter.count trace\ncounter.clk watch\n")

    def wave_area(self, s):
        last = [l for l in s.log() if l.startswith("wave ")][-1]
        return tuple(int(v) for v in last.split()[1:])

    def test_levels_marker_and_watch_text(self):
        s, frame = self.start_design("counter", self.SETUP)
        self.press(s, frame, "F4", "status 1 Time: 100 ns ")
        s.wait_for(lambda: s.state() == "Ready", "Ready after the step")
        x, y, width, height = self.wave_area(s)
        fs = 1e9 / width  # the default view: 1 us across the pane

        def at(ns):
            return x + int(ns * 1e6 / fs) + 6
        # Rows newest first: count, then clk centred 30 pixels down.
        clk = y + 30
        black = (0, 0, 0)
        picture = s.wait_for_pixel(at(75), clk - 7, black, "levels")
        self.assertEqual(picture.pixel(at(25), clk + 8), black, "low before 50 ns")
        self.assertNotEqual(picture.pixel(at(75), clk + 8), black, "high between 50 and 100 ns")
        self.assertNotEqual(picture.pixel(at(200), clk + 8), black, "nothing after the current time")
        artefact = os.environ.get("ORVWIN_SCREENSHOT")
        if artefact:
            picture.save_png(artefact)

        # A right click away from every event sets a marker at the mouse.
        s.xdotool("mousemove", str(at(25)), str(clk), "click", "3")
        red = (255, 0, 0)
        marked = s.wait_for_pixel(at(25), y + 5, red, "marker")
        self.assertEqual(marked.pixel(at(25), y + 35), red)
        # A second right click there removes it.
        s.xdotool("mousemove", str(at(25)), str(clk), "click", "3")
        s.xdotool("mousemove", str(at(25)), str(clk), "click", "1")
        s.wait_for_pixel(at(25), y + 35, (192, 192, 192), "marker gone")

        tx, ty = s.tab_strip()
        s.click(tx + 6 + 62 + 30, ty + 12)
        s.wait_for_line("page Watch")
        area = (tx, ty + 30, 300, 40)

        def blue_text():
            p = s.screenshot("watch", area)
            return any(p.pixel(i, j) == (0, 0, 255) for j in range(p.height) for i in range(p.width))
        s.wait_for(blue_text, "the blue watch text")

    def test_browser_tick_traces_a_signal(self):
        s, frame = self.start_design("counter")
        s.keys(frame, "alt+d")
        s.keys(frame, "t")
        browser = s.window("Trace/Watch Selection")
        width = int(s.xdotool("getwindowgeometry", browser).split("Geometry: ")[1].split("x")[0])
        # The list's trace column (the second check column) on the second
        # signal, clk; the browser lies at 0,0 without a window manager.
        trace_x, clk_y = width // 2 + 3 + 10 + 19 + 8, 40 + 5 + 20 + 10
        s.click(trace_x, clk_y)
        s.wait_for_pixel(trace_x - 2, clk_y + 2, (0, 0, 0), "ticked")
        s.close_window(browser)
        s.wait_for(lambda: not s._visible("Trace/Watch Selection"), "the browser hidden")
        tx, ty = s.tab_strip()
        s.click(tx + 100, ty + 100)
        self.press(s, frame, "F4", "status 1 Time: 100 ns ")
        s.wait_for(lambda: s.state() == "Ready", "Ready after the step")
        x, y, w, h = self.wave_area(s)
        at = x + int(75e6 / (1e9 / w)) + 6
        s.wait_for_pixel(at, y + 10 - 7, (0, 0, 0), "the traced clk high at 75 ns")

    def test_load_trace_picks_the_signal_in_the_signal_selection_browser(self):
        s, frame = self.start_design("counter")
        # Close picks nothing: the browser goes and no file is asked for.
        s.keys(frame, "alt+d")
        s.keys(frame, "l")
        s.close_window(s.window("Signal Selection"))
        s.wait_for(lambda: not s._visible("Signal Selection"), "the browser gone")
        time.sleep(0.5)
        self.assertFalse(s._visible("Load trace"))
        # A click on a signal's name picks it; the browser lies at 0,0
        # without a window manager and has no check columns.
        s.keys(frame, "alt+d")
        s.keys(frame, "l")
        browser = s.window("Signal Selection")
        width = int(s.xdotool("getwindowgeometry", browser).split("Geometry: ")[1].split("x")[0])
        self.assertEqual(width, 300)
        s.click(width // 2 + 3 + 20, 40 + 5 + 20 + 10)
        s.wait_for(lambda: not s._visible("Signal Selection"), "the browser gone after the pick")
        self.type_into_chooser(s, "Load trace", os.path.join(s.work, "missing.wav"))
        self.message(s, "S0005 : Could not open trace file")

    def test_print_to_a_postscript_file(self):
        s, frame = self.start_design("counter", self.SETUP)
        self.press(s, frame, "F4", "status 1 Time: 100 ns ")
        s.wait_for(lambda: s.state() == "Ready", "Ready after the step")
        tx, ty = s.tab_strip()
        s.click(tx + 100, ty + 100)
        s.keys(frame, "alt+f")
        s.keys(frame, "p")
        s.keys(s.window("Print"), "Return")  # "Print to File" is ticked
        chooser = s.window("PostScript file")
        s.xdotool("windowfocus", "--sync", chooser)
        path = os.path.join(s.work, "traces.ps")
        # The chooser takes keys only once it has settled.
        time.sleep(1)
        s.xdotool("key", "ctrl+a")
        s.xdotool("type", path)
        time.sleep(1)
        s.xdotool("key", "Return")
        s.wait_for(lambda: os.path.exists(path) and "showpage" in read(path), "the PostScript file")
        text = read(path)
        self.assertTrue(text.startswith("%!PS-Adobe"))
        self.assertIn("\n15  -25 translate\n", text)
        # Both rows: the count's values and the ruler's labels.
        for shown in ("(0)", "(1)", "(0ns)", "(100ns)"):
            self.assertIn(shown + " (\\n) strsplit", text)
        x, y, w, h = self.wave_area(s)
        s.wait_for_pixel(x + w - 20, y + h - 20, (192, 192, 192), "the screen grey again")

    def type_into_chooser(self, s, title, path):
        chooser = s.window(title)
        s.xdotool("windowfocus", "--sync", chooser)
        # The chooser takes keys only once it has settled.
        time.sleep(1)
        s.xdotool("key", "ctrl+a")
        s.xdotool("type", path)
        time.sleep(1)
        s.xdotool("key", "Return")
        s.wait_for(lambda: not s._visible(title), "the chooser to close")

    def test_opening_the_configuration_again_makes_no_duplicates(self):
        s, frame = self.start_design("counter", self.SETUP)
        self.press(s, frame, "F4", "status 1 Time: 100 ns ")
        s.wait_for(lambda: s.state() == "Ready", "Ready after the step")
        directory = os.path.dirname(
            [a for a in s.program.args if str(a).endswith("counter.env")][0])
        tx, ty = s.tab_strip()
        s.click(tx + 100, ty + 100)
        s.keys(frame, "alt+c")
        s.keys(frame, "o")
        self.type_into_chooser(s, "Load Configuration", os.path.join(directory, "counter.env"))
        x, y, w, h = self.wave_area(s)
        time.sleep(1)  # the reading repaints the names column
        picture = s.screenshot("names", (0, 0, 600, 450))

        def inked(row):
            """Black in the names column on the row's text band."""
            top = y - 20 + 20 * row + 23
            return any(picture.pixel(i, j) == (0, 0, 0)
                       for j in range(top, top + 15) for i in range(x - 190, x - 10))
        self.assertTrue(inked(0) and inked(1), "the two traces are shown")
        self.assertFalse(inked(2), "no third row: the records were made again, not added")

    def save_trace(self, s, frame, down, path):
        """Save Trace: the down-th name of the list, then the file."""
        picture = s.screenshot("toolbar", (0, 0, 600, 60))
        place = picture.find(tool_picture("save_wave"), (0, 0, 600, 60))
        s.click(place[0] + 13, place[1] + 12)
        select = s.window("Save trace select")
        time.sleep(0.5)
        s.keys(select, *(["Down"] * down), "Return")
        self.type_into_chooser(s, "Save trace", path)

    def test_save_trace_writes_the_history_or_reports_the_place(self):
        s, frame = self.start_design("counter", self.SETUP)
        self.press(s, frame, "F4", "status 1 Time: 100 ns ")
        s.wait_for(lambda: s.state() == "Ready", "Ready after the step")
        # The names newest first: counter.count, counter.clk.
        path = os.path.join(s.work, "clk.wav")
        self.save_trace(s, frame, 1, path)
        s.wait_for(lambda: os.path.exists(path), "the waveform file")
        time.sleep(0.5)
        self.assertEqual(read(path), "0.000000ns 0\n50.000000ns 1\n100.000000ns 0\n")

        # No file can be made in /proc, not even by root.
        self.save_trace(s, frame, 0, "/proc/count.wav")
        self.message(s, "S0009 : Could not create trace file")

    def test_save_trace_without_traces(self):
        s, frame = self.start_design("counter")
        picture = s.screenshot("toolbar", (0, 0, 600, 60))
        place = picture.find(tool_picture("save_wave"), (0, 0, 600, 60))
        self.assertIsNotNone(place, "the Save waveform tool is on the screen")
        s.click(place[0] + 13, place[1] + 12)
        self.message(s, "No available traces to save")


if __name__ == "__main__":
    unittest.main()
