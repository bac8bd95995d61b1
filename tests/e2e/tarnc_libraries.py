"""Design libraries, library index files, use clauses, packages and
subprograms: units of other object files found through index files or
one-file libraries, the index written with -O, and the package and
subprogram diagnostics."""
import os

from e2e import Case

BANNER = "Tarn VHDL Analyzer Version 4.0\nBuild Jul 25 2001.\n\n"
NO_TEMPS = ["$$code$$*", "$$temp*", "*.lib.*"]

PKG = """package p is
  function inc (x : integer) return integer;
end p;

package body p is
  function inc (x : integer) return integer is
  begin
    return x + 1;
  end inc;
end p;
"""

USER = """library mylib;
use mylib.p.all;
entity user is
end user;

architecture a of user is
  signal s : integer := inc(1);
begin
end a;
"""

ENT = "entity e is\nend e;\n\narchitecture rtl of e is\nbegin\nend rtl;\n"


def compiled(name):
    return f"{name} compiled successfully\n"


def failed(errors):
    return f" \n{errors} error(s)\n"


def index_bytes(*lines):
    """An index file: the count, then each line given as (path, unit, kind[, entity])."""
    out = len(lines).to_bytes(4, "little")
    for line in lines:
        path, unit, kind = line[:3]
        out += path.encode("latin-1") + b"\xa8" + unit.encode("latin-1") + b"\xa9" + kind
        if len(line) > 3:
            out += b" " + line[3].encode("latin-1")
        out += b"\r\n"
    return out


def index_is(name, *lines):
    def check(d):
        want = index_bytes(*[(l[0].replace("{D}", d),) + tuple(l[1:]) for l in lines])
        got = open(os.path.join(d, name), "rb").read()
        assert got == want, f"\n{got!r}\n!=\n{want!r}"
    return check


def rewrite(name, text):
    def step(d):
        with open(os.path.join(d, name), "w") as f:
            f.write(text)
    return step


def patch(source, target, offset, value):
    """Copies an object file with one byte changed."""
    def step(d):
        data = bytearray(open(os.path.join(d, source), "rb").read())
        data[offset] = value
        open(os.path.join(d, target), "wb").write(data)
    return step


def analyzed(name, source, stdout, file, run=None, setup=(), object=None, **kw):
    return Case(name, run=run or ["tarnc", file], files={file: source, **kw.pop("files", {})},
                setup=list(setup), stdout=BANNER + stdout + compiled(file), exit=0,
                present=[object or file[:-4] + ".an"],
                absent=NO_TEMPS + kw.pop("absent", []), **kw)


def refused(name, source, stdout, file, errors=1, run=None, setup=(), **kw):
    return Case(name, run=run or ["tarnc", file], files={file: source, **kw.pop("files", {})},
                setup=list(setup), stdout=BANNER + stdout + failed(errors), exit=1,
                absent=[file[:-4] + ".an"] + NO_TEMPS + kw.pop("absent", []), **kw)


def aborted(name, source, stdout, file, run=None, setup=(), **kw):
    return Case(name, run=run or ["tarnc", file], files={file: source, **kw.pop("files", {})},
                setup=list(setup), stdout=BANNER + stdout, exit=1,
                absent=[file[:-4] + ".an"] + NO_TEMPS, **kw)


MYLIB = ["tarnc", "-Omylib.lib", "pkg.vhd"]
# The package and its body in two files of one library.
DECL, BODY = PKG[:PKG.index("package body")], PKG[PKG.index("package body"):]
APART = [["tarnc", "-Omylib.lib", "decl.vhd"], ["tarnc", "-Omylib.lib", "body.vhd"]]

