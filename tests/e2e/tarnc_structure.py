"""Structural designs: component declarations and instances with default
and specified bindings, direct instantiation, blocks with guards and
headers, generate statements, configuration declarations, aliases,
attribute and disconnection specifications, and the binding warnings."""
import os

from e2e import Case

IEEE = "/usr/lib/ghdl/src/ieee"
# In dependency order. The body of math_real is left out: it declares a
# constant of an unconstrained array type whose value is a function call,
# which the analyzer refuses (C0074).
IEEE_FILES = ["v93/std_logic_1164", "v93/std_logic_1164-body", "v93/numeric_bit", "v93/numeric_bit-body",
              "v93/numeric_std", "v93/numeric_std-body", "math_real", "math_complex", "math_complex-body"]

BANNER = "Tarn VHDL Analyzer Version 4.0\nBuild Jul 25 2001.\n\n"
NO_TEMPS = ["$$code$$*", "$$temp*"]


def ok(name, file, source, stdout, run=None, **kw):
    return Case(name, run=run or ["tarnc", file], files={file: source},
                stdout=BANNER + stdout + f"{file} compiled successfully\n", exit=0,
                present=[file[:-4] + ".an"], absent=NO_TEMPS, **kw)


def bad(name, file, source, stdout, errors, warnings=0, run=None, **kw):
    summary = f" \n{errors} error(s)\n" + (f"{warnings} warning(s)\n" if warnings else "")
    return Case(name, run=run or ["tarnc", file], files={file: source},
                stdout=BANNER + stdout + summary, exit=1,
                absent=[file[:-4] + ".an"] + NO_TEMPS, **kw)


def warned(name, file, source, stdout, warnings, run=None, present=(), **kw):
    return Case(name, run=run or ["tarnc", file], files={file: source},
                stdout=BANNER + stdout + f" \n{warnings} warning(s)\n", exit=0,
                present=[file[:-4] + ".an", *present], absent=NO_TEMPS, **kw)


TOP = """\
entity inv is
  port (a : in bit; y : out bit);
end inv;
architecture rtl of inv is
begin
  y <= not a;
end rtl;
entity top is
end top;
architecture s of top is
  component inv
    port (a : in bit; y : out bit);
  end component;
  signal s1, s2 : bit;
begin
  u1 : inv port map (s1, s2);
end s;
"""

GENERATE_AND_BLOCK = """\
entity e is
end e;
architecture a of e is
  signal s : bit_vector(0 to 3);
  signal t : bit;
begin
  gen : for i in 0 to 3 generate
    s(i) <= not s(i);
  end generate;
  blk : block (s(0) = '1')
  begin
    t <= guarded s(1);
  end block;
  maybe : if t = '1' generate
  begin
    t <= s(2);
  end generate other_name;
end a;
"""

UNGUARDED = """\
entity e is
end e;
architecture a of e is
  signal s : bit_vector(0 to 3);
  signal t : bit;
begin
  t <= guarded s(1);
end a;
"""

FUNCTION_ALIAS = """\
entity e is
end e;
architecture a of e is
  function f (x : integer) return integer is
  begin
    return x;
  end f;
  alias h is f [integer return integer];
  alias g is f;
begin
end a;
"""

UNBOUND = """\
entity t is
end t;
architecture a of t is
  component missing
    port (a : in bit);
  end component;
  signal s : bit;
begin
  u1 : missing port map (s);
  u2 : missing port map (a => s);
end a;
"""

BLOCK_HEADERS = """\
entity e is
  port (pi : in bit; po : out bit);
end e;
architecture a of e is
  signal s, t : bit;
begin
  b1 : block
    generic (g : integer; h : integer := 2);
    generic map (g => 3);
    port (x : in bit; y : out bit);
    port map (x => s, y => t);
  begin
    y <= x;
  end block;
  b2 : block
    generic (k : integer);
    port (z : in bit);
    port map (z => po);
  begin
  end block b3;
  b4 : block
    port (q : in bit);
    port map (q => 1);
  begin
  end block;
end a;
"""

