"""The designs of the graphical simulator's tests (tests/gui/designs.py)
under orvtcl: what each does in a batch run.  The loops without a wait run
bounded here, or the rows stop before them."""
import os
import sys

from e2e import Case

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gui"))
import designs  # noqa: E402


def run(name):
    return ["orvtcl", "-q", name + ".vx"]


def tcl(*commands):
    return "".join(c + "\n" for c in commands)


def ticks(count):
    return "(busy_loop.vhd:10) Report note: tick\n" * count


def count_note(n):
    return f"(counter.vhd:31) Report note: count = {n}\n"


CASES = [
    Case("counter: the monitor reports every rising edge's count", run=run("counter"),
         files=designs.files("counter"),
         stdin=tcl("puts [simfor 100ns]", "puts [value counter.count]", "puts [simfor 200ns]",
                   "puts \"[value counter.count] [value counter.clk]\""),
         stdout=count_note(0) + count_note(1) + "100 ns\n1\n" + count_note(2) + count_note(3) + "300 ns\n3 '0'\n"),
    Case("busy_loop: the ticker runs until the spinner's loop begins", run=run("busy_loop"),
         files=designs.files("busy_loop"), stdin=tcl("puts [simfor 40ns]"), stdout=ticks(5) + "40 ns\n"),
    Case("busy_loop: a bounded loop gives control back", run=run("busy_loop"),
         files=designs.files("busy_loop", iterations=1000), stdin=tcl("puts [simfor 100ns]"),
         stdout=ticks(11) + "100 ns\n"),
    Case("init_hang: the third process starts after the first two", run=run("init_hang"),
         files=designs.files("init_hang", iterations=1000), stdin=tcl("puts [simfor 10ns]"),
         stdout="(init_hang.vhd:10) Report note: first started\n(init_hang.vhd:16) Report note: second started\n"
                "(init_hang.vhd:23) Report note: third started\n10 ns\n"),
    Case("null_access: nothing happens before the access", run=run("null_access"),
         files=designs.files("null_access"), stdin=tcl("puts [simfor 49ns]", "puts [value null_access.value]"),
         stdout="49 ns\n0\n"),
    Case("console_echo: lines from the input are echoed until an empty one", run=run("console_echo"),
         files=designs.files("console_echo"),
         stdin=tcl("puts [simfor 25ns]", "hello", "world wide", "puts [get_time]", "puts [simfor 10ns]", "",
                   "puts [simfor 20ns]"),
         stdout="echo: hello\necho: world wide\n25 ns\n25 ns\n(console_echo.vhd:17) Report note: done\n35 ns\n"
                "55 ns\n"),
    Case("linked_call: the call at 20 ns ends the program", run=run("linked_call"),
         files=designs.files("linked_call"), stdin=tcl("puts [simfor 19ns]", "puts [simfor 10ns]", "puts more"),
         stdout="19 ns\nS0033 : twice_of symbol not linked.\n", exit=1),
    Case("oscillation: the delta cycles end within the same time", run=run("oscillation"),
         files=designs.files("oscillation", deltas=1000),
         stdin=tcl("puts [simfor 5ns]", "puts [simfor 10ns]", "puts \"[value oscillation.a] [value oscillation.b]\""),
         stdout="5 ns\n(oscillation.vhd:18) Report note: settled\n15 ns\n'0' '0'\n"),
]
