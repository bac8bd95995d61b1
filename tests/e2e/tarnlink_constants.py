"""Constants folded at elaboration time into the design image: values from
generics, attributes, 'IMAGE and 'VALUE and calls of user functions run by
the elaborator, the errors that end the run while they are computed, and
names through aliases and slices mapped onto the objects they denote."""
import os
import sys

from e2e import Case

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import objdump  # noqa: E402

BANNER = "Quenlake VHDL Tarn Version 4.0\nBuild Jul 25 2001.\n\n"


def design(functions, constants):
    return ("entity top is\n  generic (n : integer := 5; w : integer := 12);\nend top;\n"
            "architecture a of top is\n  type state is (idle, load, run, stop);\n"
            "  subtype word is bit_vector(w - 1 downto 0);\n" + functions + constants +
            "begin\nend a;\n")


WEIGH = """  function weigh (k : integer) return integer is
    variable s : integer := 0;
  begin
    for i in 0 to k - 1 loop
      if i mod 2 = 0 then
        s := s + i;
      end if;
      case i is
        when 3 => s := s + 100;
        when others => null;
      end case;
    end loop;
    return s;
  end weigh;
"""
# The right operand of `and` is never evaluated when the left one is false.
CHECKED = """  function checked (k : integer) return boolean is
  begin
    return k /= 0 and 100 / k > 1;
  end checked;
"""
ONES = """  function ones (k : integer) return integer is
    variable v : integer := k;
    variable c : integer := 0;
  begin
    while v /= 0 loop
      if v rem 2 = 1 then
        c := c + 1;
      end if;
      v := v / 2;
    end loop;
    return c;
  end ones;
"""
# next and exit of an outer loop by its label; a null range runs no pass.
SEARCH = """  function search (k : integer) return integer is
    variable r : integer := 0;
  begin
    for i in 5 to 0 loop
      r := 99;
    end loop;
    outer : for i in 0 to 100 loop
      for j in 0 to 100 loop
        next outer when j > i;
        if i * j > k then
          r := i * 1000 + j;
          exit outer;
        end if;
      end loop;
    end loop;
    return r;
  end search;
"""
FOLDED = design(WEIGH + CHECKED + ONES + SEARCH, """  constant folded : integer := weigh(n);
  constant safe : boolean := checked(n - n);
  constant width : integer := word'length;
  constant top_bit : integer := word'left;
  constant high : integer := word'high + ones(w);
  constant pos : integer := state'pos(state'succ(load)) + n;
  constant last : state := state'val(n - 2);
  constant delay : time := time'value("1.5 ns") * n;
  constant round : integer := integer'value(integer'image(-n * 1000)) + 1;
  constant searched : integer := search(n);
""")
EXPECTED = {"folded": (0, "106"), "safe": (0, "0"), "width": (0, "12"), "top_bit": (0, "11"),
            "high": (0, "13"), "pos": (0, "7"), "last": (0, "3"), "delay": (1, "7500000.0"),
            "round": (0, "-4999"), "searched": (0, "3002")}

ZERO = design("""  function f (k : integer) return integer is
  begin
    return 100 / (k - k);
  end f;
""", "  constant c : integer := f(n);\n")

OUTSIDE = design("""  function f (k : integer) return integer is
  begin
    return k + 5;
  end f;
""", '  constant tab : bit_vector(0 to 3) := "1010";\n  constant c : bit := tab(f(1));\n')

# A constant that elaboration cannot compute stays for the simulation.
RUNTIME = design("""  function deep (k : integer) return integer is
  begin
    if k = 0 then
      return 0;
    end if;
    return deep(k - 1) + 1;
  end deep;
""", "  constant shallow : integer := deep(15);\n  constant kept : integer := deep(16);\n"
     "  signal s : integer := kept;\n")