BINDINGS = """\
entity leaf is
  generic (n : integer := 1);
  port (a : in bit; b : out bit);
end leaf;
architecture one of leaf is
begin
  b <= a;
end one;
architecture two of leaf is
begin
  b <= not a;
end two;
entity top is
end top;
architecture s of top is
  component leaf
    generic (n : integer := 1);
    port (a : in bit; b : out bit);
  end component;
  component other
    port (b : in bit; c : out bit);
  end component;
  for all : leaf use entity work.leaf(one);
  signal x, y : bit;
begin
  u1 : leaf port map (x, y);
  u2 : leaf generic map (4) port map (a => x, b => y);
  u3 : entity work.leaf(two) port map (x, y);
  u4 : other port map (x, y);
end s;
configuration cfg of top is
  for s
    for u1, u2 : leaf
      use entity work.leaf(two);
    end for;
    for u4 : other
    end for;
  end for;
end configuration cfg;
"""

BINDING_ERRORS = """\
entity leaf is
  generic (n : integer; w : integer := 2);
  port (a : in bit; b : out bit);
end leaf;
architecture one of leaf is
begin
end one;
architecture two of leaf is
begin
end two;
entity top is
end top;
architecture s of top is
  component leaf
    port (a : in bit; c : out bit);
  end component;
  signal x, y : bit;
begin
  u1 : leaf port map (open, y);
end s;
entity self is
end self;
architecture r of self is
  component self
  end component;
begin
  me : self;
end r;
configuration k of top is
  for s
    for u1 : leaf
      use entity work.leaf(one);
      for two
      end for;
    end for;
  end for;
end k;
"""

SPECIFICATIONS = """\
package p is
  type colour is (red, green);
  type dist is range 0 to 100 units mm; cm = 10 mm; end units;
  attribute cap : integer;
end p;
use work.p.all;
entity e is
  attribute cap of e : entity is 3;
end e;
architecture a of e is
  signal s : bit_vector(7 downto 0);
  alias lo : bit_vector(3 downto 0) is s(3 downto 0);
  alias hi is s(7 downto 4);
  alias c is work.p.colour;
  alias d is work.p.dist;
  alias bad : integer is s;
  alias t is bit;
  attribute cap of s : signal is 5;
  attribute cap of lbl : label is 1;
  attribute cap of nothing : signal is 1;
  attribute cap of all : constant is 2;
  attribute cap of s : signal is "x";
  attribute undeclared of s : signal is 1;
  disconnect all : bit after 5 ns;
  disconnect s : bit_vector after 3;
  function f (x : integer) return integer is begin return x; end f;
  attribute foreign of f : function is "dll:lib?f";
  signal k : colour;
begin
  lbl : k <= green;
end a;
"""

RESOLVED_ARRAY_AND_BLOCK_PORT = """\
package p is
  type bvs is array (natural range <>) of bit_vector(7 downto 0);
  function rv (v : bvs) return bit_vector;
end p;
use work.p.all;
entity e is
end e;
architecture a of e is
  signal s : rv bit_vector(7 downto 0);
  signal g : bit;
begin
  blk : block (g = '1')
    port (x : inout bit_vector(7 downto 0));
    port map (x => s);
  begin
    x <= guarded s;
  end block;
end a;
"""

VHDL87 = """\
entity e is
end e;
architecture a of e is
  component c
    port (x : in bit);
  end component;
  for all : c use open port map (x => x);
  signal s : bit;
begin
  u : c port map (s);
end a;
"""

CONVERSION_THEN_WHOLE_FORMAL = """\
entity leaf is
  port (a : in bit_vector(1 downto 0));
end leaf;
architecture x of leaf is
begin
end x;
entity e is
end e;
architecture a of e is
  function conv (v : bit_vector) return bit_vector is begin return v; end conv;
  component leaf
    port (a : in bit_vector(1 downto 0));
  end component;
  signal s : bit_vector(1 downto 0);
begin
  u : leaf port map (conv(a(0)) => s(0), a => s);
end a;
"""

