"""Object declarations and complete object files.

Generics, ports, signals, variables, constants and files of named types,
their declaration diagnostics, and the object file an error-free analysis
writes: name table, unit table, MARK and declaration records, end tag 60,
code section ending in tag 29. The golden dumps are made by
tests/tools/objdump.py; set TARN_UPDATE_GOLDEN=1 to rewrite them after a
reviewed change of the format.
"""
import filecmp
import os
import shutil
import subprocess
import sys

from e2e import Case

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import objdump  # noqa: E402

BANNER = "Tarn VHDL Analyzer Version 4.0\nBuild Jul 25 2001.\n\n"
NO_TEMPS = ["$$code$$*", "$$temp*"]
MAGIC = "0d a3 04 42 d7 09 5d"
END_CODE = "1d 00 00 00"


def failed(errors):
    return f" \n{errors} error(s)\n"


def unit_lines(*units):
    out = ""
    for u in units:
        out += f"Compiling entity {u}\n" if " of " not in u else f"Compiling architecture {u}\n"
    return out


def in_architecture(decls, entity_items=""):
    """An entity e (lines 1-2 plus its items) and an architecture a whose
    declarative items start on the line after `architecture a of e is`."""
    return f"entity e is\n{entity_items}end e;\n\narchitecture a of e is\n{decls}begin\nend a;\n"


def error_case(name, source, messages, count=None, units=("e", "a of entity e"),
               stdout_extra=None, run=None, **kw):
    """Errors (line, text) after the progress lines; `stdout_extra` is a
    (line text, position) inserted among the error lines, with its warning
    counted in the summary."""
    lines = [f"e.vhd({line}): Error {text}\n" for line, text in messages]
    summary = failed(count or len(messages))
    if stdout_extra:
        lines.insert(stdout_extra[1] - 1, stdout_extra[0])
        summary += "1 warning(s)\n"
    out = unit_lines(*units) + "".join(lines)
    return Case(name, run=run or ["tarnc", "e.vhd"], files={"e.vhd": source},
                stdout=BANNER + out + summary, exit=1,
                absent=["e.an"] + NO_TEMPS, **kw)


PORTS = ("entity p2 is\n"
         "  generic (n : integer);\n"
         "  port (a : in bit; y : out bit);\n"
         "end p2;\n"
         "\n"
         "architecture a of p2 is\n"
         "  signal s : integer;\n"
         "begin\n"
         "end a;\n")

PAIR = ("entity pair is\n"
        "  generic (width, depth : integer; constant c : boolean);\n"
        "  port (clk : in bit; q : out bit; d : inout bit bus; b : buffer integer;\n"
        "        signal l : linkage bit);\n"
        "end pair;\n"
        "\n"
        "architecture rtl of pair is\n"
        "  signal s1, s2 : bit;\n"
        "  signal r : integer;\n"
        "  shared variable v : boolean;\n"
        "begin\n"
        "end rtl;\n")


VALUES = ("entity v is\n"
          "  generic (g : integer := 8);\n"
          "end v;\n"
          "\n"
          "architecture a of v is\n"
          "  constant c : integer := 5;\n"
          "  constant k : string := \"abc\";\n"
          "  constant r : real := 2.5;\n"
          "  signal s : bit_vector(7 downto 0);\n"
          "  signal t : integer range 0 to 7 := 3;\n"
          "begin\n"
          "end a;\n")


