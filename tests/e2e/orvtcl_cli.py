"""Command line and shell start-up of the Tcl-only batch simulator."""
import os
import sys

from e2e import Case

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vxbuild"))
import vxbuild  # noqa: E402

BANNER = "Orvalis Batch Version 6.0\n"
USAGE = "usage: orvrun [options] <bin file>\n"


def empty_design():
    """An executable with no signals and no processes."""
    return vxbuild.Vx(header="e2e").build()


E = {"E.vx": empty_design}

CASES = [
    Case("usage without arguments", run=["orvtcl"], stdout=USAGE, exit=1),
    Case("usage when only options are given", run=["orvtcl", "-V", "-d5", "-fopts", "-i", "-p", "-t", "-v2"],
         stdout=USAGE, exit=1),
    Case("usage after quiet and verbose", run=["orvtcl", "-q", "-V"], stdout=USAGE, exit=1),
    Case("unknown option", run=["orvtcl", "-x", "E.vx"], files=E, stdout="Invalid option.\n", exit=1),
    Case("a lone dash is an unknown option", run=["orvtcl", "-", "E.vx"], files=E,
         stdout="Invalid option.\n", exit=1),
    Case("options are case sensitive", run=["orvtcl", "-Q", "E.vx"], files=E,
         stdout="Invalid option.\n", exit=1),
    Case("missing executable", run=["orvtcl", "nosuch.vx"],
         stdout=BANNER + "S0005 : Could not open binary file.\n", exit=1),
    Case("quiet missing executable", run=["orvtcl", "-q", "nosuch.vx"],
         stdout="S0005 : Could not open binary file.\n", exit=1),
    Case("letters after an option letter are ignored", run=["orvtcl", "-quiet", "nosuch.vx"],
         stdout="S0005 : Could not open binary file.\n", exit=1),
    # The banner (C stdio) comes out before the shell's output: stdout is
    # line-buffered from the start.
    Case("shell reads commands from standard input",
         run=["orvtcl", "-V", "-d3", "-fx", "-i", "-p", "-t", "-v2", "E.vx"], files=E,
         stdin="puts hello\nputs [info exists tk_version]\nexit 3\n",
         stdout=BANNER + "hello\n0\n", exit=3),
    Case("shell ends at the end of its input", run=["orvtcl", "-q", "E.vx"], files=E,
         stdin="puts -nonewline a\nputs b\n", stdout="ab\n", exit=0),
    Case("a setup file is read and further arguments are ignored",
         run=["orvtcl", "-q", "E.vx", "s.env", "extra"],
         files={**E, "s.env": "# nothing to set up\nnosuch watch\n"}, stdin="puts ok\n",
         stdout="Error S0024 : Invalid selected name.\nok\n"),
    Case("an empty setup-file argument reads none", run=["orvtcl", "-q", "E.vx", ""], files=E,
         stdin="puts ok\n", stdout="ok\n"),
    Case("executable found along VHDLPATH", run=["orvtcl", "-q", "E.vx"],
         files={"lib1/": "", "lib2/E.vx": empty_design}, env={"VHDLPATH": "{D}/lib1;{D}/lib2"},
         stdin="puts found\n", stdout="found\n"),
    Case("the program sees its launcher in bin", run=["orvtcl", "-q", "E.vx"], files=E,
         stdin="puts [file tail [file dirname [info nameofexecutable]]]\n", stdout="bin\n"),
    Case("the program runs under the emulator", run=["orvtcl", "E.vx"], files=E,
         env={"ORV_EMULATOR": "qemu-i386"},
         stdin="puts [file tail [file dirname [info nameofexecutable]]]\nexit 2\n",
         stdout=BANNER + "bin\n", exit=2),
]
