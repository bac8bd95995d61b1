"""Elaboration of flat designs into design images: the top architecture
chosen, packages of libraries loaded by origin, time checks between object
files, the design image's unit table, name table, MARK records and code
section, and the static reductions of the always-run pass."""
import filecmp
import os
import re
import struct
import subprocess
import sys

from e2e import Case, corpus_cases, corpus_root

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import objdump  # noqa: E402

BANNER = "Quenlake VHDL Tarn Version 4.0\nBuild Jul 25 2001.\n\n"
FAILED = "There were errors, elaboration failed.\n"

ENT = ("entity e is\nend e;\n\narchitecture a of e is\n  signal s : bit;\nbegin\n"
       "  process\n  begin\n    s <= not s after 1 ns;\n    wait for 1 ns;\n  end process;\nend a;\n")
TWO = ENT + ("\narchitecture b of e is\n  signal t : integer := 3;\nbegin\n"
             "  t <= t + 1 after 2 ns;\nend b;\n")

PKG = ("package p is\n  constant k : integer := 5;\n  type state is (idle, busy);\n"
       "  function inc (x : integer) return integer;\nend p;\n\npackage body p is\n"
       "  function inc (x : integer) return integer is\n  begin\n    return x + 1;\n"
       "  end inc;\nend p;\n")
USER = ("library mylib;\nuse mylib.p.all;\nentity top is\nend top;\n\narchitecture a of top is\n"
        "  signal s : integer := k;\n  signal st : state := idle;\nbegin\n  process\n  begin\n"
        "    s <= inc(s) after 1 ns;\n    wait for 2 ns;\n  end process;\nend a;\n")
LIBRARY = [["tarnc", "-Omylib.lib", "pkg.vhd"], ["tarnc", "top.vhd"]]

# A signal of an anonymous subtype of a package, named twice in one process:
# each name copies the subtype into the user's object file.
ANON_PKG = ("package p is\n  constant n : integer := 8;\n  signal buf : string(1 to n);\n"
            "  procedure q (signal b : inout string(1 to n));\nend p;\n\npackage body p is\n"
            "  procedure q (signal b : inout string(1 to n)) is\n  begin\n"
            "    b <= (others => 'x');\n  end q;\nend p;\n")
ANON_USER = ("library mylib;\nuse mylib.p.all;\nentity top is\nend top;\n\narchitecture a of top is\n"
             "begin\n  process\n  begin\n    buf <= (others => ' ');\n    q(buf);\n    wait;\n"
             "  end process;\nend a;\n")

# A package and its body analysed into two object files of one library.
APART = {"pkg.vhd": PKG[:PKG.index("package body")],
         "pkg_body.vhd": PKG[PKG.index("package body"):]}
APART_SETUP = [["tarnc", "-Omylib.lib", "pkg.vhd"], ["tarnc", "-Omylib.lib", "pkg_body.vhd"]]

# An architecture analysed into another object file than its entity.
SPLIT = {"e1.vhd": "entity e is\n  port (a : in bit);\nend e;\n",
         "a2.vhd": "architecture x of e is\n  signal s : bit;\nbegin\n  s <= a after 1 ns;\nend x;\n"}
SPLIT_SETUP = [["tarnc", "-Owork.lib", "e1.vhd"], ["tarnc", "-Owork.lib", "a2.vhd"]]

# Names that the elaborator's own table lacks but STANDARD declares: they
# travel by their fixed ids.
SPECIAL = ("entity t is\nend t;\narchitecture a of t is\n  signal c : character := '\xe9';\n"
           "  constant d : delay_length := 2 ns;\n  signal v : bit_vector(3 downto 0);\nbegin\n"
           "  process\n    variable b : boolean;\n  begin\n    b := v'ascending;\n"
           "    report integer'image(3) & t'path_name;\n    wait for d;\n  end process;\nend a;\n")

REDUCED = ("entity r is\nend r;\narchitecture a of r is\n  constant yes : boolean := true;\nbegin\n"
           "  process\n    variable x : integer;\n  begin\n    assert true report \"gone\";\n"
           "    assert false report \"kept\";\n    if false then\n      x := 1;\n"
           "    elsif yes then\n      x := 2;\n      x := 3;\n    else\n      x := 4;\n"
           "    end if;\n    if false then\n      x := 5;\n    end if;\n    wait;\n"
           "  end process;\nend a;\n")


