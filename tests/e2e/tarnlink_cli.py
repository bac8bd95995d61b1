"""Command line of the elaborator: the usage line, options, the top object
file and the output file. One row per command line; every failed command
line ends with status 1 and leaves no output file."""
import os

from e2e import Case

BANNER = "Quenlake VHDL Tarn Version 4.0\nBuild Jul 25 2001.\n\n"
USAGE = "usage: tarnlink [options] <output> <library/object filename> <entity> [architecture]\n"
DONE = BANNER + "Design elaboration:\nloading e.an\ndone\n"

ENT = ("entity e is\nend e;\n\narchitecture a of e is\n  signal s : bit;\nbegin\n"
       "  process\n  begin\n    s <= not s after 1 ns;\n    wait for 1 ns;\n  end process;\nend a;\n")
ANALYZE = ["tarnc", "e.vhd"]


def patch(source, target, offset, value):
    def step(d):
        data = bytearray(open(os.path.join(d, source), "rb").read())
        data[offset] = value
        open(os.path.join(d, target), "wb").write(data)
    return step


# (name, arguments, expected stdout, exit status, extra setup steps)
ROWS = [
    ("no arguments", [], USAGE, 1, []),
    ("two arguments print only the usage line", ["out.img", "e.an"], USAGE, 1, []),
    ("an unknown option", ["-zz", "out.img", "e.an", "e"], BANNER + "Error C0189 : Invalid option.\n", 1, []),
    ("an option word with more letters", ["-sim2", "out.img", "e.an", "e"],
     BANNER + "Error C0189 : Invalid option.\n", 1, []),
    ("a lone dash", ["-", "out.img", "e.an", "e"], BANNER + "Error C0189 : Invalid option.\n", 1, []),
    ("-8 without 7", ["-8", "out.img", "e.an", "e"], BANNER + "Invalid option.\n", 1, []),
    ("-sdf as the last argument leaves no positional argument", ["-ul", "-fn", "-sdf"],
     BANNER + USAGE, 1, []),
    ("two positional arguments after options", ["-ul", "out.img", "e.an"], BANNER + USAGE, 1, []),
    ("five positional arguments", ["out.img", "e.an", "e", "a", "x"], BANNER + USAGE, 1, []),
    ("a missing object file", ["out.img", "missing", "e"],
     BANNER + "Error C0142 : Can not open file missing.an.\n", 1, []),
    ("a file that is no object file", ["out.img", "junk.an", "e"],
     BANNER + "Error C0179 : Invalid object file.\nError C0142 : Can not open file junk.an.\n", 1, []),
    ("an object file of another format version", ["out.img", "old.an", "e"],
     BANNER + "Error C0180 : Incompatible object file old.an (recompile with new version).\n"
     "Error C0142 : Can not open file old.an.\n", 1, [patch("e.an", "old.an", 5, 0x08)]),
    ("-87x is -87 and refuses a VHDL'93 object file", ["-87x", "out.img", "e.an", "e"],
     BANNER + "Error C0181 : Can not load VHDL'93 object file in VHDL'87 mode.\n"
     "Error C0142 : Can not open file e.an.\n", 1, []),
    ("an output file that cannot be created", ["nodir/out.img", "e.an", "e"],
     BANNER + "Error C0145 : Can not create output file nodir/out.img.\n", 1, []),
    ("the extension an is added", ["out.img", "e", "e"], DONE, 0, []),
    ("every option is accepted",
     ["-87x", "-D2", "-L.;lib", "-sdf", "t.sdf", "-sim", "-min", "-avg", "-max", "-fs", "-fn",
      "-fb", "-rr", "-ul", "-si", "-sr", "-oa", "-nrs", "-ss", "-nss", "-O0", "-sim and more",
      "out.img", "e87.an", "e"],
     BANNER + "Design elaboration:\nloading e87.an\nReading t.sdf...\n\n"
     'SDF design "e" loaded.\ndone\n', 0, [["tarnc", "-87", "e.vhd", "e87.an"]]),
]

# A cell whose INSTANCE names nothing: read, and nothing annotated.
SDF = '(DELAYFILE (SDFVERSION "3.0") (DESIGN "e") (CELL (CELLTYPE "x") (INSTANCE)))\n'


def row(name, args, stdout, status, setup):
    made = status == 0
    return Case(name, run=["tarnlink"] + args, files={"e.vhd": ENT, "junk.an": "not an object file\n", "t.sdf": SDF},
                setup=[ANALYZE] + setup, stdout=stdout, exit=status,
                present=["out.img"] if made else [], absent=[] if made else ["out.img", "nodir/*"])


CASES = [row(*r) for r in ROWS]