ALIASES = """entity t is
end t;
architecture a of t is
  signal v : bit_vector(7 downto 0);
  signal u : bit_vector(0 to 7);
  alias hi : bit_vector(0 to 3) is v(7 downto 4);
  alias lo : bit_vector(3 downto 0) is u(4 to 7);
  alias whole : bit_vector(1 to 8) is v;
  signal x : bit;
  constant k : integer := 2;
begin
  process begin
    x <= hi(1);
    x <= lo(0);
    x <= whole(k);
    x <= v(6 downto 2)(3);
    wait;
  end process;
end a;
"""

# Constants of an unconstrained array of arrays: the aggregate gives the
# index range, the elements keep their array type.
TABLES = """entity top is end;
architecture a of top is
  type vec is array (natural range <>) of bit_vector(1 to 2);
  constant tbl : vec := ("01", "10");
  constant named : vec := (0 => "11", 1 => "10");
  constant sizes : integer := tbl'length * 10 + tbl(1)'length;
begin
end;
"""


def indexes_are(*pairs):
    """Check: the signal assignments read these (signal, index) pairs."""
    def check(d):
        img = objdump.read_image(os.path.join(d, "out.img"))
        ids = {text: f"#{line.split()[1][1:]}" for line in img.text.splitlines() for text in ("v", "u")
               if f'"{text}" kind=17' in line}
        code = img.code()
        for signal, index in pairs:
            fragment = f"(22 {ids[signal]} [0 =0:"
            at = [line for line in code.splitlines() if fragment in line and f":{index}])]" in line]
            assert at, f"{signal}({index}) not in\n{code}"
    return check


def constants_are(expected, absent=()):
    def check(d):
        values = objdump.read_image(os.path.join(d, "out.img")).constants()
        for name, value in expected.items():
            assert values.get(name) == value, (name, values.get(name))
        for name in absent:
            assert name not in values, name
    return check


def stopped(message):
    return (BANNER + "Design elaboration:\nloading top.an\n" + message +
            "Error Aborting compile.\n")


CASES = [
    Case("constants from generics, attributes, 'IMAGE, 'VALUE and function calls are folded",
         run=["tarnlink", "out.img", "top.an", "top"], files={"top.vhd": FOLDED},
         setup=[["tarnc", "top.vhd"]], stdout=BANNER + "Design elaboration:\nloading top.an\ndone\n",
         present=["out.img"], check=constants_are(EXPECTED)),
    Case("a call 16 deep is folded, one 17 deep stays a call",
         run=["tarnlink", "out.img", "top.an", "top"], files={"top.vhd": RUNTIME},
         setup=[["tarnc", "top.vhd"]], stdout=BANNER + "Design elaboration:\nloading top.an\ndone\n",
         present=["out.img"], check=constants_are({"shallow": (0, "15")}, absent=["kept"])),
    Case("indexes through aliases and slices address the signal itself",
         run=["tarnlink", "out.img", "t.an", "t"], files={"t.vhd": ALIASES},
         setup=[["tarnc", "t.vhd"]], stdout=BANNER + "Design elaboration:\nloading t.an\ndone\n",
         present=["out.img"], check=indexes_are(("v", 6), ("u", 7), ("v", 6), ("v", 3))),
    Case("tables of array constants set by aggregates keep their rows",
         run=["tarnlink", "out.img", "top.an", "top"], files={"top.vhd": TABLES},
         setup=[["tarnc", "top.vhd"]], stdout=BANNER + "Design elaboration:\nloading top.an\ndone\n",
         present=["out.img"], check=constants_are({"tbl": (5, "[0,1,1,0]"), "named": (5, "[1,1,1,0]"),
                                                   "sizes": (0, "22")})),
    Case("a division by zero in a called function ends the run",
         run=["tarnlink", "out.img", "top.an", "top"], files={"top.vhd": ZERO},
         setup=[["tarnc", "top.vhd"]], stdout=stopped("Error C0033 : Divide by Zero.\n"),
         exit=1, absent=["out.img"]),
    Case("an index from a function result outside the array's range ends the run",
         run=["tarnlink", "out.img", "top.an", "top"], files={"top.vhd": OUTSIDE},
         setup=[["tarnc", "top.vhd"]], stdout=stopped("Error C0176 : Index or slice out of range.\n"),
         exit=1, absent=["out.img"]),
]
