"""Array types and index constraints, aggregates and choices (typed from
their context, folded into constant values when static), case statements
and selected signal assignments, the static checks of indexed, slice and
selected names and the prefix and parameter checks of the predefined
attributes; and the IEEE std_logic_1164 package analyzed as a real-world
input together with a design that uses it.

Most sources are an entity e and an architecture a whose declarations start
on line 5.
"""
import os
import re
import subprocess
import sys

from e2e import Case

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import objdump  # noqa: E402

BANNER = "Tarn VHDL Analyzer Version 4.0\nBuild Jul 25 2001.\n\n"
NO_TEMPS = ["$$code$$*", "$$temp*"]
UNITS = "Compiling entity e\nCompiling architecture a of entity e\n"
OK = UNITS + "e.vhd compiled successfully\n"


def arch(*declarations, body=()):
    """e.vhd with the declarations from line 5 on and the statements after
    begin."""
    return ("entity e is\nend e;\n\narchitecture a of e is\n"
            + "".join(f"  {d}\n" for d in declarations) + "begin\n"
            + "".join(f"  {s}\n" for s in body) + "end a;\n")


def errors(n):
    return f" \n{n} error(s)\n"


def case(name, source, stdout, **kw):
    exit = 1 if "error(s)" in stdout or "Aborting compile" in stdout else 0
    present = kw.pop("present", ["e.an"] if exit == 0 else [])
    absent = (["e.an"] if exit else []) + NO_TEMPS
    return Case(name, run=kw.pop("run", ["tarnc", "e.vhd"]), files={"e.vhd": source},
                stdout=BANNER + stdout, exit=exit, present=present, absent=absent, **kw)


def error(line, *messages):
    return UNITS + "".join(f"e.vhd({line}): Error {m}\n" for m in messages) + errors(len(messages))


# ---------------------------------------------------------------- attribute checks
# One declaration on line 8 after these three.
OBJECTS = ("signal s : bit_vector(0 to 3);", "signal n : integer;", "constant k : integer := 2;")

ATTRIBUTE_CHECKS = [
    ("BASE of an object", "constant x : integer := n'base'left;",
     "C0004 : The prefix of the BASE attribute must be a type or subtype"),
    ("LEFT of a scalar object", "constant x : integer := n'left;",
     "C0008 : The prefix of LEFT,RIGHT,HIGH, and LOW attributes must be a scalar type or subtype"),
    ("dimension beyond the array's", "signal x : integer := s'length(2);",
     "C0007 : Attribute parameter exceeds array dimensionality"),
    ("HIGH with a constant dimension beyond the array's", "signal x : integer := s'high(k);",
     "C0007 : Attribute parameter exceeds array dimensionality"),
    ("dimension that is not static", "constant x : integer := s'length(n);",
     "C0006 : Attribute parameter must be a static expression"),
    ("dimension that is not an integer", "constant x : integer := s'length(true);",
     "C0005 : Attribute parameter must be an integer expression"),
    ("POS without parameter", "constant x : integer := integer'pos;",
     "C0010 : The POS, SUCC, PRED, LEFTOF, and RIGHTOF attributes must have an expression parameter"),
    ("POS of a floating-point type", "constant x : integer := real'pos(1.0);",
     "C0009 : The prefix POS, SUCC, PRED, LEFTOF, and RIGHTOF attributes must be a discrete or "
     "physical type or subtype"),
    ("POS of a parameter of another type", "constant x : integer := integer'pos(true);",
     "C0011 : Attribute parameter's type must be of the prefix base type"),
    ("VAL without parameter", "constant x : bit := bit'val;",
     "C0013 : The VAL attribute must have an expression parameter"),
    ("VAL of a parameter that is not an integer", "constant x : bit := bit'val(true);",
     "C0011 : Attribute parameter's type must be of the prefix base type"),
    ("VAL of an object", "constant x : integer := n'val(1);",
     "C0012 : The prefix of VAL must be a discrete or physical type or subtype"),
    ("RANGE of a scalar object", "signal x : integer := k'range;",
     "C0014 : The prefix of RANGE,REVERSE_RANGE, and LENGTH attributes must be an array object"),
    ("EVENT of a constant", "signal x : boolean := k'event;",
     "C0017 : The prefix of EVENT and ACTIVE attributes must be a signal"),
    ("LAST_EVENT of a constant", "signal x : time := k'last_event;",
     "C0018 : The prefix of LAST_EVENT, LAST_ACTIVE, and LAST_VALUE attributes must be a signal"),
    ("DELAYED of a constant", "signal x : integer := k'delayed;",
     "C0015 : The prefix of TRANSACTION, DELAYED, STABLE, and QUIET attributes must be a signal"),
    ("STABLE with a time that is not static", "constant x : boolean := s'stable(n * 1 ns);",
     "C0006 : Attribute parameter must be a static expression"),
    ("STABLE with a parameter that is not a time", "constant x : boolean := s'stable(3);",
     "C0016 : Attribute parameter must be an expression of type time"),
    ("DRIVING of a constant", "signal x : boolean := k'driving;",
     "C0015 : The prefix of DRIVING and DRIVING_VALUE attributes must be a signal"),
    ("IMAGE of an array type", "constant x : integer := bit_vector'image'length;",
     "C0165 : The prefix of the IMAGE, and VALUE attributes must be a scalar type"),
    ("BEHAVIOR of an entity", "constant x : boolean := e'behavior;",
     "C0019 : The prefix of BEHAVIOR, and STRUCTURE attributes must be a block or entity "
     "architecture name"),
]

