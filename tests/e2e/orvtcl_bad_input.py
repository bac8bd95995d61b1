"""Bad input to the Tcl-only batch simulator: Tcl arguments out of range,
stimulus files on signals they cannot drive, long lines, negative
durations, large stimulus files and files that are no regular files.
Every case ends in a clear message and the shell goes on."""
import os
import sys

from e2e import Case

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "vxbuild"))
import vxbuild  # noqa: E402

FIXTURES = os.path.join(HERE, "..", "kernel", "fixtures")


def fixture(name):
    return lambda: vxbuild.load_description(os.path.join(FIXTURES, name)).build()


def design(**more):
    """Signals of every kind a stimulus file can name, with further files."""
    return {"S.vx": fixture("stimulus_design.py"), **more}


def tcl(*commands):
    return "".join(c + "\n" for c in commands)


def caught(command):
    return "puts [list [catch {%s} m] $m]" % command


RUN = ["orvtcl", "-q", "S.vx"]
SETUP = ["orvtcl", "-q", "S.vx", "s.env"]
S0027 = "Error S0027 : Only enumeration, integer and real signals and vectors of bit type can use a trace file.\n"

# Many lines on the 40-bit vector: the line k (from 1) puts k at k ns.  A
# load that is quadratic in its lines takes about a minute for them, a
# linear one a fraction of a second.
WIDE_LINES = 30000
WIDE_STIMULUS = "".join("%dns %d\n" % (k, k) for k in range(1, WIDE_LINES + 1))


def mkfifo(name):
    return lambda d: os.mkfifo(os.path.join(d, name))


CASES = [
    # Vector lengths are read in 64 bits and checked as a whole.
    Case("vector lengths past the 32-bit range are out of range", run=RUN, files=design(),
         stdin=tcl(caught("uint_vec 1 2147483648"), caught("int_vec 1 2147483648"),
                   caught("uint_vec 1 -2147483648"), caught("int_vec -1 -2147483648"),
                   caught("uint_vec 1 4294967296"), caught("uint_vec 1 18446744073709551615"),
                   caught("int_vec 1 -1"), caught("uint_vec 1 1048577"),
                   caught("uint_vec 1 18446744073709551616"), "puts [uint_vec 5 3]"),
         stdout="1 {Vector length out of range}\n" * 8
                + "1 {integer value too large to represent}\n'1' '0' '1'\n"),
    Case("element numbers past the 32-bit range name no element", run=RUN, files=design(),
         stdin=tcl("puts [list [subvalue top.w 4294967296]]", "puts [list [subvalue top.w 2147483648]]",
                   "puts [list [signal_subvalue [lookup_signal top.w] 4294967297]]",
                   "puts [subvalue top.w 39]"),
         stdout="{}\n{}\n{}\n'0'\n"),

    # Stimulus files on every kind of signal: a schedule or a clear error.
    Case("stimulus files on records and times are refused", run=SETUP,
         files=design(**{"s.env": "top.r r.stim\ntop.t r.stim\ntop.w.hex r.stim\ntop.n r.stim\n",
                         "r.stim": "1ns 3\n"}),
         stdin=tcl("puts [simfor 2ns]", "puts [value top.r]", "puts [value top.t]", "puts [value top.n]"),
         stdout=S0027 * 3 + "2 ns\n'1' 5\n7\n3\n"),
    Case("stimulus files on bits, integers, reals and wide vectors", run=SETUP,
         files=design(**{"s.env": "top.b b.stim\ntop.n n.stim\ntop.f f.stim\ntop.w w.stim\n",
                         "b.stim": "1ns 1\n", "n.stim": "1ns -9\n", "f.stim": "1ns 2.5\n",
                         "w.stim": "1ns 5\n"}),
         stdin=tcl("puts [simfor 2ns]", "puts [value top.b]", "puts [value top.n]", "puts [value top.f]",
                   "puts [vec_uint [value top.w]]"),
         stdout="2 ns\n'1'\n-9\n2.500000\n5\n"),

    # Whole lines of any length.
    Case("the tail of a long comment is no event", run=SETUP,
         files=design(**{"s.env": "top.b b.stim\n", "b.stim": ";" + "c" * 1022 + "5ns 1\n" + ";" + "c" * 5000 + "\n"}),
         stdin=tcl("puts [simfor 10ns]", "puts [value top.b]"), stdout="10 ns\n'0'\n"),
    Case("long stimulus and setup lines are read whole", run=SETUP,
         files=design(**{"s.env": "top.b" + " " * 3000 + "b.stim\n# " + "c" * 3000 + "top.n n.stim\n",
                         "b.stim": "2ns" + " " * 3000 + "1\n", "n.stim": "1ns 1\n"}),
         stdin=tcl("puts [simfor 1ns]", "puts [value top.b]", "puts [simfor 1ns]", "puts [value top.b]",
                   "puts [value top.n]"),
         stdout="1 ns\n'0'\n2 ns\n'1'\n42\n"),
    Case("a line of a megabyte is one error", run=SETUP,
         files=design(**{"s.env": "x" * (1 << 20) + "\ntop.b b.stim\n", "b.stim": "1ns 1\n"}),
         stdin=tcl("puts [simfor 1ns]", "puts [value top.b]"),
         stdout="Error S0024 : Invalid selected name.\n1 ns\n'1'\n"),

    # Negative durations.
    Case("a negative duration is an error that runs nothing", run=SETUP,
         files=design(**{"s.env": "top.n n.stim\n", "n.stim": "0ns + 1ns x 1\n"}),
         stdin=tcl("puts [simfor 3ns]", "puts [list [simfor -5ns]]", "puts [list [simfor { -1 fs}]]",
                   "puts [get_time]", "puts [simfor -0ns]", "puts [simfor 1ns]"),
         stdout="3 ns\nError: Negative duration\n{}\nError: Negative duration\n{}\n3 ns\n3 ns\n4 ns\n"),
    Case("a duration past the end of time runs as far as the events go", run=SETUP,
         files=design(**{"s.env": "top.n n.stim\n", "n.stim": "5hr 3\n"}),
         stdin=tcl("puts [simfor 1e30hr]", "puts [value top.n]"), stdout="18000 sec\n3\n"),

    # A stimulus file of many lines on a 40-bit vector loads in linear time.
    Case("a large stimulus file on a 40-bit vector", run=SETUP,
         files=design(**{"s.env": "top.w w.stim\n", "w.stim": WIDE_STIMULUS}),
         stdin=tcl("puts [simfor 7ns]", "puts [vec_uint [value top.w]]",
                   "puts [simfor %dns]" % (WIDE_LINES - 7), "puts [vec_uint [value top.w]]"),
         stdout="7 ns\n7\n%d us\n%d\n" % (WIDE_LINES // 1000, WIDE_LINES), timeout=20),

    # Regular files only.
    Case("a device as the setup file", run=["orvtcl", "-q", "S.vx", "/dev/zero"], files=design(),
         stdin=tcl("puts [get_time]"), stdout="Error S0005 : Startup file is not a regular file.\n0 fs\n"),
    Case("devices, pipes and directories as stimulus files", run=SETUP,
         files=design(**{"s.env": "top.b /dev/zero\ntop.n fifo\ntop.f sub\ntop.w nosuch\n", "sub/": ""}),
         setup=[mkfifo("fifo")], stdin=tcl("puts [get_time]"),
         stdout="Error S0005 : Trace file is not a regular file.\n" * 3
                + "Error S0005 : Could not open trace file.\n0 fs\n"),
]
