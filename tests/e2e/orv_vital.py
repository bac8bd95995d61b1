"""VITAL under orvtcl: a setup/hold check of a data signal against a
clock, reported at the check's severity (-i turns checks off), and the
acceleration library a cell needs."""
from e2e import Case
from vx_designs import STD_LOGIC, process_design, vxbuild

LOGIC = vxbuild.Enum("std_logic", STD_LOGIC)


def setup_hold(severity, data_at_ns):
    """Data rises at `data_at_ns`, the clock at 11 ns; setup 2 ns, hold 1 ns;
    the check's violation output (X on) is top.viol."""
    return process_design(f"""
STRING nm_d, "D"
STRING nm_clk, "CLK"
STRING hdr, "top"
d:         .byte 2
d_flags:   .byte 0
clk:       .byte 2
clk_flags: .byte 0
viol:      .byte 2
.align 4
d_ptr:     .long d
clk_ptr:   .long clk
sens:      .long d, clk, 0
zero:      .long 0, 0
one:       .long 1000000, 0
two:       .long 2000000, 0
tdata:     .space VTD_SIZE
.text
stim:   BEGIN_CODE
        mov ebx, 3
        SCHEDULE d, d_flags, {data_at_ns * 1000000}
        mov ebx, 3
        SCHEDULE clk, clk_flags, 11000000
        WAIT stim_end, no_list
        END_CODE
stim_end: ret
check:  BEGIN_CODE
        push {severity}
        push 1
        push 1
        push offset hdr
        push 0
        push 1
        push offset one
        push offset one
        push offset two
        push offset two
        push offset zero
        push offset nm_clk
        push offset clk_ptr
        push offset zero
        push offset nm_d
        push offset d_ptr
        push offset tdata
        push offset viol
        call dword ptr [image+SVC_VITAL_SETUP_HOLD_CHECK]
        add esp, 72
        WAIT check, sens
        END_CODE
""", "vital", start=["stim", "check"], hierarchy=[vxbuild.Block("top", [
        vxbuild.Signal("d", LOGIC, place="d"),
        vxbuild.Signal("clk", LOGIC, place="clk"),
        vxbuild.Signal("viol", LOGIC, place="viol")])])


def accelerated(path, library):
    """A process that hands the cell top.cell (one port) to acceleration
    library number `library` under the instance path `path`."""
    return process_design(f"""
STRING path, "{path}"
names:  .asciz "a"
.align 8
factor: .double 1000.0
ports:  .space 16
.text
p1:     BEGIN_CODE
        push offset ports
        push offset names
        push {library}
        push dword ptr [factor+4]
        push dword ptr [factor]
        push 1
        push offset path
        call vx_code_8
        add esp, 28
        WAIT p1_end, no_list
        END_CODE
p1_end: ret
""", "accelerated", types=[LOGIC], hierarchy=[vxbuild.Block("top", [vxbuild.Block("cell", [
        vxbuild.Signal("q", LOGIC, place="ports")])])])


RUN = ["orvtcl", "-q", "D.vx"]
STEPS = "puts [simfor 20ns]\nputs [value top.viol]\nputs [simfor 1ns]\n"
MESSAGE = "top SETUP High VIOLATION ON D WITH RESPECT TO CLK;\n  Expected := 2; Observed := 1; At : 11"

CASES = [
    Case("a setup violation at severity warning is reported and the run goes on", run=RUN,
         files=setup_hold(1, 10), stdin=STEPS,
         stdout="Report warning: " + MESSAGE + "\n20 ns\n'X'\n21 ns\n"),
    Case("a setup violation at severity failure halts the simulation", run=RUN,
         files=setup_hold(3, 10), stdin=STEPS,
         stdout="Error Report failure: " + MESSAGE + ".\n11 ns\n'X'\nError: Simulation is complete\n\n"),
    Case("setup met: no report", run=RUN, files=setup_hold(1, 8), stdin=STEPS,
         stdout="20 ns\n'0'\n21 ns\n"),
    Case("timing checks off: no report and the violation output stays '0'",
         run=["orvtcl", "-q", "-i", "D.vx"], files=setup_hold(3, 10), stdin=STEPS,
         stdout="20 ns\n'0'\n21 ns\n"),

    # Acceleration libraries are found along the file search by number.
    Case("a missing acceleration library ends the program", run=RUN,
         files=accelerated("#w:top:cell.axl", 7),
         stdout="S0032 : cannot open shared library axl7.\n", exit=1),
    Case("an instance path too short to name a cell is an internal error", run=RUN,
         files=accelerated("#top", 7),
         stdout="S0001 : Internal error: init_ax_sim.\n", exit=1),
]
