"""Declarations with static expressions: literals, names, operators and their
folding, scalar, record, access and file types, subtype declarations, and
the diagnostics of folding, ranges and types.

Most sources are an entity e and an architecture a whose declarations start
on line 5; generic defaults of the entity stand on line 2.
"""
from e2e import Case

BANNER = "Tarn VHDL Analyzer Version 4.0\nBuild Jul 25 2001.\n\n"
NO_TEMPS = ["$$code$$*", "$$temp*"]
UNITS = "Compiling entity e\nCompiling architecture a of entity e\n"
OK = UNITS + "e.vhd compiled successfully\n"


def arch(*declarations):
    """e.vhd with the declarations from line 5 on."""
    return ("entity e is\nend e;\n\narchitecture a of e is\n"
            + "".join(f"  {d}\n" for d in declarations) + "begin\nend a;\n")


def generic(default, type_="integer"):
    """e.vhd with a generic whose default stands on line 2."""
    return (f"entity e is\n  generic (g : {type_} := {default});\nend e;\n\n"
            "architecture a of e is\nbegin\nend a;\n")


def errors(n):
    return f" \n{n} error(s)\n"


def warnings(n):
    return f" \n{n} warning(s)\n"


def case(name, source, stdout, exit=None, run=None, **kw):
    if exit is None:
        exit = 1 if "error(s)" in stdout or "Aborting compile" in stdout else 0
    present = kw.pop("present", ["e.an"] if exit == 0 else [])
    absent = (["e.an"] if exit else []) + NO_TEMPS
    return Case(name, run=run or ["tarnc", "e.vhd"], files={"e.vhd": source},
                stdout=BANNER + stdout, exit=exit, present=present, absent=absent, **kw)


def error(line, message, count=1, units=UNITS):
    return units + f"e.vhd({line}): Error {message}\n" + errors(count)


GENERIC_UNITS = "Compiling entity e\n"
ARCH_UNIT = "Compiling architecture a of entity e\n"