CASES = [
    # ------------------------------------------------ packages into a library index
    analyzed("package and body enter the library index", PKG,
             "Compiling package p\nCompiling package body p\n", "pkg.vhd",
             run=MYLIB, check=index_is("mylib.lib", ("{D}/pkg.an", "p", b"P"))),
    analyzed("a unit of another library through its index", USER,
             "Compiling entity user\nCompiling architecture a of entity user\n", "user.vhd",
             files={"pkg.vhd": PKG}, setup=[MYLIB],
             check=index_is("mylib.lib", ("{D}/pkg.an", "p", b"P"))),
    analyzed("a package body analysed apart enters the index under the package's name", BODY,
             "Compiling package body p\n", "body.vhd", run=APART[1], files={"decl.vhd": DECL},
             setup=APART[:1],
             check=index_is("mylib.lib", ("{D}/body.an", "p", b"B"), ("{D}/decl.an", "p", b"P", ""))),
    analyzed("a user of a package whose body was analysed apart loads the package's file", USER,
             "Compiling entity user\nCompiling architecture a of entity user\n", "user.vhd",
             files={"decl.vhd": DECL, "body.vhd": BODY}, setup=APART),
    aborted("a VHDL'87 analysis refuses a VHDL'93 library", USER,
            "user.vhd(1): Error C0181 : Can not load VHDL'93 object file in VHDL'87 mode\n"
            "user.vhd(1): Error C0142 : Library file {D}/pkg.an could not be opened\n"
            "user.vhd(1): Error Aborting compile\n", "user.vhd",
            run=["tarnc", "-87", "user.vhd"], files={"pkg.vhd": PKG}, setup=[MYLIB]),
    refused("a subprogram without body is reported at the end of the package body",
            "package q is\n  function f return integer;\nend q;\n\npackage body q is\nend q;\n"
            "entity z is\nend z;\n",
            "Compiling package q\nCompiling package body q\n"
            "q.vhd(7): Error C0150 : Subprogram f has no subprogram body declaration\n"
            "Compiling entity z\n", "q.vhd"),
    analyzed("TEXTIO made visible by a use clause",
             "use std.textio.all;\nentity t is\nend t;\narchitecture a of t is\nbegin\n"
             "  process\n    variable l : line;\n  begin\n    wait;\n  end process;\nend a;\n",
             "Compiling entity t\nCompiling architecture a of entity t\n", "t.vhd"),

    # ------------------------------------------------ object files that are no library
    aborted("a library object file of another format version",
            "library old;\nentity z is\nend z;\n",
            "x.vhd(1): Error C0180 : Incompatible object file old.an (recompile with new version)\n"
            "x.vhd(1): Error C0142 : Library file old could not be opened\n"
            "x.vhd(1): Error Aborting compile\n", "x.vhd",
            files={"bad.vhd": "package bad is\nend bad;\n"},
            setup=[["tarnc", "bad.vhd"], patch("bad.an", "old.an", 5, 0x08)]),
    aborted("a VHDL'93 one-file library in VHDL'87 mode",
            "library bad;\nentity z is\nend z;\n",
            "y.vhd(1): Error C0181 : Can not load VHDL'93 object file in VHDL'87 mode\n"
            "y.vhd(1): Error C0142 : Library file bad could not be opened\n"
            "y.vhd(1): Error Aborting compile\n", "y.vhd", run=["tarnc", "-87", "y.vhd"],
            files={"bad.vhd": "package bad is\nend bad;\n"}, setup=[["tarnc", "bad.vhd"]]),
    analyzed("a VHDL'87 one-file library in VHDL'93 mode",
             "library old87;\nuse old87.k.all;\nentity z is\nend z;\n",
             "Compiling entity z\n", "y.vhd",
             files={"k.vhd": "package k is\nend k;\n"},
             setup=[["tarnc", "-87", "k.vhd", "old87.an"]]),
    aborted("a file that is no object file as a library",
            "library junk;\nentity z is\nend z;\n",
            "j.vhd(1): Error C0179 : Invalid object file\n"
            "j.vhd(1): Error C0142 : Library file junk could not be opened\n"
            "j.vhd(1): Error Aborting compile\n", "j.vhd", files={"junk.an": "hello\n"}),
    analyzed("a library named like the object file being written stays empty",
             "library selfie;\nentity z is\nend z;\n", "Compiling entity z\n", "selfie.vhd"),
    aborted("a library without index and object file",
            "library nolib;\nentity z is\nend z;\n",
            "n.vhd(1): Error C0142 : Library file nolib could not be opened\n"
            "n.vhd(1): Error Aborting compile\n", "n.vhd"),

    # ------------------------------------------------ the library index
    analyzed("new units come first and carried-over lines keep an entity field", ENT,
             "Compiling entity e\nCompiling architecture rtl of entity e\n", "ent.vhd",
             run=["tarnc", "-Omylib.lib", "ent.vhd"], files={"pkg.vhd": PKG}, setup=[MYLIB],
             check=index_is("mylib.lib", ("{D}/ent.an", "e", b"E"), ("{D}/ent.an", "rtl", b"A", "e"),
                            ("{D}/pkg.an", "p", b"P", ""))),
    analyzed("recompiling a file replaces all lines of its object file",
             "package k is\nend k;\n", "Compiling package k\n", "two.vhd",
             run=["tarnc", "-Olib.lib", "two.vhd"],
             setup=[rewrite("two.vhd", ENT), ["tarnc", "-Olib.lib", "two.vhd"],
                    rewrite("two.vhd", "package k is\nend k;\n")],
             check=index_is("lib.lib", ("{D}/two.an", "k", b"P"))),
    analyzed("object files of one base name in two directories keep their lines",
             "entity top2 is\nend top2;\n", "Compiling entity top2\n", "sub/top.vhd",
             run=["tarnc", "-Olib.lib", "sub/top.vhd"],
             files={"top.vhd": "entity top is\nend top;\n"},
             setup=[["tarnc", "-Olib.lib", "top.vhd"]],
             check=index_is("lib.lib", ("{D}/sub/top.an", "top2", b"E"), ("{D}/top.an", "top", b"E", ""))),
    analyzed("object files named alike up to a second dot keep their lines",
             "entity two is\nend two;\n", "Compiling entity two\n", "two.vhd",
             run=["tarnc", "-Olib.lib", "two.vhd", "a.v2.an"],
             files={"one.vhd": "entity one is\nend one;\n"},
             setup=[["tarnc", "-Olib.lib", "one.vhd", "a.v1.an"]], object="a.v2.an",
             check=index_is("lib.lib", ("{D}/a.v2.an", "two", b"E"), ("{D}/a.v1.an", "one", b"E", ""))),
    analyzed("a mixed-case -O path reads and writes the lower-cased file", ENT,
             "Compiling entity e\nCompiling architecture rtl of entity e\n", "ent.vhd",
             run=["tarnc", "-OWork/MyLib.lib", "ent.vhd"], files={"pkg.vhd": PKG, "Work/": ""},
             setup=[["tarnc", "-OWork/MyLib.lib", "pkg.vhd"]], absent=["Work/MyLib.lib"],
             check=index_is("Work/mylib.lib", ("{D}/ent.an", "e", b"E"),
                            ("{D}/ent.an", "rtl", b"A", "e"), ("{D}/pkg.an", "p", b"P", ""))),
    analyzed("architectures of one name for two entities both stay in the index",
             "entity e1 is\nend e1;\narchitecture rtl of e1 is\nbegin\nend rtl;\n"
             "entity e2 is\nend e2;\narchitecture rtl of e2 is\nbegin\nend rtl;\n",
             "Compiling entity e1\nCompiling architecture rtl of entity e1\n"
             "Compiling entity e2\nCompiling architecture rtl of entity e2\n", "two.vhd",
             run=["tarnc", "-Olib.lib", "two.vhd"],
             check=index_is("lib.lib", ("{D}/two.an", "e1", b"E"), ("{D}/two.an", "rtl", b"A", "e1"),
                            ("{D}/two.an", "e2", b"E"), ("{D}/two.an", "rtl", b"A", "e2"))),
    analyzed("a line of the older form is carried over in the new form", PKG,
             "Compiling package p\nCompiling package body p\n", "pkg.vhd", run=MYLIB,
             files={"mylib.lib": "\x01\x00\x00\x00{D}/old.an oldunit\r\n"},
             check=index_is("mylib.lib", ("{D}/pkg.an", "p", b"P"), ("{D}/old.an", "oldunit", b"\0", ""))),
    aborted("an index that cannot be written", "package k is\nend k;\n",
            "Compiling package k\nk.vhd(3): Error writing library file\n"
            "k.vhd(3): Error Aborting compile\n", "k.vhd", run=["tarnc", "-Onodir/lib.lib", "k.vhd"]),

    # ------------------------------------------------ loading units
    analyzed("a unit of the working library is loaded on demand",
             "use work.p.all;\nentity user is\nend user;\n\narchitecture a of user is\n"
             "  signal s : integer := inc(1);\nbegin\nend a;\n",
             "Compiling entity user\nCompiling architecture a of entity user\n", "user.vhd",
             run=["tarnc", "-Omylib.lib", "user.vhd"], files={"pkg.vhd": PKG}, setup=[MYLIB],
             check=index_is("mylib.lib", ("{D}/user.an", "user", b"E"), ("{D}/user.an", "a", b"A", "user"),
                            ("{D}/pkg.an", "p", b"P", ""))),
    analyzed("a one-file library is named after its object file",
             "library shapes;\nuse shapes.p.all;\nentity user is\nend user;\n\n"
             "architecture a of user is\n  signal s : integer := inc(2);\nbegin\nend a;\n",
             "Compiling entity user\nCompiling architecture a of entity user\n", "user.vhd",
             files={"pkg.vhd": PKG}, setup=[["tarnc", "pkg.vhd", "shapes.an"]]),
    refused("units of an object file the index names but the search cannot find",
            "library lib;\nuse lib.gone.all;\nentity z is\nend z;\n",
            "g.vhd(2): Error C0044 : Undefined suffix in selected name: gone\n"
            "Compiling entity z\n", "g.vhd",
            files={"lib.lib": "\x01\x00\x00\x00{D}/gone.an\xa8gone\xa9P\r\n"}),
    aborted("an entity as the prefix of a use clause",
            "entity e is\nend e;\nuse work.e.all;\nentity z is\nend z;\n",
            "Compiling entity e\n"
            "w.vhd(3): Error C0182 : Entities/architectures may not appear as the prefix of a "
            "selected name\nw.vhd(3): Error Aborting compile\n", "w.vhd"),
    aborted("a use clause naming nothing declared in the package",
            "package k is\n  constant c : integer := 1;\nend k;\nuse work.k.d;\nentity z is\nend z;\n",
            "Compiling package k\nw.vhd(4): Error C0044 : Undefined suffix in selected name: d\n"
            "w.vhd(4): Error C0139 : Undefined object in selected scope\n"
            "w.vhd(4): Error Aborting compile\n", "w.vhd"),
    analyzed("one declaration of a use clause makes the whole package visible",
             "package k is\n  constant c : integer := 1;\n  constant d : integer := 2;\nend k;\n"
             "use work.k.c;\nentity z is\n  generic (g : integer := d);\nend z;\n",
             "Compiling package k\nCompiling entity z\n", "w.vhd"),
    analyzed("a use clause of an entity is visible in its architectures",
             "package k is\n  constant c : integer := 1;\nend k;\n"
             "entity z is\n  use work.k.all;\nend z;\n"
             "architecture a of z is\n  signal s : integer := c;\nbegin\nend a;\n",
             "Compiling package k\nCompiling entity z\nCompiling architecture a of entity z\n", "w.vhd"),
    refused("declarations of a package body stay hidden to use clauses",
            "package k is\nend k;\npackage body k is\n  constant hidden : integer := 1;\nend k;\n"
            "use work.k.all;\nentity z is\nend z;\narchitecture a of z is\n"
            "  signal s : integer := hidden;\nbegin\nend a;\n",
            "Compiling package k\nCompiling package body k\nCompiling entity z\n"
            "Compiling architecture a of entity z\n"
            "w.vhd(10): Error C0044 : hidden is an undefined identifier\n", "w.vhd"),

    # ------------------------------------------------ package and subprogram checks
    refused("a package body without its package",
            "package body nothing is\nend nothing;\n",
            "Compiling package body nothing\n"
            "w.vhd(1): Error C0044 : nothing is an undefined package\n", "w.vhd"),
    refused("end names of packages, package bodies and subprograms",
            "package k is\nend other;\npackage body k is\n"
            "  procedure q is\n  begin\n  end r;\nend other;\n",
            "Compiling package k\n"
            "w.vhd(2): Error C0056 : Simple name must be the name of the package\n"
            "Compiling package body k\n"
            "w.vhd(6): Error C0056 : Simple name must be the name of the subprogam\n"
            "w.vhd(7): Error C0056 : Simple name must repeat package name\n", "w.vhd", errors=3),
    refused("a function with parameters of mode out",
            "package k is\n  function f (a : out integer; b : inout integer) return integer;\nend k;\n",
            "Compiling package k\n"
            "w.vhd(2): Error C0064 : Function parameters must be mode IN\n", "w.vhd"),
    refused("a function body without return statement",
            "package k is\nend k;\npackage body k is\n"
            "  function f return integer is\n  begin\n  end f;\nend k;\n",
            "Compiling package k\nCompiling package body k\n"
            "w.vhd(6): Error C0065 : Functions must contain a return statement\n", "w.vhd"),
    refused("a procedure specification that starts with pure",
            "package k is\n  pure procedure q;\nend k;\n",
            "Compiling package k\n"
            "w.vhd(2): Error C0049 : Syntax error, NOT expecting PURE or IMPURE\n", "w.vhd"),
    refused("a second declaration of one subprogram",
            "package k is\n  procedure q (a : integer);\n  procedure q (a : integer);\nend k;\n"
            "entity z is\n  procedure r;\n  procedure r;\nend z;\n",
            "Compiling package k\n"
            "w.vhd(3): Error C0059 : Duplicate subprogram declaration\n"
            "Compiling entity z\n"
            "w.vhd(7): Error C0059 : Duplicate declaration of subprogram\n"
            "w.vhd(8): Error C0150 : Subprogram r has no subprogram body declaration\n", "w.vhd",
            errors=3),
    Case("a second body of one subprogram is a warning",
         run=["tarnc", "w.vhd"],
         files={"w.vhd": "package k is\nend k;\npackage body k is\n"
                         "  procedure q is\n  begin\n  end q;\n"
                         "  procedure q is\n  begin\n  end q;\nend k;\n"},
         stdout=BANNER + "Compiling package k\nCompiling package body k\n"
         "w.vhd(7): Warning C0003 : Subprogram with identical signature already defined\n"
         " \n1 warning(s)\n", exit=0, present=["w.an"], absent=NO_TEMPS),
    refused("procedures may wait where the process or subprogram around them may",
            "entity w is\nend w;\narchitecture a of w is\n  signal s : bit;\nbegin\n"
            "  process (s)\n    procedure p is\n    begin\n      wait for 1 ns;\n    end p;\n"
            "  begin\n  end process;\n"
            "  process\n    procedure q is\n    begin\n      wait for 1 ns;\n    end q;\n"
            "    function f return integer is\n      procedure r is\n      begin\n"
            "        wait for 1 ns;\n      end r;\n    begin\n      return 1;\n    end f;\n"
            "  begin\n    wait;\n  end process;\nend a;\n",
            "Compiling entity w\nCompiling architecture a of entity w\n"
            "w.vhd(9): Error C0103 : A wait statement may only appear in processes with no "
            "sensitivity list\n"
            "w.vhd(21): Error C0103 : A wait statement may only appear in processes with no "
            "sensitivity list\n", "w.vhd", errors=2),
    refused("a body whose parameters are named otherwise is a subprogram of its own",
            "package k is\n  procedure q (a : integer);\nend k;\npackage body k is\n"
            "  procedure q (b : integer) is\n  begin\n  end q;\nend k;\n",
            "Compiling package k\nCompiling package body k\n"
            "w.vhd(9): Error C0150 : Subprogram q has no subprogram body declaration\n", "w.vhd"),
]
