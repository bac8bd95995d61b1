"""What a run of the analyzer may change: an object file and the library
index are replaced whole after an error-free run and stay untouched
otherwise; outputs named like an input are refused; a declaration does not
see its own name, and chains of operators or name components end in a
message, never in a crash or a hang."""
import os
import stat
import struct

from e2e import Case

BANNER = "Tarn VHDL Analyzer Version 4.0\nBuild Jul 25 2001.\n\n"
NO_TEMPS = ["$$code$$*", "$$temp*", "*.an.*", "*.lib.*"]
PKG = "package p is\n  constant c : integer := 1;\nend p;\n"
OLD = b"previous object"


def unchanged(name, content):
    def check(d):
        got = open(os.path.join(d, name), "rb").read()
        assert got == content, f"{name} changed: {got[:40]!r}"
    return check


SNAPSHOTS = {}


def snapshot(name):
    """Setup step: remembers the bytes of `name` for `same_as_before`."""
    def step(d):
        SNAPSHOTS[(d, name)] = open(os.path.join(d, name), "rb").read()
    return step


def same_as_before(name):
    def check(d):
        assert open(os.path.join(d, name), "rb").read() == SNAPSHOTS[(d, name)], f"{name} changed"
    return check


def still_link(name):
    def check(d):
        assert os.path.islink(os.path.join(d, name)), f"{name} is no link any more"
    return check


def index_mode(name, mode, link=None):
    def check(d):
        path = os.path.join(d, name)
        assert stat.S_IMODE(os.stat(path).st_mode) == mode, oct(os.stat(path).st_mode)
        if link:
            assert os.path.islink(os.path.join(d, link)), f"{link} is no link any more"
            assert b"\xa8p\xa9P" in open(os.path.join(d, link), "rb").read()
    return check


def smaller_than(name, size):
    def check(d):
        got = os.path.getsize(os.path.join(d, name))
        assert got < size, f"{name} has {got} bytes"
    return check


def chmod(name, mode):
    return lambda d: os.chmod(os.path.join(d, name), mode)


def symlink(target, name):
    return lambda d: os.symlink(target, os.path.join(d, name))


def fifo(name):
    return lambda d: os.mkfifo(os.path.join(d, name))


def symbol_made_a_name(name, kind):
    """Setup step: the first symbol record of `kind` in object `name` becomes
    a selected name (kind 21) without payload."""
    def step(d):
        path = os.path.join(d, name)
        data = bytearray(open(path, "rb").read())
        at = data.find(struct.pack("<i", 47))
        while struct.unpack_from("<i", data, at + 12)[0] != kind:
            at = data.find(struct.pack("<i", 47), at + 1)
        data[at + 12:at + 16] = struct.pack("<i", 21)
        data[at + 20:at + 24] = struct.pack("<i", 0)
        open(path, "wb").write(data)
    return step


def in_package(text):
    return f"package k is\n  {text}\nend k;\n"


def refused(name, text, messages, errors=None, line=2):
    """A declaration of package k that ends in the given errors."""
    lines = "".join(f"k.vhd({line}): Error {m}\n" for m in messages)
    count = errors if errors is not None else len(messages)
    return Case(name, run=["tarnc", "k.vhd"], files={"k.vhd": in_package(text)},
                stdout=BANNER + "Compiling package k\n" + lines + f" \n{count} error(s)\n",
                exit=1, absent=["k.an"] + NO_TEMPS, timeout=10)


def aborted(name, text, message):
    return Case(name, run=["tarnc", "k.vhd"], files={"k.vhd": in_package(text)},
                stdout=BANNER + "Compiling package k\n" + f"k.vhd(2): Error {message}\n"
                "k.vhd(2): Error Aborting compile\n",
                exit=1, absent=["k.an"] + NO_TEMPS, timeout=10)


def diagnosed(name, source, output=None, timeout=10):
    """k.vhd as it is: `output` after the banner (not compared when None),
    status 1, no object and no temporaries left."""
    return Case(name, run=["tarnc", "k.vhd"], files={"k.vhd": source},
                stdout=None if output is None else BANNER + output,
                exit=1, absent=["k.an"] + NO_TEMPS, timeout=timeout)


UNDEFINED = "C0044 : {} is an undefined identifier"
NOT_A_TYPE = "C0073 : Expecting a type or subtype"
DEEP = "C0200 : Statements or expressions nested too deeply"

