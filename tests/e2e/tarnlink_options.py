"""The option passes of tarnlink over one design that gives each of them
work: procedures nested two deep reading and writing a variable of the
outermost, a function called twice with actuals of the same constraint, a
static for loop, a for generate, a block with generics and ports, and a
process long enough to be outlined. Each option alone and all of them
together elaborate the design, write an image that two runs write alike,
and leave every constant the image holds without options at its value.

OPTIONS is the table: a new option pass adds its option there and gets a
row of its own and a place in the row of all options."""
import os
import subprocess
import sys

from e2e import Case, corpus_root

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import objdump  # noqa: E402

BANNER = "Quenlake VHDL Tarn Version 4.0\nBuild Jul 25 2001.\n\n"

OPTIONS = ["-fs", "-sim", "-fn", "-fb", "-oa"]
OPTIONS += ["-ss", "-si", "-sr"]

DESIGN = """entity top is
  generic (width : integer := 4);
end top;
architecture a of top is
  signal s : integer := 5;
  signal t : integer := 0;
  constant base : integer := 3;
  function ones (x : bit_vector) return integer is
    variable n : integer := 0;
  begin
    for i in x'range loop
      if x(i) = '1' then
        n := n + 1;
      end if;
    end loop;
    return n;
  end ones;
  procedure outer (a : in integer; r : out integer) is
    variable acc : integer := a;
    procedure inner (k : in integer) is
      procedure deepest is
      begin
        acc := acc * 2;
      end deepest;
    begin
      acc := acc + k;
      deepest;
    end inner;
  begin
    inner(1);
    inner(a);
    r := acc;
  end outer;
  constant folded : integer := ones("0111") + base;
begin
  b : block
    generic (g : integer; h : integer := 2);
    generic map (g => width + 1);
    port (p : in integer; q : out integer);
    port map (p => s, q => t);
  begin
    q <= p + g * h;
  end block b;

  gen : for i in 0 to 1 generate
    constant c : integer := i * 10 + width;
  begin
  end generate;

  process
    variable r : integer := 0;
    variable v1 : bit_vector(0 to 3) := "1010";
    variable v2 : bit_vector(0 to 3) := "1110";
  begin
    outer(base, r);
    assert r = 22 report "outer";
    for i in 1 to 3 loop
      r := r + i;
    end loop;
    assert ones(v1) + ones(v2) = 5 report "ones";
    assert true;
    wait;
  end process;
end a;
"""

ELABORATED = BANNER + "Design elaboration:\nloading top.an\ndone\n"


def same_image_and_constants(options, args=("top.an", "top")):
    """Check: a second run writes the same image, and every constant of the
    image made without options keeps its value."""
    def check(d, bindir):
        again = subprocess.run([os.path.join(bindir, "tarnlink")] + options + ["again.img", *args],
                               cwd=d, stdout=subprocess.PIPE)
        assert again.returncode == 0, again.stdout
        with open(os.path.join(d, "out.img"), "rb") as a, open(os.path.join(d, "again.img"), "rb") as b:
            assert a.read() == b.read(), "two runs wrote different images"
        plain = objdump.read_image(os.path.join(d, "plain.img")).constants()
        optioned = objdump.read_image(os.path.join(d, "out.img")).constants()
        for name, value in plain.items():
            assert optioned.get(name) == value, (name, value, optioned.get(name))
    return check


def outlined(d, bindir):
    img = objdump.read_image(os.path.join(d, "out.img"))
    assert "outline" in img.names.values(), "no procedure named outline in the name table"
    assert '"outline" kind=25' in img.text


def option_case(options):
    return Case(f"{' '.join(options)} elaborates the design and keeps its constants",
                run=["tarnlink"] + options + ["out.img", "top.an", "top"],
                files={"top.vhd": DESIGN},
                setup=[["tarnc", "top.vhd"], ["tarnlink", "plain.img", "top.an", "top"]],
                stdout=ELABORATED, present=["out.img"], check=same_image_and_constants(options))


CASES = [option_case([option]) for option in OPTIONS] + [option_case(OPTIONS)]

# The light8080 core of the corpus over the IEEE packages, with the call
# passes.
IEEE = "/usr/lib/ghdl/src/ieee/v93"
LIGHT8080 = [["tarnc", "-Oieee.lib", f"{IEEE}/{f}.vhdl", f"{f}.an"]
             for f in ("std_logic_1164", "std_logic_1164-body", "numeric_std", "numeric_std-body")] + [
    ["tarnc", "-Owork.lib", os.path.join(corpus_root(), "designs", "light8080", name), out]
    for name, out in (("light8080_ucode_pkg.vhdl", "ucode.an"), ("light8080.vhdl", "light8080.an"))]
CALL_OPTIONS = ["-ss", "-si", "-sr"]
CASES.append(Case("the light8080 core elaborates alike with the call passes",
                  run=["tarnlink"] + CALL_OPTIONS + ["out.img", "light8080.an", "light8080"],
                  setup=LIGHT8080 + [["tarnlink", "plain.img", "light8080.an", "light8080"]],
                  present=["out.img"],
                  check=same_image_and_constants(CALL_OPTIONS, ("light8080.an", "light8080"))))
CASES.append(
    Case("-oa moves the long process into a procedure named outline",
         run=["tarnlink", "-oa", "out.img", "top.an", "top"], files={"top.vhd": DESIGN},
         setup=[["tarnc", "top.vhd"]], stdout=ELABORATED, present=["out.img"], check=outlined))

# A signal of a resolved subtype: the simulator calls the resolution
# function itself, so inlining every call of the design keeps its body.
RESOLVED = """package p is
  type iv is array (natural range <>) of integer;
  function res (v : iv) return integer;
  subtype rint is res integer;
end p;
package body p is
  function res (v : iv) return integer is
    variable s : integer := 0;
  begin
    for i in v'range loop
      s := s + v(i);
    end loop;
    return s;
  end res;
end p;
use work.p.all;
entity top is
end top;
architecture a of top is
  signal s : rint := 0;
begin
  s <= 1;
  s <= 2;
end a;
"""


def same_image_as_plain(d, bindir):
    with open(os.path.join(d, "out.img"), "rb") as a, open(os.path.join(d, "plain.img"), "rb") as b:
        assert a.read() == b.read(), "-si changed a design without calls"


CASES.append(
    Case("-si keeps the body of a resolution function",
         run=["tarnlink", "-si", "out.img", "top.an", "top"], files={"top.vhd": RESOLVED},
         setup=[["tarnc", "top.vhd"], ["tarnlink", "plain.img", "top.an", "top"]],
         stdout=ELABORATED, present=["out.img"], check=same_image_as_plain))