# ---------------------------------------------------------------- constant values
VALUES = arch(
    "constant c1 : bit_vector(0 to 3) := (others => '1');",
    "constant c2 : bit_vector(0 to 3) := ('1', '0', '1', '1');",
    "constant c3 : bit_vector(3 downto 0) := (0 => '1', 3 downto 2 => '1', others => '0');",
    "constant c4 : bit_vector(1 to 4) := (2 => '1', others => '0');",
    "type rv is array (0 to 2) of real;",
    "constant c5 : rv := (1.5, 2.5, others => 0.5);",
    "type m is array (0 to 1, 0 to 2) of integer;",
    "constant c6 : m := ((1, 2, 3), (4, 5, 6));",
    "type state is (idle, busy, done);",
    "type counts is array (state) of integer;",
    "constant c7 : counts := (busy => 7, idle | done => 1);",
    "type reversed is (done, busy, idle);",
    "type by_reversed is array (reversed) of integer;",
    "constant c8 : by_reversed := (idle => 1, others => 0);",
    "constant c9 : by_reversed := (done => 1, others => 5);",
    "type delays is array (1 to 2) of time;",
    "constant c10 : delays := (2 => 1 ns, others => 2 ps);")

EXPECTED_VALUES = [
    ("5", "1,1,1,1"),          # others
    ("5", "1,0,1,1"),          # positional
    ("5", "1,1,0,1"),          # descending range: element 0 is index 3
    ("5", "0,1,0,0"),          # index 2 of 1 to 4 is element 1
    ("4", "1.5,2.5,0.5"),      # reals
    ("5", "1,2,3,4,5,6"),      # rows one after the other
    ("5", "1,7,1"),            # enumeration index choices
    ("5", "0,0,1"),            # literals overloaded: the index type's positions
    ("5", "1,5,5"),
    ("6", "2000.0,1000000.0"), # times in femtoseconds
]


def declared_values(d, bindir=None):
    """The value records of the declared constants, in order."""
    text = objdump.dump_file(os.path.join(d, "e.an"))
    found = re.findall(r"^16 #\d+ value kind=(\d+) expr=#[1-9]\d* type=#\d+ \[(.*)\]$", text, re.M)
    assert found == EXPECTED_VALUES, found


# Literals typed before their record element was known are named again in
# the element's type: 'U' stays 'U' in CHARACTER, idle stays idle in mode.
RETYPED_LITERALS = arch(
    "type ul is ('U', '0', '1');",
    "type mode is (idle, run, halt);",
    "type other is (halt, idle);",
    "type r is record f : ul; g : integer; h : character; m : mode; n : other; end record;",
    "constant c : r := ('1', 1, 'U', idle, idle);")


def retyped_literal_values(d, bindir=None):
    """The element values of the record aggregate: 'U' is 85 in CHARACTER,
    idle is 0 in mode and 1 in other."""
    text = objdump.dump_file(os.path.join(d, "e.an"))
    aggregate = re.search(r"^55 #\d+ expr \[0 \(35 #\d+ (.*)\)\]$", text, re.M)
    assert aggregate, "no record aggregate in the object file"
    values = re.findall(r"=0:#\d+:(-?\d+)", aggregate.group(1))
    assert values == ["2", "1", "85", "0", "1"], values


# ---------------------------------------------------------------- IEEE std_logic_1164
IEEE = "/usr/lib/ghdl/src/ieee/v93"
DECLARATION = f"{IEEE}/std_logic_1164.vhdl"
BODY = f"{IEEE}/std_logic_1164-body.vhdl"