IEEE_DESIGN = """\
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
use ieee.math_real.all;
entity reg is
  generic (w : natural := 4);
  port (clk : in std_logic; d : in unsigned(w - 1 downto 0); q : out unsigned(w - 1 downto 0));
end reg;
architecture rtl of reg is
  constant scale : real := math_pi;
begin
  q <= d + 1 when rising_edge(clk) and scale > 3.0 else d;
end rtl;
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;
entity top is
end top;
architecture s of top is
  component reg
    port (clk : in std_logic; d : in unsigned(3 downto 0); q : out unsigned(3 downto 0));
  end component;
  signal clk : std_logic;
  signal a, b : unsigned(3 downto 0);
begin
  r0 : reg port map (clk, a, b);
  r1 : entity work.reg(rtl) port map (clk => clk, d => b, q => a);
end s;
"""


def ieee_index_lists_every_package(d):
    data = open(os.path.join(d, "ieee.lib"), "rb").read()
    assert int.from_bytes(data[:4], "little") == 9, data[:4].hex()
    for name in [b"std_logic_1164", b"numeric_bit", b"numeric_std", b"math_real", b"math_complex"]:
        assert b"\xa8" + name + b"\xa9P" in data, name
    # The bodies analysed apart, each under its package's name.
    for name in [b"std_logic_1164", b"numeric_bit", b"numeric_std", b"math_complex"]:
        assert b"-body.an\xa8" + name + b"\xa9B" in data, name