CORPUS = os.path.join(corpus_root(), "designs")
IEEE = "/usr/lib/ghdl/src/ieee/v93"
# The light8080 CPU core: one flat entity over IEEE packages and its
# microcode package, analysed into index-file libraries.
LIGHT8080 = [["tarnc", "-Oieee.lib", f"{IEEE}/{f}.vhdl", f"{f}.an"]
             for f in ("std_logic_1164", "std_logic_1164-body", "numeric_std", "numeric_std-body")] + [
    ["tarnc", "-Owork.lib", os.path.join(CORPUS, "light8080", "light8080_ucode_pkg.vhdl"), "ucode.an"],
    ["tarnc", "-Owork.lib", os.path.join(CORPUS, "light8080", "light8080.vhdl"), "light8080.an"]]


def done(*objects):
    return BANNER + "Design elaboration:\n" + "".join(f"loading {o}\n" for o in objects) + "done\n"


def image(d, name="out.img"):
    return objdump.read_image(os.path.join(d, name))


def units_are(*units, source=None):
    """Check: the unit table holds the architecture, the entity and global;
    the name table holds the absolute source path."""
    def check(d):
        img = image(d)
        assert img.units == [(units[0], 26), (units[1], 27), ("global", 31)], img.units
        assert all(flags & 0x200 for _, _, _, flags, _, _, _ in img.unit_records)
        if source:
            assert os.path.join(d, source) in img.names.values(), "source path missing"
    return check


def same_image_twice(args):
    def check(d, bindir):
        subprocess.run([os.path.join(bindir, "tarnlink"), "again.img"] + args, cwd=d,
                       stdout=subprocess.DEVNULL, check=True)
        assert filecmp.cmp(os.path.join(d, "out.img"), os.path.join(d, "again.img"), shallow=False)
        units_are("a", "e", source="e.vhd")(d)
    return check


def marks_resolve(d):
    img = image(d)
    for fixed, text in ((349, "delay_length"), (352, "ascending"), (353, "image"),
                        (358, "path_name"), (362, "C128")):
        assert img.names.get(fixed) == text, (fixed, img.names.get(fixed))
    for mark in (("delay_length", 4), ("ascending", 15), ("image", 15), ("path_name", 15)):
        assert mark in img.marks, mark


def code_is(*fragments, absent=()):
    def check(d):
        code = image(d).code()
        for f in fragments:
            assert f in code, f"{f!r} not in\n{code}"
        for f in absent:
            assert f not in code, f"{f!r} in\n{code}"
    return check


def declared_once(*names):
    """Check: each package declaration is written once, although the user's
    object file carries copies of those it uses."""
    def check(d):
        text = image(d).text
        for n in names:
            count = len(re.findall(rf'symbol \d+"{n}" ', text))
            assert count == 1, f"{n} declared {count} times"
    return check


def statement_kinds(kinds):
    """Check: the process body holds statements of exactly these kinds."""
    def check(d):
        lines = [l.split()[1] for l in image(d).code().splitlines() if l.startswith("    stmt ")]
        assert lines == [str(k) for k in kinds], lines
    return check


def self_contained(name):
    """Check: every id the code section names has a record in the file."""
    def check(d):
        text = objdump.dump_file(os.path.join(d, name), False)
        declarations, code = text.split("\ncode\n", 1)
        defined = set(re.findall(r"^\d+ #(\d+)", declarations, re.M))
        named = set(re.findall(r"\[0 #(\d+)\]", code))
        assert named and named <= defined, sorted(named - defined)
    return check


def make_older(name, seconds=100):
    def step(d):
        p = os.path.join(d, name)
        t = os.stat(p).st_mtime - seconds
        os.utime(p, (t, t))
    return step


def undefined_code_id(name):
    """Step: the architecture record of the code section names an object id
    that no record of the file defines."""
    def step(d):
        p = os.path.join(d, name)
        unit = int(re.search(r"^architecture #(\d+)", objdump.dump_file(p, False), re.M).group(1))
        data = bytearray(open(p, "rb").read())
        at = data.rfind(struct.pack("<iii", 26, 0, unit))
        assert at > 0
        data[at + 8:at + 12] = struct.pack("<i", 999999)
        open(p, "wb").write(data)
    return step


def elaborated(name, files, setup, args, stdout, check=None, options=()):
    return Case(name, run=["tarnlink", *options, "out.img"] + args, files=files, setup=setup, stdout=stdout,
                exit=0, present=["out.img"], check=check)


def refused(name, files, setup, args, stdout):
    return Case(name, run=["tarnlink", "out.img"] + args, files=files, setup=setup, stdout=stdout,
                exit=1, absent=["out.img"])