CASES = [
    case("scalar, physical and array declarations compile",
         arch("type state is (idle, busy, done);",
              "type small is range 0 to 15;",
              "type dist is range 0 to 1000000 units um; mm = 1000 um; end units;",
              "constant c : small := 3 + 4;",
              "constant t : time := 5 ns;",
              "signal v : bit_vector(7 downto 0);",
              "signal w : integer range 1 to 10;"),
         OK),

    # Division by zero: counted for "/" and "rem", fatal for "mod".
    case("integer division by zero is a counted error",
         arch("constant d : integer := 7 / 0;"),
         error(5, "C0033 : Divide by Zero")),
    case("rem by zero in a generic default is a counted error",
         generic("5 rem 0"),
         GENERIC_UNITS + "e.vhd(2): Error C0033 : Divide by Zero\n" + ARCH_UNIT + errors(1)),
    case("mod by zero ends the compilation",
         generic("5 mod 0"),
         GENERIC_UNITS + "e.vhd(2): Error C0033 : Divide by Zero\n"
         "e.vhd(2): Error Aborting compile\n"),
    case("integer divided by real zero ends the compilation",
         arch("constant d : real := 1.0 * (7 / 0.0);"),
         UNITS + "e.vhd(5): Error C0033 : Divide by Zero\ne.vhd(5): Error Aborting compile\n"),
    case("real division by zero is a counted error",
         arch("constant d : real := 7.0 / 0.0;"),
         error(5, "C0033 : Divide by Zero")),
    case("integer overflow wraps silently", generic("2147483647 + 1"), OK),
    case("most negative integer divided by -1 wraps",
         arch("constant m : integer := integer'low / (-1) + integer'low rem (-1) + integer'low mod (-1);"),
         OK),
    case("literal 2147483648 is out of range",
         arch("constant m : integer := -2147483648;"),
         error(5, "C0171 : Numeric literal out of range")),

    # Literal ranges.
    case("decimal literal above 32 bits", generic("3000000000"),
         GENERIC_UNITS + "e.vhd(2): Error C0171 : Numeric literal out of range\n" + ARCH_UNIT
         + errors(1)),
    case("real literal too big for an integer", generic("3E9"),
         GENERIC_UNITS + "e.vhd(2): Error C0032 : Integer range overflow\n" + ARCH_UNIT
         + errors(1)),
    case("real literal that fits an integer", generic("2E9"), OK),

    # Ranges.
    case("null index constraint warns and keeps the object file",
         arch("signal s : bit_vector(1 to 0);"),
         UNITS + "e.vhd(5): Warning C0006 : Index constraint is a NULL range\n" + warnings(1),
         exit=0, present=["e.an"]),
    case("empty loop-style range of a static constant warns",
         arch("constant ten : integer := 10;",
              "signal s : bit_vector(ten to 1);"),
         UNITS + "e.vhd(6): Warning C0001 : Discrete range is empty\n"
         "e.vhd(6): Warning C0006 : Index constraint is a NULL range\n" + warnings(2),
         exit=0),
    case("real discrete range",
         arch("signal s : bit_vector(0.0 to 1.0);"),
         error(5, "C0069 : Expecting a discrete range")),
    case("type mark of a physical type is no discrete range",
         arch("signal s : bit_vector(time);"),
         error(5, "C0070 : Improper subtype specified for a discrete range")),

    # Types.
    case("boolean constant of an integer value", arch("constant b : boolean := 3;"),
         error(5, "C0050 : Type mismatch")),
    case("record element of an unconstrained array",
         arch("type r is record s : string; end record;"),
         error(5, "C0235 : Record elements of an array type must be constrained")),
    case("record with constrained elements, access and file types",
         arch("type r is record a, b : integer; s : string(1 to 4); end record r;",
              "type p is access r;",
              "type f is file of integer;",
              "type cell;",
              "type cell is range 0 to 3;",
              "subtype byte is bit_vector(7 downto 0);",
              "subtype flag is boolean;",
              "subtype nat is natural range 0 to 7;"),
         OK),
    case("wrong name after end record",
         arch("type r is record a : integer; end record q;"),
         error(5, "C0056 : Simple name must be the name of the record")),
    case("secondary unit of another physical type",
         arch("type dist is range 0 to 1000 units um; mm = 1000 um; end units;",
              "type weight is range 0 to 1000 units mg; g = 1000 um; end units;"),
         error(6, "C0066 : Physical literal does not belong to the base unit")),
    case("undefined unit",
         arch("type dist is range 0 to 1000 units um; mm = 1000 xx; end units;"),
         error(5, "C0044 : xx is an undefined unit")),

    # Operators.
    case("logical operator on integers",
         arch("constant b : integer := 1 and 2;"),
         error(5, "C0094 : Improper operand types for logical operator")),
    case("adding enumeration values",
         arch("constant b : boolean := true + false;"),
         error(5, "C0094 : Improper types for adding operators")),
    case("mod of reals is typed INTEGER after the error",
         arch("constant b : real := 1.0 mod 2.0;"),
         UNITS + "e.vhd(5): Error C0094 : Improper operand types for MOD or REM\n"
         "e.vhd(5): Error C0050 : Type mismatch\n" + errors(2)),
    case("exponent of a real type",
         arch("constant b : integer := 2 ** 1.5;"),
         error(5, "C0096 : Right operand of ** must be an integer type")),
    case("integer divided by time",
         arch("constant b : integer := 2 / 1 ns;"),
         error(5, "C0094 : Invalid operand type for multiplying operator")),
    case("folded physical, real and boolean constants",
         arch("constant t : time := 2 * 5 ns + 10 ns / 2 - 1 ps;",
              "constant n : integer := 10 ns / 1 ns;",
              "constant r : real := 3 * 2.5 ** 2;",
              "constant b : boolean := \"abc\" < \"abd\" and not (1 > 2);",
              "constant s : string := \"ab\" & \"c\";",
              "constant h : integer := integer'high - 2147483647;"),
         OK),
    case("undefined identifier in an expression",
         arch("constant c : integer := 1 + nothing;"),
         error(5, "C0044 : nothing is an undefined identifier")),
    case("type mark used as a value",
         arch("constant c : integer := integer;"),
         error(5, "C0172 : Not expecting a type object")),

    # Names.
    case("index of the wrong type",
         arch("signal s : bit_vector(0 to 3);", "signal b : bit := s(true);"),
         error(6, "C0050 : Type mismatch of array index")),
    case("slice against the direction of the array",
         arch("signal s : bit_vector(0 to 3);", "signal b : bit_vector(0 to 1) := s(3 downto 2);"),
         error(6, "C0093 : Slice direction must be the same as the array object")),
    case("slices, indexes and attributes of objects",
         arch("signal s : bit_vector(0 to 3);",
              "signal b : bit_vector(0 to 1) := s(2 to 3);",
              "signal c : bit := s(s'low);",
              "signal d : bit_vector(0 to 3) := s(s'range);",
              "constant n : integer := s'length + s'left + std.standard.integer'high;"),
         OK),
    case("undefined attribute",
         arch("signal s : bit_vector(0 to 3);", "constant n : integer := s'size;"),
         error(6, "C0044 : Undefined attribute size")),
    case("bit-string literals of VHDL-87",
         arch("constant v : bit_vector := X\"F\" & O\"7\" & B\"1_0\";"), OK,
         run=["tarnc", "-87", "e.vhd"]),
    case("bad digit of a hexadecimal bit-string literal",
         arch("constant v : bit_vector := X\"FG\";"),
         error(5, "C0132 : Invalid digit for based literal")),

    # Character literals of codes 128 to 255.
    case("character literal above 127 in VHDL-93",
         arch("constant c : character := '\xe9';"), OK),
    case("character literal above 127 in VHDL-87",
         arch("constant c : character := '\xe9';"),
         error(5, "C0044 : '\xe9' is an undefined character literal"),
         run=["tarnc", "-87", "e.vhd"]),
]