def identical_on_second_run(source, obj):
    def check(d, bindir):
        with open(os.path.join(d, obj), "rb") as f:
            stored = f.read()[7:]
        path = os.path.join(d, source).encode() + b"\0"
        assert stored.startswith(path), "the stored source path is not the absolute source path"
        first = os.path.join(d, "first.an")
        shutil.copy(os.path.join(d, obj), first)
        proc = subprocess.run([os.path.join(bindir, "tarnc"), source], cwd=d,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        assert proc.returncode == 0, proc.stdout.decode("latin-1")
        assert filecmp.cmp(first, os.path.join(d, obj), shallow=False), \
            "the second run wrote a different object file"
        objdump.dump_file(first)   # every byte accounted for
    return check


def golden(obj, name):
    path = os.path.join(HERE, "golden", name)

    def check(d):
        text = objdump.dump_file(os.path.join(d, obj)).replace(d, "{D}")
        if os.environ.get("TARN_UPDATE_GOLDEN"):
            with open(path, "w") as f:
                f.write(text)
        with open(path) as f:
            want = f.read()
        assert text == want, "object file differs from " + name + ":\n" + \
            "".join(__import__("difflib").unified_diff(
                want.splitlines(True), text.splitlines(True), "golden", "actual"))
    return check


CASES = [
    # A complete object file, the same on every run.
    Case("entity with generics and ports and an architecture signal",
         run=["tarnc", "ports.vhd"], files={"ports.vhd": PORTS},
         stdout=BANNER + unit_lines("p2", "a of entity p2") + "ports.vhd compiled successfully\n",
         present=["ports.an"], absent=NO_TEMPS,
         bytes={"ports.an": [(0, MAGIC), (-4, END_CODE)]},
         check=identical_on_second_run("ports.vhd", "ports.an")),
    Case("object file of an entity and architecture pair matches its reviewed dump",
         run=["tarnc", "pair.vhd"], files={"pair.vhd": PAIR},
         stdout=BANNER + unit_lines("pair", "rtl of entity pair") + "pair.vhd compiled successfully\n",
         check=golden("pair.an", "objects_pair.dump")),
    Case("object file in VHDL-87 mode matches its reviewed dump",
         run=["tarnc", "-87", "ports.vhd"], files={"ports.vhd": PORTS},
         stdout=BANNER + unit_lines("p2", "a of entity p2") + "ports.vhd compiled successfully\n",
         bytes={"ports.an": [(0, "0d a3 04 42 d7 09 57")]},
         check=golden("ports.an", "objects_ports87.dump")),

    # Declaration diagnostics.
    error_case("constant without a value outside a package",
               in_architecture("  constant c : integer;\n"),
               [(5, "C0202 : Missing expression in constant declaration")]),
    error_case("signal of an unconstrained array type",
               in_architecture("  signal s : bit_vector;\n"),
               [(5, "C0076 : Signals of an array type must be constrained")]),
    error_case("constant generic of mode out",
               "entity e is\n  generic (constant k : out integer);\nend e;\n",
               [(2, "C0081 : Constant interface mode must be mode in")], units=("e",)),
    error_case("undefined type mark",
               in_architecture("  signal s : foo;\n"),
               [(5, "C0044 : foo is an undefined identifier"),
                (5, "C0073 : Expecting a type or subtype")]),
    error_case("architecture signal named like a port of its entity",
               in_architecture("  signal p : bit;\n", "  port (p : in bit);\n"),
               [(6, "C0039 : Duplicate definition of p.")]),
    error_case("the same name twice in one identifier list",
               in_architecture("  signal x, x : bit;\n"),
               [(5, "C0039 : Duplicate definition of x.")]),
    error_case("a port named like a generic",
               "entity e is\n  generic (w : integer);\n  port (w : in bit);\nend e;\n",
               [(3, "C0039 : Duplicate definition of w.")], units=("e",)),
    error_case("a signal name used as a type mark",
               in_architecture("  signal s : bit;\n  signal t : s;\n"),
               [(6, "C0073 : Expecting a type or subtype")]),
    error_case("bus kind on an unresolved signal",
               in_architecture("  signal s : bit bus;\n  signal r : integer register;\n"),
               [(5, "C0077 : Bus or register kind signals must be resolved signals"),
                (6, "C0077 : Bus or register kind signals must be resolved signals")]),
    error_case("bus kind on a constant or variable interface",
               "entity e is\n  generic (constant k : integer bus);\n  port (variable v : inout bit bus);\nend e;\n",
               [(2, "C0082 : Only signal interfaces can be of the bus kind"),
                (3, "C0082 : Only signal interfaces can be of the bus kind"),
                (4, "C0058 : A port interface list may contain only signal")], units=("e",)),
    error_case("constant without a value in an entity",
               "entity e is\n  constant c : bit;\nend e;\n",
               [(2, "C0202 : Missing expression in constant declaration")], units=("e",)),

    error_case("constraints that do not fit their type marks",
               in_architecture("  signal s : bit_vector(7 downto 0);\n"
                               "  signal n : bit_vector(1 to 0);\n"
                               "  signal i : integer(0 to 1);\n"
                               "  signal r : bit_vector range 0 to 1;\n"
                               "  constant c : integer := 5;\n"
                               "  constant k : string := \"abc\";\n"
                               "  signal d : bit_vector(0 to 3) := \"101\";\n"
                               "  signal t : integer range 0 to 7 := 3;\n"),
               [(7, "C0072 : Typemark of index constraint must be an array type"),
                (8, "C0148 : Typemark of range constraint must be a scalar type"),
                (11, "C0167 : Array length mismatch in default expression")],
               stdout_extra=("e.vhd(6): Warning C0006 : Index constraint is a NULL range\n", 1)),
    Case("defaults of generics, file names and process variables",
         run=["tarnc", "e.vhd"],
         files={"e.vhd": "entity e is\n  generic (t : time := now; u : integer := 3);\nend e;\n\n"
                         "architecture a of e is\n"
                         "  file f : string is 5;\n"
                         "  file g : string is \"a\";\n"
                         "  file h : string open 2 is \"b\";\n"
                         "begin\n  process\n    variable v : bit_vector;\n"
                         "    variable w : integer := 1;\n"
                         "  begin\n    wait;\n  end process;\nend a;\n"},
         stdout=BANNER + "Compiling entity e\n"
         "e.vhd(2): Error C0083 : Default expressions for constants must be a constant\n"
         "Compiling architecture a of entity e\n"
         "e.vhd(6): Error C0080 : File logical name must be a string expression\n"
         "e.vhd(11): Error C0076  : Variables of an array type must be constrained\n" + failed(3),
         exit=1, absent=["e.an"] + NO_TEMPS),
    error_case("VHDL-87 files of mode inout",
               in_architecture("  file f : string is inout \"x\";\n  file g : string is \"y\";\n"),
               [(5, "C0079 : Files must have a mode of in or out")], run=["tarnc", "-87", "e.vhd"]),
    Case("a null index range only warns and keeps the object file",
         run=["tarnc", "e.vhd"], files={"e.vhd": in_architecture("  signal n : bit_vector(1 to 0);\n")},
         stdout=BANNER + unit_lines("e", "a of entity e")
         + "e.vhd(5): Warning C0006 : Index constraint is a NULL range\n \n1 warning(s)\n",
         present=["e.an"], absent=NO_TEMPS),
    Case("object file of constants and constrained signals matches its reviewed dump",
         run=["tarnc", "v.vhd"], files={"v.vhd": VALUES},
         stdout=BANNER + unit_lines("v", "a of entity v") + "v.vhd compiled successfully\n",
         check=golden("v.an", "objects_values.dump")),

    # A full disk or an unwritable object file: C0144, no partial file left.
    Case("object file on a full device",
         run=["tarnc", "e.vhd", "/dev/full"], files={"e.vhd": PORTS.replace("p2", "e")},
         stdout=BANNER + unit_lines("e", "a of entity e")
         + "e.vhd(10): Error C0144 : Error writing object file\n"
         + "e.vhd(10): Error Aborting compile\n",
         exit=1, absent=NO_TEMPS),
    Case("object file of an empty source on a full device fails when it is closed",
         run=["tarnc", "e.vhd", "/dev/full"], files={"e.vhd": ""},
         stdout=BANNER + "e.vhd(1): Error C0144 : Error writing object file\n"
                         "e.vhd(1): Error Aborting compile\n",
         exit=1, absent=NO_TEMPS),
    Case("object file beyond the file size limit is removed",
         run=["tarnc", "e.vhd"], files={"e.vhd": PORTS.replace("p2", "e")},
         file_size_limit=1000,
         stdout=BANNER + unit_lines("e", "a of entity e")
         + "e.vhd(10): Error C0144 : Error writing object file\n"
         + "e.vhd(10): Error Aborting compile\n",
         exit=1, absent=["e.an"] + NO_TEMPS),
]