CASES = [
    elaborated("an entity and an architecture with a process and a signal", {"e.vhd": ENT},
               [["tarnc", "e.vhd"]], ["e.an", "e"], done("e.an"),
               check=same_image_twice(["e.an", "e"])),
    elaborated("without an architecture the one analysed last is taken", {"e.vhd": TWO},
               [["tarnc", "e.vhd"]], ["e.an", "e"], done("e.an"), check=units_are("b", "e")),
    elaborated("a named architecture is taken", {"e.vhd": TWO}, [["tarnc", "e.vhd"]],
               ["e.an", "e", "a"], done("e.an"), check=units_are("a", "e")),
    refused("a missing architecture", {"e.vhd": TWO}, [["tarnc", "e.vhd"]], ["e.an", "e", "c"],
            BANNER + "Design elaboration:\nloading e.an\n"
            "Error C0187 : The architecture was not found.\n" + FAILED),
    refused("a missing entity", {"e.vhd": ENT}, [["tarnc", "e.vhd"]], ["e.an", "nothing"],
            BANNER + "Design elaboration:\nloading e.an\n"
            "Error C0187 : The architecture was not found.\n" + FAILED),
    elaborated("a package of a library found through an index file is loaded by origin",
               {"pkg.vhd": PKG, "top.vhd": USER}, LIBRARY, ["top.an", "top"],
               done("top.an", "{D}/pkg.an"),
               check=code_is("subprogram-body 0", "package-end\nentity")),
    elaborated("declarations of a package are written once", {"pkg.vhd": PKG, "top.vhd": USER},
               LIBRARY, ["top.an", "top"], done("top.an", "{D}/pkg.an"),
               check=declared_once("state", "idle", "busy", "k")),
    elaborated("an anonymous subtype of a package named twice is copied under two ids",
               {"pkg.vhd": ANON_PKG, "top.vhd": ANON_USER}, LIBRARY, ["top.an", "top"],
               done("top.an", "{D}/pkg.an")),
    refused("an object file older than the package file it uses",
            {"pkg.vhd": PKG, "top.vhd": USER}, LIBRARY + [make_older("top.an")], ["top.an", "top"],
            BANNER + "Design elaboration:\nloading top.an\n"
            "Error C0186 : top.an must be remade to be consistent with {D}/pkg.an.\n"
            "Error Aborting compile.\n"),
    Case("the object file of a package body analysed apart refers only to its own records",
         run=["tarnc", "-Omylib.lib", "pkg_body.vhd"], files=APART, setup=APART_SETUP[:1],
         stdout=("Tarn VHDL Analyzer Version 4.0\nBuild Jul 25 2001.\n\n"
                 "Compiling package body p\npkg_body.vhd compiled successfully\n"),
         exit=0, present=["pkg_body.an"], check=self_contained("pkg_body.an")),
    elaborated("a package body analysed into an object file of its own is loaded through the index",
               dict(APART, **{"top.vhd": USER}), APART_SETUP + [["tarnc", "top.vhd"]],
               ["top.an", "top"], done("top.an", "{D}/pkg.an", "{D}/pkg_body.an"),
               check=code_is("subprogram-body 0", "return type=")),
    elaborated("a package body analysed after its users is loaded through the index",
               dict(APART, **{"top.vhd": USER}),
               [APART_SETUP[0], ["tarnc", "top.vhd"], APART_SETUP[1]],
               ["top.an", "top"], done("top.an", "{D}/pkg.an", "{D}/pkg_body.an"),
               check=code_is("subprogram-body 0")),
    elaborated("a package body the index names but that is gone is not loaded",
               dict(APART, **{"top.vhd": USER}),
               APART_SETUP + [["tarnc", "top.vhd"], lambda d: os.remove(os.path.join(d, "pkg_body.an"))],
               ["top.an", "top"], done("top.an", "{D}/pkg.an"),
               check=code_is(absent=["subprogram-body"])),
    refused("a package body older than its package's object file",
            dict(APART, **{"top.vhd": USER}),
            APART_SETUP + [["tarnc", "top.vhd"], make_older("pkg_body.an")], ["top.an", "top"],
            BANNER + "Design elaboration:\nloading top.an\nloading {D}/pkg.an\n"
            "Error C0186 : {D}/pkg_body.an must be remade to be consistent with {D}/pkg.an.\n"
            "Error Aborting compile.\n"),
    refused("code naming an object id without a record", {"e.vhd": ENT},
            [["tarnc", "e.vhd"], undefined_code_id("e.an")], ["e.an", "e"],
            BANNER + "Design elaboration:\nloading e.an\n"
            "Error C0179 : Invalid object file.\nError Aborting compile.\n"),
    elaborated("an entity of another object file is loaded by its origin", SPLIT, SPLIT_SETUP,
               ["a2.an", "e", "x"], done("a2.an", "{D}/e1.an"), check=units_are("x", "e")),
    refused("an architecture older than its entity's object file", SPLIT,
            SPLIT_SETUP + [make_older("a2.an")], ["a2.an", "e", "x"],
            BANNER + "Design elaboration:\nloading a2.an\n"
            "Error C0186 : a2.an must be remade to be consistent with {D}/e1.an.\n"
            "Error Aborting compile.\n"),
    elaborated("fixed names of STANDARD unknown to the elaborator's table survive", {"t.vhd": SPECIAL},
               [["tarnc", "t.vhd"]], ["t.an", "t"], done("t.an"), check=marks_resolve),
    elaborated("static assertions and if statements are reduced", {"r.vhd": REDUCED},
               [["tarnc", "r.vhd"]], ["r.an", "r"], done("r.an"),
               check=statement_kinds([2, 6, 6, 1])),
    elaborated("-nrs keeps static assertions and if statements", {"r.vhd": REDUCED},
               [["tarnc", "r.vhd"]], ["r.an", "r"], done("r.an"), options=["-nrs"],
               check=statement_kinds([2, 2, 8, 8, 1])),
    elaborated("the light8080 core of the corpus", {}, LIGHT8080, ["light8080.an", "light8080"],
               done("light8080.an", "{D}/std_logic_1164.an", "{D}/std_logic_1164-body.an",
                    "{D}/numeric_std.an", "{D}/numeric_std-body.an", "{D}/ucode.an"),
               check=units_are("microcoded", "light8080")),
    elaborated("a constant set by a user attribute of a constant is no static value",
               {"u.vhd": "entity u is\nend u;\narchitecture a of u is\n  attribute weight : integer;\n"
                         "  constant base : integer := 4;\n  attribute weight of base : constant is 3;\n"
                         "  constant w : integer := base'weight;\n  signal s : bit_vector(1 to w);\n"
                         "begin\nend a;\n"},
               [["tarnc", "u.vhd"]], ["u.an", "u"], done("u.an")),
    elaborated("the bundled example's inverter",
               {"hello.vhd": open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                               "examples", "hello.vhd")).read()},
               [["tarnc", "hello.vhd"]], ["hello.an", "inverter", "rtl"], done("hello.an"),
               check=units_are("rtl", "inverter", source="hello.vhd")),
]