DESIGN = """library ieee;
use ieee.std_logic_1164.all;

entity d is
  port (a, b : in std_logic; y : out std_logic; v : out std_logic_vector(3 downto 0));
end d;

architecture rtl of d is
  signal s : std_logic_vector(3 downto 0) := (others => 'Z');
  constant k : std_ulogic_vector(0 to 3) := "01XZ";
begin
  y <= a and not b;
  v <= s when rising_edge(a) else to_stdlogicvector(x"5");
  process (a)
  begin
    case a is
      when '1' | 'H' => s <= (0 => '1', others => '0');
      when others => s <= To_X01(s);
    end case;
  end process;
end rtl;
"""


def design_analyzes(d, bindir):
    proc = subprocess.run([os.path.join(bindir, "tarnc"), "d.vhd"], cwd=d,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    out = proc.stdout.decode("latin-1")
    want = (BANNER + "Compiling entity d\nCompiling architecture rtl of entity d\n"
            "d.vhd compiled successfully\n")
    assert out == want and proc.returncode == 0, out
    assert os.path.exists(os.path.join(d, "d.an"))


CASES = [
    # Array type definitions.
    case("array elements of an unconstrained array type",
         arch("type t is array (0 to 3) of string;"),
         error(5, "C0236 : Array elements of an array type must be constrained")),
    case("unconstrained and constrained indexes mixed",
         arch("type m is array (natural range <>, 0 to 3) of bit;"),
         error(5, "C0067 : Ambiguous array definition; constrained or unconstrained")),
    case("constrained, unconstrained, enumeration-indexed arrays and index constraints",
         arch("type byte is array (7 downto 0) of bit;",
              "type word is array (natural range <>) of bit;",
              "type flags is array (boolean) of bit;",
              "type grid is array (1 to 2, character range 'a' to 'c') of byte;",
              "signal w : word(0 to 15);",
              "constant f : flags := (false => '0', true => '1');"),
         OK),

    # Aggregates, case statements and selected signal assignments.
    Case("aggregates, selected signal assignment and case statement",
         run=["tarnc", "agg.vhd"],
         files={"agg.vhd": "entity e is\nend e;\n\narchitecture a of e is\n"
                "  constant c1 : bit_vector(0 to 3) := (others => '0');\n"
                "  constant c2 : bit_vector(0 to 3) := ('1', '0', '1', '0');\n"
                "  constant c3 : bit_vector(0 to 3) := (0 => '1', 1 to 3 => '0');\n"
                "  signal sel, a, b, y : bit;\n"
                "  signal n : integer;\n"
                "begin\n"
                "  with sel select y <= a when '0', b when others;\n"
                "  process (n)\n"
                "    variable v : bit;\n"
                "  begin\n"
                "    case n is\n"
                "      when 0 => v := '1';\n"
                "      when 1 | 2 => v := '0';\n"
                "      when others => null;\n"
                "    end case;\n"
                "  end process;\n"
                "end a;\n"},
         stdout=BANNER + UNITS + "agg.vhd compiled successfully\n",
         present=["agg.an"], absent=NO_TEMPS),
    case("others followed by a further choice",
         arch("signal n : integer;",
              body=["process (n)", "begin", "  case 0 is when others | 1 => null; end case;",
                    "end process;"]),
         error(9, "C0100 : Choices with others can have only that one choice")),
    case("others before the last alternative",
         arch("signal n : integer;",
              body=["process (n)", "begin", "  case n is", "    when others => null;",
                    "    when 1 => null;", "  end case;", "end process;"]),
         error(11, "C0115 : OTHERS case must be the last case")),
    case("static array aggregates fold into constant values",
         VALUES, OK, check=declared_values),
    case("positional literals of a record aggregate keep their names in their element types",
         RETYPED_LITERALS, OK, check=retyped_literal_values),
    case("record aggregates by position and by element names in any order",
         arch("type r is record x : integer; y : bit; end record;",
              "constant c : r := (y => '1', x => 2);",
              "constant d : r := (1, '0');",
              "constant o : r := (x => 3, others => '1');"),
         OK),
    case("record aggregate naming no element of the record",
         arch("type r is record x : integer; y : bit; end record;",
              "constant c : r := (x => 1, z => '0');"),
         error(6, "C0098 : Couldn't resolve aggregate type")),
    case("aggregate with two others choices",
         arch("constant c : bit_vector(0 to 3) := (others => '0', others => '1');"),
         error(5, "C0099 : Improper aggregate")),
    case("choice range whose bounds are not constant",
         arch("signal n : integer;",
              body=["process (n)", "begin", "  case n is", "    when 0 to n => null;",
                    "    when others => null;", "  end case;", "end process;"]),
         error(10, "C0101 : Choice ranges must have constant bounds")),
    case("case choice of another type than the selector",
         arch("signal n : integer;",
              body=["process (n)", "begin", "  case n is", "    when '1' => null;",
                    "    when others => null;", "  end case;", "end process;"]),
         error(10, "C0050 : Type mismatch")),
    case("aggregate whose only choice is a range known at run time",
         arch("function zeros (n : natural) return bit_vector is",
              "begin",
              "  return (n - 1 downto 0 => '0');",
              "end zeros;"),
         OK),
    case("aggregate of signals as a target",
         arch("signal a, b : bit;", "signal s : bit_vector(0 to 1);",
              body=["process (s)", "begin", "  (a, b) <= s;", "end process;"]),
         OK),
    Case("aggregate of out ports as a target",
         run=["tarnc", "g.vhd"],
         files={"g.vhd": "entity g is\n  port (p, q : out bit);\nend g;\n\n"
                "architecture rtl of g is\n  signal s : bit_vector(0 to 1);\nbegin\n"
                "  (p, q) <= s;\nend rtl;\n"},
         stdout=BANNER + "Compiling entity g\nCompiling architecture rtl of entity g\n"
         "g.vhd compiled successfully\n",
         present=["g.an"], absent=NO_TEMPS),

    # Indexed, slice and selected names.
    case("static index outside the index range",
         arch("signal v : bit_vector(0 to 7);", "signal b : bit := v(10);"),
         error(6, "C0176 : Index or slice out of range")),
    case("more indexes than the array has dimensions",
         arch("signal v : bit_vector(0 to 7);", "signal b : bit := v(1, 2);"),
         error(6, "C0178 : Number of indexes does not match array dimension")),
    case("indexed name of a scalar object",
         arch("signal n : integer;", "signal b : bit := n(1);"),
         error(6, "C0091 : Indexed name n must denote an array object")),
    case("slice beyond the index range",
         arch("signal v : bit_vector(0 to 7);", "signal b : bit_vector(0 to 1) := v(7 to 8);"),
         error(6, "C0176 : Index or slice out of range")),
    case("selected name of an element the record does not have",
         arch("type r is record x : integer; end record;", "signal s : r;",
              "signal t : integer := s.z;"),
         error(7, "C0028 : Selected name is not an element of the record")),
    case("selected element of a scalar signal",
         arch("signal n : integer;", "signal t : integer := n.z;"),
         error(6, "C0177 : Prefix of selected name must be a record")),
    case("all of an object that is not an access value",
         arch("signal n : integer;", "signal t : integer := n.all;"),
         error(6, "C0027 : ALL may only appear in the selected name of an access type")),
    case("attributes that pass their checks",
         arch(*OBJECTS,
              "constant x : integer := s'length + s'left(1) + integer'base'high + integer'pos(3);",
              "signal y : boolean := s'stable(1 ns);",
              "constant z : bit := bit'val(1);"),
         OK),
] + [
    case(f"attribute check: {title}", arch(*OBJECTS, declaration), error(8, message))
    for title, declaration, message in ATTRIBUTE_CHECKS
] + [
    # The IEEE package as real-world input (read where the install script
    # put it; never copied here).
    Case("IEEE std_logic_1164 declaration analyzes into a library",
         run=["tarnc", "-Oieee.lib", DECLARATION, "std_logic_1164.an"],
         stdout=BANNER + "Compiling package std_logic_1164\n" + f"{DECLARATION} compiled successfully\n",
         present=["std_logic_1164.an", "ieee.lib"], absent=NO_TEMPS),
    Case("IEEE std_logic_1164 body analyzes after its declaration and a design uses both",
         setup=[["tarnc", "-Oieee.lib", DECLARATION, "std_logic_1164.an"]],
         run=["tarnc", "-Oieee.lib", BODY, "std_logic_1164-body.an"],
         files={"d.vhd": DESIGN},
         stdout=BANNER + "Compiling package body std_logic_1164\n" + f"{BODY} compiled successfully\n",
         present=["std_logic_1164.an", "std_logic_1164-body.an", "ieee.lib"], absent=NO_TEMPS,
         check=design_analyzes),
    Case("IEEE numeric_std body analyzes after the declarations it uses",
         setup=[["tarnc", "-Oieee.lib", DECLARATION, "std_logic_1164.an"],
                ["tarnc", "-Oieee.lib", f"{IEEE}/numeric_std.vhdl", "numeric_std.an"]],
         run=["tarnc", "-Oieee.lib", f"{IEEE}/numeric_std-body.vhdl", "numeric_std-body.an"],
         stdout=BANNER + "Compiling package body numeric_std\n"
         f"{IEEE}/numeric_std-body.vhdl(63): Warning C0006 : Index constraint is a NULL range\n"
         f"{IEEE}/numeric_std-body.vhdl(64): Warning C0006 : Index constraint is a NULL range\n"
         " \n2 warning(s)\n",
         present=["numeric_std-body.an"], absent=NO_TEMPS),
]