CASES = [
    ok("a component instance is bound by default to the entity of its name", "top.vhd", TOP,
       "Compiling entity inv\nCompiling architecture rtl of entity inv\n"
       "Compiling entity top\nCompiling architecture s of entity top\n"),
    ok("a configuration of an architecture", "cfg.vhd",
       "entity e is\nend e;\narchitecture a of e is\nbegin\nend a;\n"
       "configuration c of e is\n  for a\n  end for;\nend c;\n",
       "Compiling entity e\nCompiling architecture a of entity e\nCompiling configuration c\n"),
    ok("generate statements and a guarded block", "g.vhd", GENERATE_AND_BLOCK,
       "Compiling entity e\nCompiling architecture a of entity e\n"),
    bad("a guarded assignment outside a guarded block", "g.vhd", UNGUARDED,
        "Compiling entity e\nCompiling architecture a of entity e\n"
        "g.vhd(7): Error C0126 : Containing block has no guard expression\n", 1),
    bad("a subprogram alias needs a signature", "e.vhd", FUNCTION_ALIAS,
        "Compiling entity e\nCompiling architecture a of entity e\n"
        "e.vhd(9): Error C0214 : Subprogram alias declarations must include a signature\n", 1),
    warned("-v reports every unbound instance", "u.vhd", UNBOUND,
           "Compiling entity t\nCompiling architecture a of entity t\n"
           "u.vhd(10): Warning C0007 : Unbound instance u2\n"
           "u.vhd(10): Warning C0007 : Unbound instance u1\n", 2, run=["tarnc", "-v", "u.vhd"]),
    warned("without -v one warning names an unbound instance", "u.vhd", UNBOUND,
           "Compiling entity t\nCompiling architecture a of entity t\n"
           "u.vhd(10): Warning C0007 : Architecture has unbound instances (ex. u2)\n", 1),
    bad("block headers pair formals with their maps", "b.vhd", BLOCK_HEADERS,
        "Compiling entity e\nCompiling architecture a of entity e\n"
        "b.vhd(17): Error C0124 : Unassociated formals must have a default expression\n"
        "b.vhd(19): Error C0122 : Actual port and formal port mode mismatch\n"
        "b.vhd(20): Error C0056 : Simple name must repeat block label\n"
        "b.vhd(24): Error C0123 : A port map aspect may only contain named signal associations\n"
        "b.vhd(24): Error C0124 : Unassociated formals must have a default expression\n", 5),
    warned("specified, direct and configured bindings", "c.vhd", BINDINGS,
           "Compiling entity leaf\nCompiling architecture one of entity leaf\n"
           "Compiling architecture two of entity leaf\nCompiling entity top\n"
           "Compiling architecture s of entity top\n"
           "c.vhd(29): Warning C0007 : Architecture has unbound instances (ex. u4)\n"
           "Compiling configuration cfg\n", 1,
           run=["tarnc", "-Owork.lib", "c.vhd"], present=["work.lib"]),
    bad("binding checks: formals, open ports and generics, self-instantiation, configured architecture",
        "m.vhd", BINDING_ERRORS,
        "Compiling entity leaf\nCompiling architecture one of entity leaf\n"
        "Compiling architecture two of entity leaf\nCompiling entity top\n"
        "Compiling architecture s of entity top\n"
        "m.vhd(20): Error C0120 : Couldn't create default generic/port map binding for instance u1: "
        "unmatched entity formal c\n"
        "m.vhd(20): Error C0055 : Formal generics without default expressions were left open (instance u1)\n"
        "m.vhd(20): Error C0052 : Open ports of mode IN must have default expressions (instance u1)\n"
        "Compiling entity self\nCompiling architecture r of entity self\n"
        "m.vhd(28): Error C0201 : Architecture contains an instatiation of itself\n"
        "Compiling configuration k\n"
        "m.vhd(35): Error C0174 : Architecture of block configuration must be the same as component's\n", 5),
    bad("aliases, attribute and disconnection specifications", "a.vhd", SPECIFICATIONS,
        "Compiling package p\nCompiling entity e\nCompiling architecture a of entity e\n"
        "a.vhd(17): Error C0050 : Type mismatch\n"
        "a.vhd(21): Error C0044 : nothing is an undefined identifier\n"
        "a.vhd(22): Error C0050 : Type mismatch\n"
        "a.vhd(23): Error C0044 : undeclared is an undefined attribute\n"
        "a.vhd(25): Error C0050 : Type mismatch\n", 5),
    ok("a resolved array subtype and an ordinary signal on a block port", "r.vhd",
       RESOLVED_ARRAY_AND_BLOCK_PORT,
       "Compiling package p\nCompiling entity e\nCompiling architecture a of entity e\n"),
    bad("VHDL'87: an open binding has no map aspect", "v.vhd", VHDL87,
        "Compiling entity e\nCompiling architecture a of entity e\n"
        "v.vhd(7): Error C0087 : An open binding indication can not have a map aspect\n"
        "v.vhd(10): Warning C0007 : Architecture has unbound instances (ex. u)\n", 1, 1,
        run=["tarnc", "-87", "v.vhd"]),
    bad("a conversion-function formal followed by the whole formal", "f.vhd", CONVERSION_THEN_WHOLE_FORMAL,
        "Compiling entity leaf\nCompiling architecture x of entity leaf\n"
        "Compiling entity e\nCompiling architecture a of entity e\n"
        "f.vhd(17): Error C0050 : Type mismatch of formal port conversion of \"a\" with actual of instance u\n", 1),
    Case("a package body finds its package in the working library",
         setup=[["tarnc", "-Omy.lib", "p.vhd"]], run=["tarnc", "-Omy.lib", "pb.vhd"],
         files={"p.vhd": "package q is\n  function f return integer;\nend q;\n",
                "pb.vhd": "package body q is\n  function f return integer is\n  begin\n"
                          "    return 1;\n  end f;\nend q;\n"},
         stdout=BANNER + "Compiling package body q\npb.vhd compiled successfully\n",
         present=["p.an", "pb.an", "my.lib"], absent=NO_TEMPS),
    Case("IEEE packages and bodies analyze into one library that a structural design uses",
         setup=[["tarnc", "-Oieee.lib", f"{IEEE}/{name}.vhdl", os.path.basename(name) + ".an"]
                for name in IEEE_FILES],
         run=["tarnc", "d.vhd"], files={"d.vhd": IEEE_DESIGN},
         stdout=BANNER + "Compiling entity reg\nCompiling architecture rtl of entity reg\n"
                         "Compiling entity top\nCompiling architecture s of entity top\n"
                         "d.vhd compiled successfully\n",
         present=["d.an"] + [os.path.basename(name) + ".an" for name in IEEE_FILES],
         absent=NO_TEMPS, check=ieee_index_lists_every_package),
]