# ---------------------------------------------------------------- corpus designs
# Every design of the corpus, analysed in its order over the IEEE and
# Synopsys packages, elaborates from each of its top entities at levels 0, 1
# and 2; the case's own run is the last top at the default level.
from tarnc_conformance import IEEE_FILES, SYNOPSYS_FILES, design_order  # noqa: E402

# Files that do not analyze yet, and tops that do not elaborate yet: kept
# out until mended.
NOT_ANALYZED = set()
NOT_LOADED = set()


def top_file(steps, top):
    """The analysed file declaring entity `top`; none when it is not analysed."""
    pattern = re.compile(rf"^\s*entity\s+{re.escape(top)}\s+is\b", re.I | re.M)
    for _, path in steps:
        with open(path, errors="replace") as f:
            if pattern.search(f.read()):
                return os.path.basename(path)
    return None


def elaborates_everywhere(tops):
    def check(d, bindir):
        for obj, top in tops:
            for level in (0, 1, 2):
                r = subprocess.run([os.path.join(bindir, "tarnlink"), f"-D{level}", "-Lieee",
                                    f"{top}{level}.img", obj + ".an", top], cwd=d,
                                   stdout=subprocess.PIPE, text=True)
                assert r.returncode == 0 and r.stdout.endswith("done\n") and "Error" not in r.stdout, \
                    (top, level, r.stdout)
    return check