CASES = [
    # ------------------------------------------------ outputs
    Case("a failed recompile leaves the previous object byte for byte",
         run=["tarnc", "k.vhd"], files={"k.vhd": in_package("constant c : integer := d;"),
                                        "k.an": OLD},
         stdout=BANNER + "Compiling package k\nk.vhd(2): Error " + UNDEFINED.format("d") +
         "\n \n1 error(s)\n", exit=1, absent=NO_TEMPS, check=unchanged("k.an", OLD)),
    Case("a failed run leaves another unit's object named as its output",
         run=["tarnc", "k.vhd", "other.an"],
         files={"k.vhd": "package k is\n  junk\nend k;\n", "other.an": OLD},
         stdout=None, exit=1, absent=NO_TEMPS, check=unchanged("other.an", OLD)),
    Case("an output named like the index is refused and changes nothing",
         run=["tarnc", "-Owork.lib", "k.vhd", "work.lib"],
         files={"k.vhd": PKG, "p.vhd": PKG},
         setup=[["tarnc", "-Owork.lib", "p.vhd"], snapshot("work.lib")],
         stdout=BANNER + "C0145 : Cannot create object file {D}/work.lib.\n", exit=1,
         absent=["k.an"] + NO_TEMPS, check=same_as_before("work.lib")),
    Case("an output named like an index that does not exist yet is refused",
         run=["tarnc", "-OWork.lib", "k.vhd", "work.lib"], files={"k.vhd": PKG},
         stdout=BANNER + "C0145 : Cannot create object file {D}/work.lib.\n", exit=1,
         absent=["work.lib", "Work.lib", "k.an"] + NO_TEMPS),
    Case("an object written through a symbolic link keeps the link",
         run=["tarnc", "k.vhd", "link.an"], files={"k.vhd": PKG, "objs/": ""},
         setup=[symlink("objs/k.an", "link.an")], stdout=BANNER + "Compiling package p\n"
         "k.vhd compiled successfully\n", present=["objs/k.an"], absent=NO_TEMPS,
         check=still_link("link.an")),

    # ------------------------------------------------ the library index
    Case("a rewritten index keeps its mode", run=["tarnc", "-Owork.lib", "p.vhd"],
         files={"p.vhd": PKG, "k.vhd": in_package("")},
         setup=[["tarnc", "-Owork.lib", "k.vhd"], chmod("work.lib", 0o600)],
         stdout=BANNER + "Compiling package p\np.vhd compiled successfully\n",
         absent=NO_TEMPS, check=index_mode("work.lib", 0o600)),
    Case("an index reached through a symbolic link is written at its target",
         run=["tarnc", "-Owork.lib", "p.vhd"], files={"p.vhd": PKG, "real/": ""},
         setup=[symlink("real/index.lib", "work.lib")],
         stdout=BANNER + "Compiling package p\np.vhd compiled successfully\n",
         absent=NO_TEMPS, check=index_mode("real/index.lib", 0o644 & ~0o022, link="work.lib")),
    Case("an index entry naming a FIFO is skipped",
         run=["tarnc", "u.vhd"], files={
             "u.vhd": "library lib;\nuse lib.gone.all;\nentity z is\nend z;\n",
             "lib.lib": "\x01\x00\x00\x00{D}/gone.an\xa8gone\xa9P\r\n"},
         setup=[fifo("gone.an")],
         stdout=BANNER + "u.vhd(2): Error C0044 : Undefined suffix in selected name: gone\n"
         "Compiling entity z\n \n1 error(s)\n", exit=1, timeout=10),

    # ------------------------------------------------ object files
    Case("a symbol record of a name kind is an invalid object file",
         run=["tarnc", "u.vhd"], files={"p.vhd": PKG, "u.vhd": "library bad;\nuse bad.p.all;\n" +
                                        in_package("constant d : integer := c;")},
         setup=[["tarnc", "p.vhd", "bad.an"], symbol_made_a_name("bad.an", 16)],
         stdout=BANNER + "u.vhd(1): Error C0179 : Invalid object file\n"
         "u.vhd(1): Error Aborting compile\n", exit=1, absent=["u.an"] + NO_TEMPS),

    # ------------------------------------------------ a declaration naming itself
    Case("LEFT and HIGH of a record type and of a record signal are refused, not an internal error",
         run=["tarnc", "k.vhd"],
         files={"k.vhd": in_package("type r is record f : bit; end record;\n"
                                    "  constant k : integer := r'left;\n  signal s : r;\n"
                                    "  constant j : integer := s'high;")},
         stdout=BANNER + "Compiling package k\n" + "".join(
             f"k.vhd({n}): Error {m}\n" for n in (3, 5) for m in (
                 "C0008 : The prefix of LEFT,RIGHT,HIGH, and LOW attributes must be a scalar type "
                 "or subtype", "C0050 : Type mismatch")) + " \n4 error(s)\n",
         exit=1, absent=["k.an"] + NO_TEMPS, timeout=10),
    refused("a subtype whose range names its own left bound",
            "subtype s is integer range s'left to 1;", [UNDEFINED.format("s")]),
    refused("a subtype whose range names its own high bound",
            "subtype s is integer range 0 to s'high;", [UNDEFINED.format("s")]),
    refused("a subtype of itself", "subtype s is s;", [UNDEFINED.format("s"), NOT_A_TYPE]),
    refused("an array subtype constrained by its own range",
            "subtype s is bit_vector(s'range);", [UNDEFINED.format("s")]),
    refused("a record with an element of its own type",
            "type t is record x : t; end record;", [UNDEFINED.format("t"), NOT_A_TYPE]),
    refused("an array of its own type", "type t is array (0 to 3) of t;",
            [UNDEFINED.format("t"), NOT_A_TYPE]),
    refused("a constant whose value is itself", "constant c : integer := c;",
            [UNDEFINED.format("c")]),
    refused("an integer type bounded by its own attribute", "type t is range 0 to t'high;",
            [UNDEFINED.format("t")]),
    refused("an access type designating itself", "type t is access t;",
            [UNDEFINED.format("t"), NOT_A_TYPE]),
    refused("an incomplete type as an array element completed by a record of that array",
            "type t;\n  type a is array (0 to 3) of t;\n  type t is record x : a; end record;",
            ["C0203 : Incomplete type t used as an element type"], line=3),
    Case("an access type to an incomplete type declared before stays allowed",
         run=["tarnc", "k.vhd"], files={"k.vhd": in_package(
             "type t;\n  type p is access t;\n  type t is record n : p; v : integer; end record;")},
         stdout=BANNER + "Compiling package k\nk.vhd compiled successfully\n", present=["k.an"]),
    Case("a constant of the package takes an outer homograph's value",
         run=["tarnc", "k.vhd"], files={"k.vhd": PKG + "use work.p.all;\n" + in_package(
             "constant c : integer := c + 1;").replace("package k", "package k", 1)},
         stdout=BANNER + "Compiling package p\nCompiling package k\nk.vhd compiled successfully\n",
         present=["k.an"]),

    # ------------------------------------------------ found by the source fuzzer
    Case("a range attribute of a record is refused once", run=["tarnc", "k.vhd"],
         files={"k.vhd": "package k is\n  type r is record x : bit; end record;\n  signal s : r;\n"
                "  procedure p;\nend k;\npackage body k is\n  procedure p is begin\n"
                "    for i in s'range loop end loop;\n  end;\nend k;\n"},
         stdout=BANNER + "Compiling package k\nCompiling package body k\nk.vhd(8): Error C0014 : "
         "The prefix of RANGE,REVERSE_RANGE, and LENGTH attributes must be an array object\n"
         " \n1 error(s)\n", exit=1, absent=["k.an"] + NO_TEMPS, timeout=10),
    refused("not of a time value", "constant c : boolean := not 1 ns;",
            ["C0094 : Improper operand types for logical operator", "C0050 : Type mismatch"]),
    Case("a constant whose value has another type is not folded by its users",
         run=["tarnc", "k.vhd"], files={"k.vhd": "package p is\n  constant c : integer := \"01XZ\";\n"
                                        "end p;\nuse work.p.all;\n" + in_package("constant d : integer := c + 1;")},
         stdout=BANNER + "Compiling package p\nk.vhd(2): Error C0050 : Type mismatch\n"
         "Compiling package k\nk.vhd(6): Error C0094 : Improper types for adding operators\n"
         "k.vhd(6): Error C0050 : Type mismatch\n \n3 error(s)\n", exit=1,
         absent=["k.an"] + NO_TEMPS, timeout=10),
    Case("a constant whose type mark is not found is not folded by its users",
         run=["tarnc", "k.vhd"], files={"k.vhd": "package p is\n  constant c : ier := \"01XZ\";\n"
                                        "end p;\nuse work.p.all;\n" + in_package("constant d : integer := c + 1;")},
         stdout=BANNER + "Compiling package p\nk.vhd(2): Error C0044 : ier is an undefined identifier\n"
         "k.vhd(2): Error C0073 : Expecting a type or subtype\n"
         "Compiling package k\nk.vhd(6): Error C0094 : Improper types for adding operators\n"
         "k.vhd(6): Error C0050 : Type mismatch\n \n4 error(s)\n", exit=1,
         absent=["k.an"] + NO_TEMPS, timeout=10),
    Case("an attribute of an array signal with dimension 0 in a constant",
         run=["tarnc", "k.vhd"],
         files={"k.vhd": "entity e is end e;\narchitecture a of e is\n"
                         "  signal s : bit_vector(3 downto 0);\n"
                         "  constant c : integer := s'left(0);\nbegin\nend a;\n"},
         stdout=BANNER + "Compiling entity e\nCompiling architecture a of entity e\n" +
         "k.vhd(4): Error C0030 : Invalid dimension in attribute\n" * 3 + " \n3 error(s)\n",
         exit=1, absent=["k.an"] + NO_TEMPS, timeout=10),
    # The broken unit declaration leaves a name that resolves back into
    # itself; the alias's object walk used to loop for ever.
    Case("an alias whose name leads back into itself after a broken unit", run=["tarnc", "k.vhd"],
         files={"k.vhd": "package p is\n"
                         "  type dist is range 0 to 100 units mm; cm = 1as lo : bit_vector(3 downto 0)"
                         " is s(3 downto 0);\n"
                         "  alias d is work.p.dist;\n  alias bad : integer is s;\n"},
         stdout=BANNER + "Compiling package p\n"
         "k.vhd(2): Error C0044 : as is an undefined unit\n"
         "k.vhd(2): Error C0049 : Syntax error\n    Expecting [;] skipping input up to [NAME].\n"
         "k.vhd(2): Error C0044 : bit_vector is an undefined unit\n"
         "k.vhd(2): Error C0044 : unknown is an undefined unit\n"
         "k.vhd(3): Error C0049 : Syntax error\n    Expecting [end] skipping input up to [alias].\n"
         "k.vhd(5): Error C0049 : Syntax error\n"
         "    Expecting [end] skipping input up to [END OF FILE].\n"
         " \n6 error(s)\n", exit=1, absent=["k.an"] + NO_TEMPS, timeout=10),
    Case("a broken generic map after a broken generic clause", run=["tarnc", "k.vhd"],
         files={"k.vhd": b"architecture is\n  b0:block\n    generic integer generic map\xff(=>"},
         stdout=BANNER + "k.vhd(1): Error C0049 : Syntax error\n"
         "    Expecting [NAME] skipping input up to [is].\n"
         "k.vhd(1): Error C0044 : unknown is an undefined entity\n"
         "Compiling architecture unknown of entity unknown\n"
         "k.vhd(2): Error C0049 : Syntax error\n    Expecting [begin] skipping input up to [NAME].\n"
         "k.vhd(3): Error C0049 : Syntax error\n    Expecting [(] skipping input up to [NAME].\n"
         " \n4 error(s)\n", exit=1, absent=["k.an"] + NO_TEMPS, timeout=10),
    Case("an unclosed loop range over a generic", run=["tarnc", "k.vhd"],
         files={"k.vhd": "entity Generic WORD_SIZE\n    procedure SPI_MASTER\n        for(WORD_SIZE-1--"},
         stdout=BANNER + "k.vhd(1): Error C0049 : Syntax error\n"
         "    Expecting [NAME] skipping input up to [generic].\nCompiling entity unknown\n"
         "k.vhd(2): Error C0049 : Syntax error\n    Expecting [:] skipping input up to [procedure].\n"
         "k.vhd(3): Error C0049 : Syntax error\n    Expecting [is] skipping input up to [for].\n"
         "k.vhd(3): Error C0049 : Syntax error\n    Expecting [)] skipping input up to [END OF FILE].\n"
         " \n4 error(s)\n", exit=1, absent=["k.an"] + NO_TEMPS, timeout=10),
    diagnosed("an attribute of a formal part after a part of that formal",
              "entity leaf is port (g : in bit_vector(1 to 2)); end;\n"
              "architecture a of leaf is begin end;\n"
              "entity k is end;\narchitecture a of k is\n  signal s, t : bit;\nbegin\n"
              "  u : entity work.leaf port map (g(1) => s, g(1)'length => t, g(2) => s);\n"
              "end;\n",
              "Compiling entity leaf\nCompiling architecture a of entity leaf\n"
              "Compiling entity k\nCompiling architecture a of entity k\n"
              "k.vhd(7): Error C0085 : Formal designator must be a formal name or conversion function\n"
              " \n1 error(s)\n"),
    diagnosed("a call of a procedure whose file parameter lost its type",
              "package txt_util procedure print(file o\nend t\npackage body txt_util\n"
              "procedure s print",
              "Compiling package txt_util\n"
              "k.vhd(1): Error C0049 : Syntax error\n    Expecting [is] skipping input up to [procedure].\n"
              "k.vhd(2): Error C0049 : Syntax error\n    Expecting [:] skipping input up to [end].\n"
              "k.vhd(3): Error C0056 : Simple name must be the name of the package\n"
              "k.vhd(3): Error C0049 : Syntax error\n    Expecting [;] skipping input up to [package].\n"
              "Compiling package body txt_util\n"
              "k.vhd(4): Error C0049 : Syntax error\n    Expecting [is] skipping input up to [procedure].\n"
              "k.vhd(4): Error C0114 : couldn't resolve subprogram print []\n"
              "k.vhd(4): Error C0150 : Subprogram print has no subprogram body declaration\n"
              " \n7 error(s)\n"),
    diagnosed("an aggregate choice from INTEGER'LOW to 0 as a case choice",
              "entity k is end;\narchitecture a of k is begin\n  process\n"
              "    variable n : integer := 0;\n  begin\n    case n is\n"
              "      when (integer'low to 0 => 1) => null;\n      when others => null;\n"
              "    end case;\n    wait;\n  end process;\nend;\n",
              "Compiling entity k\nCompiling architecture a of entity k\n"
              "k.vhd(7): Error C0050 : Type mismatch\n \n1 error(s)\n"),
    diagnosed("aggregates nested hundreds deep in a broken component end in diagnostics at once",
              b"entity e  c : bit := c0';" + b"(" * 69 +
              b'ector := "01"); end;\narchitecture a of e is\n  component c\n' + b"(" * 48 +
              b";\n" + b"(" * 54 + b"\x01\x00\x00\x00\x00\x00\x00\t" + b"(" * 93 +
              b");\n    generic map " + b"(" * 42 + b" " + b"(" * 234 + b"\xd9" + b"(" * 555 +
              b";\n" + b"(" * 45),
    diagnosed("a configuration aspect naming a library is an undefined configuration",
              "entity leaf is port (x : in bit); end;\narchitecture a of leaf is begin end;\n"
              "entity k is end;\narchitecture a of k is\n"
              "  component leaf port (x : in bit); end component;\n"
              "  for all : leaf use configuration work;\n  signal s : bit;\nbegin\n"
              "  u : leaf port map (s);\n  v : configuration work port map (s);\nend;\n",
              "Compiling entity leaf\nCompiling architecture a of entity leaf\n"
              "Compiling entity k\nCompiling architecture a of entity k\n"
              "k.vhd(6): Error C0044 : work is an undefined configuration\n"
              "k.vhd(10): Error C0044 : work is an undefined configuration\n"
              "k.vhd(10): Warning C0007 : Architecture has unbound instances (ex. v)\n"
              " \n2 error(s)\n1 warning(s)\n"),
    diagnosed("an operator over a value of another type is a type mismatch, not folded",
              'entity e is end;\narchitecture a of e is\n'
              '  signal s : integer := abs "ab";\nbegin end;\n',
              "Compiling entity e\nCompiling architecture a of entity e\n"
              "k.vhd(3): Error C0050 : Type mismatch\n \n1 error(s)\n"),
    diagnosed("an operator over an unterminated string after a broken architecture header",
              'architecture a s(abs"',
              "k.vhd(1): Error C0049 : Syntax error\n"
              "    Expecting [of] skipping input up to [NAME].\n"
              "k.vhd(1): Error C0133 : Error on line 1: Non-terminating string\n"
              "k.vhd(1): Error C0044 : s is an undefined entity\n"
              "Compiling architecture a of entity unknown\n \n3 error(s)\n"),
    diagnosed("a use clause selecting into the configuration being declared",
              "configuration k use k.",
              "Compiling configuration k\nk.vhd(1): Error C0049 : Syntax error\n"
              "    Expecting [of] skipping input up to [use].\n"
              "k.vhd(1): Error C0044 : unknown is an undefined entity\n"
              "k.vhd(1): Error C0044 : Undefined suffix in selected name: unknown\n"
              "k.vhd(1): Error C0139 : Undefined object in selected scope\n"
              "k.vhd(1): Error Aborting compile\n"),
    diagnosed("an operator function called by name in the parameter list of a broken function",
              'package q is\n  type u is array (natural range <>) of bit;\n'
              '  function "-"(a, b : u) return u;\n'
              '  function "-"(a : u; b : natural) return u;\nend;\n'
              'use work.q.all-\n\npackage body\nfunction is ("-"(2,',
              "Compiling package q\nk.vhd(6): Error C0049 : Syntax error\n"
              "    Not expecting [-] skipping input up to [package].\n"
              "k.vhd(9): Error C0049 : Syntax error\n    Expecting [NAME] skipping input up to [function].\n"
              "Compiling package body unknown\nk.vhd(9): Error C0044 : unknown is an undefined package\n"
              "k.vhd(9): Error C0035 : Improper aggregate for a target\n"
              "k.vhd(9): Error C0099 : Improper aggregate for a target\n"
              "k.vhd(9): Error C0021 : Element association expression must be simple name in a target\n"
              "k.vhd(9): Error C0157 : Illegal variable or signal access in PURE function\n"
              "k.vhd(9): Error C0065 : Functions must contain a return statement\n \n8 error(s)\n"),
    diagnosed("a range choice whose bound is an aggregate",
              "architecture is(to=7(7to(8",
              "k.vhd(1): Error C0049 : Syntax error\n"
              "    Expecting [NAME] skipping input up to [is].\n"
              "k.vhd(1): Error C0044 : unknown is an undefined entity\n"
              "Compiling architecture unknown of entity unknown\n"
              "k.vhd(1): Error C0035 : Improper aggregate for a target\n"
              "k.vhd(1): Error C0099 : Improper aggregate for a target\n"
              "k.vhd(1): Error C0020 : Element association choice must be an integer expression or "
              "constant range\n \n5 error(s)\n"),
    diagnosed("thirty selections 990 deep from a constant are typed in linear time",
              "package k is\n  constant a : integer := 1;\n" + "".join(
              f"  constant c{i} : integer := a" + ".b" * 990 + ";\n" for i in range(30)) + "end;\n",
              "Compiling package k\n" + "".join(
              f"k.vhd({n}): Error C0177 : Prefix of selected name must be a record\n"
              for n in range(3, 33)) + " \n30 error(s)\n"),
    diagnosed("a range of 200 million indexes in a broken statement is no value built at once",
              'architecture fge p is\n  ty row is array (1to 200000000"0',
              "k.vhd(1): Error C0049 : Syntax error\n    Expecting [of] skipping input up to [NAME].\n"
              "k.vhd(1): Error C0044 : p is an undefined entity\n"
              "Compiling architecture fge of entity unknown\n"
              "k.vhd(2): Error C0049 : Syntax error\n    Expecting [begin] skipping input up to [NAME].\n"
              "k.vhd(2): Error C0044 : row is an undefined identifier\n"
              "k.vhd(2): Error C0133 : Error on line 2: Non-terminating string\n \n5 error(s)\n",
              timeout=3),
    diagnosed("an aggregate over two billion indexes of a broken type is no loop over them",
              'architecture is\nt rs array(1to 2000000000"',
              "k.vhd(1): Error C0049 : Syntax error\n    Expecting [NAME] skipping input up to [is].\n"
              "k.vhd(1): Error C0044 : unknown is an undefined entity\n"
              "Compiling architecture unknown of entity unknown\n"
              "k.vhd(2): Error C0049 : Syntax error\n    Expecting [begin] skipping input up to [NAME].\n"
              "k.vhd(2): Error C0044 : rs is an undefined identifier\n"
              "k.vhd(2): Error C0133 : Error on line 2: Non-terminating string\n \n5 error(s)\n",
              timeout=3),
    Case("a constant aggregate of 20 million elements is left to elaboration, not written out",
         run=["tarnc", "k.vhd"],
         files={"k.vhd": in_package("type row is array (1 to 20000000) of integer;\n"
                                    "  constant c : row := (others => 7);")},
         stdout=BANNER + "Compiling package k\nk.vhd compiled successfully\n", timeout=10,
         absent=NO_TEMPS, check=smaller_than("k.an", 1 << 20)),

    # ------------------------------------------------ chains
    aborted("a chain of 70000 additions", "constant c : integer := " + " + ".join(["1"] * 70000) + ";",
            DEEP),
    aborted("a selected name of 105000 components", "constant c : integer := a" + ".b" * 105000 + ";",
            DEEP),
    aborted("an indexed name of 5000 indexes", "constant c : integer := a" + "(1)" * 5000 + ";",
            DEEP),
]

