"""The kernel's main road under orvtcl: time, signal assignment, waits,
nested waits with the stack-copying switch, reports, assertions and halts."""
import os
import sys

from e2e import Case

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "vxbuild"))
import vxbuild  # noqa: E402

FIXTURES = os.path.join(HERE, "..", "kernel", "fixtures")
BANNER = "Orvalis Batch Version 6.0\n"


def design(name):
    """The design fixture `name`, built when the case runs."""
    return {"D.vx": lambda: vxbuild.load_description(os.path.join(FIXTURES, name + ".py")).build()}


def empty():
    return {"D.vx": lambda: vxbuild.Vx(header="empty").build()}


def tcl(*commands):
    return "".join(c + "\n" for c in commands)


def calling(instruction):
    """A process that starts by executing `instruction` (a call)."""
    def build():
        vx = vxbuild.Vx(asm=f"""
.text
p1:     push ebp
        mov ebp, esp
        {instruction}
        pop ebp
        ret
""", header="calling")
        vx.start1 = ["p1"]
        return vx.build()
    return {"D.vx": build}


RUN = ["orvtcl", "-q", "D.vx"]
COMPLETE = "Error: Simulation is complete\n"

CASES = [
    # Time and simfor on a design with nothing to simulate.
    Case("simfor returns the new time in its exact unit", run=RUN, files=empty(),
         stdin=tcl("puts [get_time]", "puts [simfor 10ns]", "puts [simfor 10ns]", "puts [simfor 1500ps]",
                   "puts [simfor 4294967297]"),
         stdout="0 fs\n10 ns\n20 ns\n21500 ps\n4316467297 fs\n"),
    Case("an unknown unit runs for no time", run=RUN, files=empty(),
         stdin=tcl("puts [simfor 3NS]"), stdout="Error Unknown unit.\n0 fs\n"),
    Case("a run to the end of time completes the simulation", run=RUN, files=empty(),
         stdin=tcl("puts [simfor 18446744073709551615]", "puts [simfor 1ns]", "puts [get_time]"),
         stdout="0 fs\n" + COMPLETE + "\n0 fs\n"),
    Case("wrong word counts are usage errors", run=RUN, files=empty(),
         stdin=tcl("catch {get_time 1} m", "puts $m", "catch {simfor} m", "puts $m", "catch {value} m", "puts $m"),
         stdout="Wrong # args. get_time \nWrong # args. simfor duration \nWrong # args. value name \n"),

    # A clock process: a delayed assignment and a wait on its signal.
    Case("a clock toggles every 5 ns", run=RUN, files=design("cycle_clock"),
         stdin=tcl("puts [simfor 20ns]", "puts [value top.clk]", "puts [simfor 5ns]", "puts [value top.clk]",
                   "puts [value top.nosuch]"),
         stdout="20 ns\n'0'\n25 ns\n'1'\ntop.nosuch not found\n"),
    Case("the Tk shell runs the same kernel", run=["orvrun", "-q", "D.vx"], files=design("cycle_clock"),
         display=True, stdin=tcl("puts [simfor 20ns]", "puts [value top.clk]", "exit"), stdout="20 ns\n'0'\n"),
    Case("values of vectors and their elements", run=RUN, files=design("cycle_clock"),
         stdin=tcl("puts [value top.v]", "puts [value top.v(1)]", "puts [value {  top.V(2)}]"),
         stdout="'1' '0' '1' '1'\n'0'\n'1'\n"),
    Case("verbose time prints each time advance", run=["orvtcl", "-q", "-V", "D.vx"], files=design("cycle_clock"),
         stdin=tcl("puts [simfor 20ns]", "puts [simfor 7ns]"),
         stdout="time: 5\n10\n15\n20\n20 ns\ntime: 25\n27 ns\n"),

    # Reports and assertions.
    Case("reports and assertions below failure are printed", run=["orvtcl", "D.vx"],
         files=design("cycle_reports"), stdin=tcl("puts [simfor 1ns]"),
         stdout=BANNER + "(top.vhd:3) Report note: n\n(top.vhd:4) Report warning: w\n"
                         "(top.vhd:5) Assertion error: e\n1 ns\n"),
    Case("the severity threshold leaves out notes and warnings", run=["orvtcl", "-q", "-v2", "D.vx"],
         files=design("cycle_reports"), stdin=tcl("puts [simfor 1ns]"),
         stdout="(top.vhd:5) Assertion error: e\n1 ns\n"),
    Case("a failure at initialisation halts the batch program", run=RUN, files=design("cycle_failure"),
         stdin=tcl("puts unreachable"),
         stdout="Error (top.vhd:7) Assertion failure: f.\nHalted.\n", exit=1),
    Case("a failure is printed whatever the threshold", run=["orvtcl", "-q", "-v9", "D.vx"],
         files=design("cycle_failure"),
         stdout="Error (top.vhd:7) Assertion failure: f.\nHalted.\n", exit=1),
    Case("a run-time halt stops the run and the simulation", run=RUN, files=design("cycle_halt"),
         stdin=tcl("puts [simfor 20ns]", "puts [simfor 5ns]", "puts [get_time]"),
         stdout="Error S0012 : Simulation halted top.vhd:40 Array index out of bounds.\n10 ns\n" + COMPLETE +
                "\n10 ns\n"),

    # Nested waits: the stack is saved and restored with its frames rebased.
    Case("nested waits whose first wait comes at initialisation", run=RUN, files=design("cycle_nested"),
         stdin=tcl("puts [simfor 9ns]", "puts [simfor 1ns]", "puts [simfor 15ns]", "puts [simfor 1sec]"),
         stdout="9 ns\n(top.vhd:12) Report note: tick\n10 ns\n(top.vhd:12) Report note: tick\n25 ns\n"
                "(top.vhd:12) Report note: tick\n(top.vhd:31) Report note: done\n1000000025 ns\n"),
    Case("nested waits entered during a run", run=RUN, files=design("cycle_nested_late"),
         stdin=tcl("puts [simfor 14ns]", "puts [simfor 1ns]", "puts [simfor 15ns]", "puts [simfor 10ns]"),
         stdout="14 ns\n(top.vhd:12) Report note: tick\n15 ns\n(top.vhd:12) Report note: tick\n30 ns\n"
                "(top.vhd:12) Report note: tick\n(top.vhd:31) Report note: done\n40 ns\n"),
    # Entries called out of order stop the program.
    Case("an acceleration library entry before init_ax_sim is refused", run=RUN, files=calling("call vx_code_11"),
         stdout="S0001 : Internal error: ax_settle.\n", exit=1),
    Case("a frame chain that does not reach the kernel is refused", run=RUN, files=design("cycle_bad_chain"),
         stdout="S0001 : Internal error: save_process_stack.\n", exit=1),
    Case("a nested wait needs a resume cell", run=RUN, files=design("cycle_no_cell"),
         stdout="S0001 : Internal error: suspend_process.\n", exit=1),

    # Order of wake-ups; continuations run once per delta.
    Case("processes resume in the order of their waits and continuations once", run=RUN,
         files=design("cycle_order"),
         stdin=tcl("puts [simfor 10ns]", "puts [simfor 10ns]", 'puts "[value top.x] [value top.y] [value top.z]"',
                   "puts [simfor 10ns]", 'puts "[value top.x] [value top.y] [value top.z]"',
                   "puts [simfor 18446744073709551615]", "puts [simfor 1ns]"),
         stdout="(top.vhd:6) Report note: B\n(top.vhd:5) Report note: A\n10 ns\n"
                "(top.vhd:9) Report note: count\n20 ns\n'1' '1' '1'\n"
                "(top.vhd:9) Report note: count\n30 ns\n'0' '0' '0'\n30 ns\n" + COMPLETE + "\n"),
]