def corpus_case(design, loaded):
    steps, tops = design_order(design, CORPUS, tops=True)
    steps = [(lib, path) for lib, path in steps if os.path.basename(path) not in NOT_ANALYZED]
    tops = [(top_file(steps, t), t) for t in tops if t not in NOT_LOADED]
    tops = [(f, t) for f, t in tops if f]
    obj, top = tops[-1]
    setup = ([["tarnc", "-Oieee/ieee.lib", "-Lieee", f + ".vhdl", "ieee/" + os.path.basename(f) + ".an"]
              for f in IEEE_FILES + SYNOPSYS_FILES] +
             [["tarnc", f"-O{lib}.lib", "-Lieee", path, os.path.basename(path) + ".an"]
              for lib, path in steps])
    return Case(f"corpus design {design} elaborates from its tops at every level", files={"ieee/": ""},
                setup=setup, run=["tarnlink", "-Lieee", "out.img", obj + ".an", top],
                stdout=done(obj + ".an", *loaded), exit=0, present=["out.img"],
                check=elaborates_everywhere(tops), timeout=300)


CORPUS_LOADS = {
    "light8080": ["{D}/ieee/std_logic_1164.an", "{D}/ieee/std_logic_1164-body.an",
                  "{D}/ieee/numeric_std.an", "{D}/ieee/numeric_std-body.an", "{D}/mcu80_pkg.vhdl.an",
                  "{D}/obj_code_pkg.vhdl.an", "{D}/light8080_tb_pkg.vhdl.an", "{D}/mcu80.vhdl.an",
                  "{D}/txt_util.vhdl.an", "{D}/light8080.vhdl.an", "{D}/mcu80_irq.vhdl.an",
                  "{D}/mcu80_uart.vhdl.an", "{D}/light8080_ucode_pkg.vhdl.an"],
    "spi-fpga": ["{D}/ieee/std_logic_1164.an", "{D}/ieee/std_logic_1164-body.an",
                 "{D}/ieee/numeric_std.an", "{D}/ieee/numeric_std-body.an", "{D}/ieee/math_real.an",
                 "{D}/spi_slave.vhd.an"],
    "t80": ["{D}/ieee/std_logic_1164.an", "{D}/ieee/std_logic_1164-body.an",
            "{D}/ieee/numeric_std.an", "{D}/ieee/numeric_std-body.an"],
}
CASES += corpus_cases("corpus designs elaborate from their tops at every level",
                      lambda: [corpus_case(d, loads) for d, loads in sorted(CORPUS_LOADS.items())
                               if os.path.isdir(os.path.join(CORPUS, d))])

# Every option of tarnlink's option table at every level, from every top of
# every corpus design. -87 is left out: it asks for VHDL-87 object files and
# the designs are VHDL-93. -sdf gets a file whose one cell has no entries,
# so that the annotation runs and finds nothing to change.
EMPTY_SDF = '(DELAYFILE (SDFVERSION "3.0") (DESIGN "d") (TIMESCALE 1ns) (CELL (CELLTYPE "none") (INSTANCE *)))\n'
CORPUS_OPTIONS = [[], ["-nrs"], ["-rr"], ["-sdf", "empty.sdf"], ["-min"], ["-avg"], ["-max"], ["-ul"],
                  ["-ss"], ["-nss"], ["-si"], ["-sr"], ["-O0"], ["-fs"], ["-fn"], ["-fb"], ["-sim"],
                  ["-oa"]]


def elaborates_with_every_option(tops):
    def check(d, bindir):
        failed = []
        for obj, top in tops:
            for level in (0, 1, 2):
                for options in CORPUS_OPTIONS:
                    image = f"{top}{level}{''.join(options).replace('.', '')}.img"
                    r = subprocess.run([os.path.join(bindir, "tarnlink"), f"-D{level}", "-Lieee", *options,
                                        image, obj + ".an", top], cwd=d, stdout=subprocess.PIPE, text=True)
                    if r.returncode != 0 or not r.stdout.endswith("done\n") or "Error" in r.stdout \
                            or not os.path.exists(os.path.join(d, image)):
                        failed.append((top, level, options, r.stdout.splitlines()[-2:]))
        assert not failed, failed
    return check


def corpus_options_case(design):
    case = corpus_case(design, [])
    steps, tops = design_order(design, CORPUS, tops=True)
    tops = [(f, t) for f, t in ((top_file(steps, t), t) for t in tops) if f]
    return Case(f"corpus design {design} elaborates with every option at every level",
                files={"ieee/": "", "empty.sdf": EMPTY_SDF}, setup=case.setup, run=case.run,
                stdout=None, exit=0, check=elaborates_with_every_option(tops), timeout=900)


CASES += corpus_cases("corpus designs elaborate with every option at every level",
                      lambda: [corpus_options_case(d) for d in sorted(CORPUS_LOADS)
                               if os.path.isdir(os.path.join(CORPUS, d))])
