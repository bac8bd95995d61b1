"""Command line and shell start-up of the batch simulator with Tk."""
import os
import sys

from e2e import Case

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vxbuild"))
import vxbuild  # noqa: E402

BANNER = "Orvalis Batch Version 6.0\n"
USAGE = "usage: orvrun [options] <bin file>\n"
E = {"E.vx": lambda: vxbuild.Vx(header="e2e").build()}

CASES = [
    Case("usage without arguments", run=["orvrun"], stdout=USAGE, exit=1),
    Case("usage after options", run=["orvrun", "-q", "-V"], stdout=USAGE, exit=1),
    Case("unknown option", run=["orvrun", "-x", "E.vx"], files=E, stdout="Invalid option.\n", exit=1),
    Case("missing executable", run=["orvrun", "nosuch.vx"],
         stdout=BANNER + "S0005 : Could not open binary file.\n", exit=1),
    Case("Tk shell reads commands from standard input", run=["orvrun", "E.vx"], files=E, display=True,
         stdin="puts $tk_version\nputs [winfo exists .]\nexit 4\n",
         stdout=BANNER + "8.6\n1\n", exit=4),
    Case("without a display the program fails", run=["orvrun", "E.vx"], files=E, env={"DISPLAY": ""},
         stdin="puts never\n", stdout=BANNER, exit=1),
]
