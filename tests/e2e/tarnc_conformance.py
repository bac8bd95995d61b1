"""Legal VHDL-93 that real designs use: constructs that must analyze, the
IEEE and Synopsys-style arithmetic packages, and the third-party designs of
the shared corpus analyzed in their order."""
import os

from e2e import Case, corpus_cases, corpus_root

BANNER = "Tarn VHDL Analyzer Version 4.0\nBuild Jul 25 2001.\n\n"
NO_TEMPS = ["$$code$$*", "$$temp*"]
IEEE = "/usr/lib/ghdl/src/ieee"
SYNOPSYS = "/usr/lib/ghdl/src/synopsys"
CORPUS = os.path.join(corpus_root(), "designs")

IEEE_FILES = [f"{IEEE}/v93/std_logic_1164", f"{IEEE}/v93/std_logic_1164-body",
              f"{IEEE}/v93/numeric_bit", f"{IEEE}/v93/numeric_bit-body",
              f"{IEEE}/v93/numeric_std", f"{IEEE}/v93/numeric_std-body",
              f"{IEEE}/math_real", f"{IEEE}/math_complex", f"{IEEE}/math_complex-body"]
SYNOPSYS_FILES = [f"{SYNOPSYS}/std_logic_arith", f"{SYNOPSYS}/std_logic_unsigned",
                  f"{SYNOPSYS}/std_logic_signed", f"{SYNOPSYS}/std_logic_misc",
                  f"{SYNOPSYS}/std_logic_misc-body", f"{SYNOPSYS}/std_logic_textio"]


def into_ieee(files):
    return [["tarnc", "-Oieee.lib", f + ".vhdl", os.path.basename(f) + ".an"] for f in files]


def legal(name, source, units):
    """A snippet that analyzes without a message; `units` are its progress lines."""
    return Case(name, run=["tarnc", "t.vhd"], files={"t.vhd": source},
                stdout=BANNER + "".join(f"Compiling {u}\n" for u in units) + "t.vhd compiled successfully\n",
                present=["t.an"], absent=NO_TEMPS)


def illegal(name, source, units, messages):
    """A snippet that tarnc refuses with `messages`, each (line, text)."""
    errors = "".join(f"t.vhd({line}): Error {text}\n" for line, text in messages)
    return Case(name, run=["tarnc", "t.vhd"], files={"t.vhd": source}, exit=1,
                stdout=BANNER + "".join(f"Compiling {u}\n" for u in units) + errors +
                f" \n{len(messages)} error(s)\n",
                absent=["t.an"] + NO_TEMPS)


ARCH = ["entity e", "architecture a of entity e"]

ROWS = [
    # Index constraints and discrete ranges (LRM 3.2.1, 8.9)
    legal("a type mark with a range constraint as a discrete range", """\
entity e is end;
architecture a of e is
  signal s : bit_vector(integer range 0 to 3);
begin
  process
    variable v : integer;
  begin
    for i in integer range 0 to 3 loop v := i; end loop;
    for i in natural range s'range loop v := i; end loop;
    wait;
  end process;
end;
""", ARCH),
    legal("a scalar conversion opens the left bound of an index constraint", """\
entity e is
  generic (n : integer := 4);
  port (d : in bit_vector(natural(real(n)) - 1 downto 0));
end;
""", ["entity e"]),
    # Selected names (LRM 6.3)
    legal("a function called in prefix form as the prefix of a selected name", """\
entity e is end;
architecture a of e is
  type rt is record x : bit; y : integer; end record;
  function "+"(l, r : rt) return rt is begin return l; end;
  function f(i : integer) return rt is begin return ('1', i); end;
  signal q : rt;
  signal s : bit;
  signal n : integer;
begin
  s <= "+"(q, q).x;
  q <= "+"(q, q);
  n <= f(3).y;
end;
""", ARCH),
    # Operators called in prefix form (LRM 2.1, 7.2)
    legal("predefined operators called in prefix form", """\
entity e is end;
architecture a of e is
  type rt is record x : bit; y : integer; end record;
  type ul is ('U', '0', '1');
  function "+"(l, r : rt) return rt is begin return l; end;
  function "and"(l, r : ul) return ul is begin return l; end;
  signal a, b, c : bit;
  signal i : integer;
  signal t : boolean;
  signal q : rt;
  signal v : bit_vector(3 downto 0);
begin
  i <= "+"(2, 3);
  c <= "and"(a, '1');
  i <= "-"(i) + "abs"("-"(2, i));
  i <= "*"(2, "**"(i, 2)) - "mod"(i, 3);
  c <= "and"(a, b);
  c <= "not"(a);
  t <= "="(a, b);
  t <= "<"(i, 3) and "/="(q, q);
  q <= "+"(q, q);
  v <= "sll"(v, 1);
  v <= "&"("00", "11");
end;
""", ARCH),
    illegal("a predefined operator called in prefix form with operands it does not take", """\
entity e is end;
architecture a of e is
  signal a, b : bit;
  signal i : integer;
begin
  a <= "+"(a, b);
  i <= "abs"(i, i);
end;
""", ARCH, [(6, "C0094 : Improper types for adding operators"),
            (7, "C0114 : couldn't resolve subprogram abs")]),
    # Slice names (LRM 6.5)
    legal("a slice whose discrete range is a type mark", """\
entity e is end;
architecture a of e is begin
  process
    subtype idx is integer range 1 to 3;
    type arr is array (1 to 2) of bit_vector(1 to 10);
    variable v3 : arr;
    variable v2 : bit_vector(1 to 10);
    variable v1 : bit_vector(1 to 3);
  begin
    v1 := v3(1)(idx);
    v1 := v2(idx);
    v1 := v2(integer range 2 to 4);
    wait;
  end process;
end;
""", ARCH),
    # Attribute names (LRM 6.6, 14.1)
    legal("array attributes of record elements and array elements", """\
entity e is end;
architecture a of e is
  type r is record v : bit_vector(3 downto 0); end record;
  type arr is array (0 to 1) of bit_vector(7 downto 0);
  constant cr : r := (v => "1010");
  constant k : integer := cr.v'length;
  signal s : r;
  signal a2 : arr;
  signal z : bit_vector(k - 1 downto 0);
begin
  z <= "1010";
  process
    variable n : integer;
  begin
    n := s.v'length + s.v'left + s.v'low + cr.v'high;
    n := a2(1)'left + a2(0)'length;
    for i in s.v'range loop n := i; end loop;
    for i in a2(1)'reverse_range loop n := i; end loop;
    wait;
  end process;
end;
""", ARCH),
    # Aggregates and choices (LRM 7.3.2, 8.8)
    legal("choice lists in a qualified aggregate and of enumeration literals", """\
entity e is end;
architecture a of e is
  subtype nib is bit_vector(3 downto 0);
  type en is (e1, e2, e3, e4);
  type ea is array (en) of bit;
  signal s : nib;
  signal t : ea;
begin
  s <= nib'(3 | 2 | 1 => '1', 0 => '0');
  t <= (e4 | e2 | e1 => '1', others => '0');
end;
""", ARCH),
    legal("a case choice range with an attribute bound", """\
entity e is end;
architecture a of e is begin
  process
    variable n : integer := 0;
  begin
    case n is
      when integer'low to 0 => n := 1;
      when others => null;
    end case;
    wait;
  end process;
end;
""", ARCH),
    legal("record element names that are also visible subprograms", """\
entity e is end;
architecture a of e is
  type r is record write : bit; size : bit; end record;
  procedure write is begin end;
  signal s : r;
begin
  s <= (write => '0', size => '1');
end;
""", ARCH),
    legal("array aggregates of a call's unconstrained result and a literal", """\
entity e is end;
architecture a of e is
  type bv2 is array (0 to 1) of bit_vector(1 downto 0);
  function f return bit_vector is begin return "11"; end;
  signal s : bv2;
begin
  s <= (0 => f, 1 => "00");
  s <= (f, "00");
  s <= (1 => "00", 0 => f);
  s <= (0 => f, others => "00");
end;
""", ARCH),
    legal("an array aggregate whose first element is a string literal", """\
entity e is end;
architecture a of e is
  type bv2 is array (0 to 1) of bit_vector(1 downto 0);
  function f return bit_vector is begin return "11"; end;
  constant c : bv2 := (b"01", f);
  signal s : bv2;
begin
  s <= ("00", f);
  s <= bv2'("10", f);
  s <= ("0" & '1', f);
end;
""", ARCH),
    # Signal and variable assignments (LRM 8.4, 8.5)
    legal("aggregate targets of record values", """\
entity e is end;
architecture a of e is
  type sr is record x : bit; y : integer; end record;
  signal s1, s3 : bit;
  signal s2 : integer;
  signal r : sr;
  signal v : bit_vector(0 to 1);
begin
  (s1, s2) <= sr'('1', 2);
  (s1, s2) <= r;
  (s1, s3) <= v;
  process
    variable v1 : bit;
    variable v2 : integer;
  begin
    (v1, v2) := sr'('1', 2);
    (v1, v2) := r;
    (s1, s2) <= sr'('0', 3);
    wait;
  end process;
end;
""", ARCH),
    legal("named record aggregate targets", """\
entity e is end;
architecture a of e is
  type sr is record x : bit; y : integer; end record;
  signal s1 : bit;
  signal s2 : integer;
  signal r : sr;
begin
  (x => s1, y => s2) <= r;
  process
    variable v1 : bit;
    variable v2 : integer;
  begin
    (x => v1, y => v2) := r;
    (y => v2, x => v1) := sr'('1', 2);
    (x => s1, y => s2) <= r;
    wait;
  end process;
end;
""", ARCH),
    illegal("a named record aggregate target whose choice names no element", """\
entity e is end;
architecture a of e is
  type sr is record x : bit; y : integer; end record;
  signal r : sr;
begin
  process
    variable v1 : bit;
    variable v2 : integer;
  begin
    (q => v1, y => v2) := r;
    wait;
  end process;
end;
""", ARCH, [(10, "C0050 : Type mismatch")]),
    # Loop statements (LRM 8.9)
    legal("a loop over a character range", """\
entity e is end;
architecture a of e is begin
  process
    variable ch : character;
  begin
    for c in '0' to '9' loop ch := c; end loop;
    wait;
  end process;
end;
""", ARCH),
    # Block statements (LRM 9.1)
    legal("a block generic map with outer generics and a port map with parts of signals", """\
entity e is generic (w : integer := 3); end;
architecture a of e is
  type rt is record x : bit; y : bit; end record;
  signal a : bit_vector(0 to 1);
  signal r : rt;
begin
  b : block
    generic (k : integer; j : integer);
    generic map (k => w + 1, j => w);
    port (p : in bit; q : in bit_vector(0 to 1); t : in bit);
    port map (p => a(0), q => a, t => r.y);
  begin
  end block;
end;
""", ["entity e", "architecture a of entity e"]),
    legal("block generic defaults and an aggregate actual built on an outer generic", """\
entity e is generic (w : integer := 4); end;
architecture a of e is
  type iv is array (0 to 1) of integer;
begin
  b : block
    generic (x : integer := w - 1; y : iv := (w, w - 1));
  begin
  end block;
  c : block
    generic (y : iv);
    generic map (y => (w, w - 1));
  begin
  end block;
end;
""", ["entity e", "architecture a of entity e"]),
    # Generate statements (LRM 9.7)
    legal("a generate statement with several declarations before begin", """\
entity e is end;
architecture a of e is begin
  g : for i in 0 to 1 generate
    signal s : bit;
    signal t : bit;
  begin
    s <= t;
  end generate;
end;
""", ARCH),
    # Type conversions (LRM 7.3.5)
    legal("the operand of a conversion is typed without the context", """\
entity e is end;
architecture a of e is
  type bits is array (natural range <>) of bit;
  type word is array (natural range <>) of bit;
  signal b : bits(3 downto 0);
  signal w : word(4 downto 0);
begin
  w <= word("0" & b);
end;
""", ARCH),
    # Interface declarations and static expressions (LRM 4.3.2, 7.4)
    legal("generic defaults from elements of constants", """\
package p is
  type ia is array (0 to 2) of integer;
  type rt is record x : integer; y : ia; end record;
  constant ca : ia := (1, 2, 3);
  constant rc : rt := (x => 4, y => (5, 6, 7));
end;
use work.p.all;
entity e is
  generic (g : integer := ca(1); h : integer := rc.x; k : integer := rc.y(2));
end;
""", ["package p", "entity e"]),
    legal("record aggregates as generic defaults", """\
package p is
  type rt is record x : integer; y : bit; end record;
  type nt is record r : rt; v : bit_vector(0 to 1); end record;
end;
use work.p.all;
entity e is
  generic (gr : rt := (1, '0'); gn : rt := (y => '1', x => 2);
           gt : nt := ((3, '1'), "01"));
end;
""", ["package p", "entity e"]),
    legal("generic defaults built from the generics of the enclosing entity", """\
entity c is
  generic (h : integer := 1; w : bit_vector := "01");
end;
architecture a of c is begin end;
entity e is generic (g : integer := 1; v : bit_vector := "01"); end;
architecture a of e is
  component c
    generic (h : integer := g + 1; w : bit_vector := v & '1');
  end component;
begin
  u : c generic map (h => 2);
  x : c;
  b : block
    generic (k : integer := g * 2; m : bit_vector := v & v);
    generic map (k => 2);
  begin end block;
end;
""", ["entity c", "architecture a of entity c", "entity e", "architecture a of entity e"]),
    # Association lists (LRM 4.3.2.2)
    legal("an aggregate actual of a port whose bounds depend on generics", """\
entity m is
  generic (n : positive := 4);
  port (d : in bit_vector(n - 1 downto 0); q : in bit_vector(2 * n - 1 downto 0));
end;
architecture a of m is begin end;
entity tb is end;
architecture t of tb is begin
  dut : entity work.m generic map (n => 2) port map (d => (others => '0'), q => (0 => '1', others => '0'));
end;
""", ["entity m", "architecture a of entity m", "entity tb", "architecture t of entity tb"]),
    legal("individual association of record elements in a call and a port map", """\
package pk is
  type rt is record x : bit; y : integer; end record;
end;
use work.pk.all;
entity m is port (p : in rt; o : out bit); end;
architecture a of m is begin o <= p.x; end;
use work.pk.all;
entity e is end;
architecture a of e is
  procedure pr(r : in rt; q : in integer) is begin end;
  signal s1, o : bit;
  signal s2 : integer;
begin
  u : entity work.m port map (p.x => s1, p.y => s2, o => o);
  process
  begin
    pr(r.x => '0', r.y => 1, q => 2);
    pr(q => 2, r.y => 1, r.x => '1');
    wait;
  end process;
end;
""", ["package pk", "entity m", "architecture a of entity m", "entity e", "architecture a of entity e"]),
    legal("a part of a port named like a local signal is the formal", """\
entity m is port (cs : out bit_vector(0 downto 0); d : in bit_vector(1 downto 0)); end;
architecture a of m is begin cs <= "0"; end;
entity tb is end;
architecture t of tb is
  signal cs : bit;
  signal x : bit_vector(1 downto 0);
begin
  dut : entity work.m port map (cs(0) => cs, d => (others => '0'));
end;
""", ["entity m", "architecture a of entity m", "entity tb", "architecture t of entity tb"]),
]

def library_case(name, earlier, source, stdout):
    """`earlier` files analyzed one by one into the library work, then
    `source`; the peer takes the files in order."""
    return Case(name, setup=[["tarnc", "-Owork.lib", f] for f in earlier],
                run=["tarnc", "-Owork.lib", "t.vhd"], files={**earlier, "t.vhd": source},
                stdout=BANNER + stdout, present=["t.an"], absent=NO_TEMPS)


# Architectures analyzed from files of their own; another entity's
# architecture of the same name too.
SEPARATE_ARCHITECTURES = {
    "m.vhd": "entity m is port (x : in bit); end;\n",
    "ma.vhd": "architecture a of m is begin end;\n",
    "n.vhd": "entity n is end;\n",
    "na.vhd": "architecture a of n is begin end;\n",
    "mb.vhd": "architecture b of m is begin end;\n",
}

CONFIGURATIONS = [
    library_case("instances and configurations of architectures from files of their own",
                 SEPARATE_ARCHITECTURES, """\
entity tb is end;
architecture t of tb is
  signal s : bit;
  component comp port (x : in bit); end component;
  for u4 : comp use entity work.m(a);
begin
  u1 : entity work.m(a) port map (s);
  u2 : entity work.n(a);
  u3 : entity work.m port map (s);
  u4 : comp port map (s);
  u5 : comp port map (s);
end;
configuration cf of tb is
  for t
    for u5 : comp use entity work.m(b); end for;
  end for;
end;
configuration cm of m is
  for a end for;
end;
""", "Compiling entity tb\nCompiling architecture t of entity tb\n"
       "t.vhd(11): Warning C0007 : Architecture has unbound instances (ex. u5)\n"
       "Compiling configuration cf\nCompiling configuration cm\n \n1 warning(s)\n"),
    # Configuration declarations (LRM 1.3)
    legal("a component configuration inside the block configuration of a block statement", """\
entity c is end;
architecture a of c is begin end;
entity e is end;
architecture a of e is
  component comp end component;
  for all : comp use entity work.c(a);
begin
  blk : block
  begin
    u : comp;
  end block;
end;
configuration cf of e is
  for a
    for blk
      for u : comp use entity work.c(a);
      end for;
    end for;
  end for;
end;
""", ["entity c", "architecture a of entity c", "entity e", "architecture a of entity e", "configuration cf"]),
]
ROWS += CONFIGURATIONS

# Operands typed by the candidates of an overloaded call, names of calls and
# parameters, literal forms and record aggregates.
CALLS_LITERALS_AGGREGATES = [
    legal("a string literal before an array operand of another type in an overloaded call", """\
entity e is end;
architecture a of e is
  type u is array (natural range <>) of bit;
  function h(s : u) return integer is begin return 2; end;
  function h(s : bit_vector) return integer is begin return 1; end;
  signal s : u(2 downto 0);
  signal n : integer;
begin
  n <= h("0" & s);
  n <= h(s & "0") + h(X"F" & s & "01");
end;
""", ARCH),
    legal("the result of a call without actuals indexed", """\
package pk is
  type nums is array (1 to 3) of integer;
  function three return nums;
  function pick(k : integer := 0) return nums;
end;
package body pk is
  function three return nums is begin return (1, 2, 3); end;
  function pick(k : integer := 0) return nums is begin return (k, k, k); end;
end;
use work.pk.all;
entity e is end;
architecture a of e is
  signal n : integer;
  signal v : nums;
begin
  n <= three(2) + work.pk.three(1) + pick(3);
  v <= pick(3);
  process
    variable x : integer;
  begin
    x := three(1) * pick(2);
    for i in 1 to three(3) loop x := three(i); end loop;
    wait;
  end process;
end;
""", ["package pk", "package body pk"] + ARCH),
    legal("qualified expressions as bounds of an array type definition", """\
package p is
  type flags is array (bit'('0') to bit'('1')) of boolean;
  type two is array (bit'('0') to bit'('1'), character'('a') to 'c') of integer;
  type lows is array (bit'low to bit'high) of bit;
  constant f : flags := (true, false);
  constant g : boolean := f('1');
end;
""", ["package p"]),
    legal("the replacement characters of the vertical line, the sharp and the quotation mark", """\
entity e is end;
architecture a of e is
  constant v : bit_vector(0 to 3) := (0 ! 2 => '1', others => '0');
  constant n : integer := 2:1010: + 16:F:E1;
  constant r : real := 2:1.1:;
  constant s : string := %ab%;
  constant q : string := %a%%b%;
  constant x : bit_vector := X%F0% & b%1_0% & O%7%;
begin
  process
    variable k : integer := n;
  begin
    case k is
      when 1 ! 3 => k := 0;
      when others => null;
    end case;
    wait;
  end process;
end;
""", ARCH),
    legal("record aggregates with choice lists of element names", """\
package p is
  type r3 is record x, y, z : boolean; end record;
  type lr is record left, right : integer; end record;
  constant c : r3 := (x => true, y | z => false);
  constant c2 : r3 := (y | z => false, x => true);
  constant d : lr := (left | right => 1);
  constant d2 : lr := (right => 2, left => 1);
end;
""", ["package p"]),
    legal("qualified named record aggregates", """\
package pk is
  type duo is record p, q : integer; end record;
  type lr is record left, right : integer; end record;
  type named is record pk, q : integer; end record;
  constant a : duo := duo'(q => 2, p => 1);
  constant b : lr := lr'(left | right => 3);
  constant c : named := named'(pk => 1, others => 0);
end;
""", ["package pk"]),
    legal("a type conversion of a signal as a port actual", """\
entity c is port (x : in bit_vector(1 to 2); y : out bit_vector(1 to 2)); end;
architecture a of c is begin y <= x; end;
entity e is end;
architecture a of e is
  type bv is array (natural range <>) of bit;
  signal d, q : bv(1 to 2);
  component c port (x : in bit_vector(1 to 2); y : out bit_vector(1 to 2)); end component;
begin
  i : c port map (x => bit_vector(d), y => open);
  j : entity work.c port map (x => bit_vector(q), y => open);
  k : c port map (bit_vector(d), open);
end;
""", ["entity c", "architecture a of entity c"] + ARCH),
    legal("parameters of subprograms of an entity named like a type of the entity", """\
entity e is
  type widget is range 0 to 9;
  function f (widget : integer) return integer is begin return widget + 1; end;
  procedure p (widget : inout integer) is begin widget := f(widget); end;
end;
architecture a of e is
  signal s : widget;
  constant k : integer := f(2);
begin
end;
""", ARCH),
]
ROWS += CALLS_LITERALS_AGGREGATES
# Cases of a held-back conformance suite: constructs real designs use, and
# two texts the language refuses.
HELD_BACK_ROWS = [
    legal("a user attribute of a constant as the value of a constant", """\
entity e is end;
architecture a of e is
  attribute weight : integer;
  constant base : integer := 4;
  attribute weight of base : constant is 3;
  constant w : integer := base'weight;
  signal s : bit_vector(1 to w);
begin end;
""", ARCH),
    legal("character literals of a positional record aggregate fill bit and character elements", """\
entity e is end;
architecture a of e is
  type r is record f : bit; g : integer; h : character; end record;
  constant c : r := ('1', 1, '1');
  signal s : r := ('0', 2, 'x');
begin
  s <= ('1', 3, '1');
end;
""", ARCH),
    legal("expanded names whose prefix is the enclosing function, an operator or a plain name", """\
entity e is end;
architecture a of e is
  function "-" (x : integer) return integer is
    variable acc : integer := x;
  begin
    acc := acc + 1;
    return "-".acc;
  end;
  function f return integer is
    constant d : integer := 2;
  begin
    return f.d;
  end;
  signal s : integer := f;
begin
  s <= -s;
end;
""", ARCH),
    # Each bound names literals of two types; the positions differ between
    # the types, so a bound typed alone would also make the loops empty.
    legal("ranges between enumeration literals of several types take the type of both", """\
package compass is
  type dir is (north, east, south, west);
  type side is (west, east);
  type pole is (south, north);
  type span is array (east to south) of bit;
  type grid is array (south downto east, north to west) of integer;
  subtype middle is dir range east to south;
  type bearings is array (dir range <>) of bit;
  subtype back is bearings(south downto east);
end;
entity e is end;
architecture a of e is
  type dir is (north, east, south, west);
  type side is (west, east);
  type pole is (south, north);
  type bearings is array (dir range <>) of bit;
  signal t : bearings(west downto north);
  signal m : dir;
begin
  g : for k in east to south generate
    t(k) <= '1';
  end generate;
  process
    variable n : integer;
  begin
    for k in south downto east loop n := dir'pos(k); end loop;
    for k in north to west loop n := dir'pos(k); end loop;
    case m is
      when east to south => n := 1;
      when others => n := 0;
    end case;
    wait;
  end process;
end;
""", ["package compass"] + ARCH),
    library_case("ranges between enumeration literals of several types from a library", {
        "compass.vhd": "package compass is\n  type pole is (south, north);\n  type side is (west, east);\n"
                       "  type dir is (north, east, south, west);\nend;\n"}, """\
use work.compass.all;
entity e is end;
architecture a of e is
  type span is array (east to south) of bit;
begin
  process
    variable n : integer;
  begin
    for k in south downto east loop n := dir'pos(k); end loop;
    wait;
  end process;
end;
""", "Compiling entity e\nCompiling architecture a of entity e\nt.vhd compiled successfully\n"),
    illegal("a range between enumeration literals that no one type has", """\
entity e is end;
architecture a of e is
  type side is (east, west);
  type pole is (north, south);
begin
  process
  begin
    for k in south downto east loop end loop;
    wait;
  end process;
end;
""", ARCH, [(8, "C0050 : Type mismatch")]),
    legal("constants of an unconstrained array of arrays take their index range from the aggregate", """\
package tables is
  type vec is array (natural range <>) of bit_vector(1 to 2);
  constant tbl : vec := ("01", "10");
  constant named : vec := (0 => "01", 1 => "10");
  constant b : bit := tbl(1)(2);
  constant row : bit_vector(1 to 2) := named(0);
  type names is array (positive range <>) of string(1 to 3);
  constant days : names := ("mon", "tue");
  constant t : character := days(2)(1);
end;
use work.tables.all;
entity leaf is port (t : in vec(0 to 1); d : in bit_vector(1 to 2); q : out bit); end;
architecture a of leaf is begin q <= d(1) xor t(0)(2) xor tbl(0)(2); end;
use work.tables.all;
entity top is end;
architecture s of top is
  function f (k : integer) return bit_vector is begin return "10"; end;
  constant up : vec := (3 => "11", 4 => "00");
  constant mixed : vec := ("01", f(1));
  signal q : bit;
  signal v : bit_vector(1 to 2) := tbl(1);
  signal w : vec(0 to 1) := ("01", "10");
begin
  u : entity work.leaf port map (t => tbl, d => v, q => q);
  v <= tbl(0) and named(1) when q = tbl(1)(1) else up(4);
  w <= (v, mixed(1));
  process
    variable x : bit_vector(1 to 2);
  begin
    for i in tbl'range loop
      x := tbl(i) or x;
    end loop;
    wait;
  end process;
end;
""", ["package tables", "entity leaf", "architecture a of entity leaf", "entity top",
      "architecture s of entity top"]),
    illegal("a selected name after a call's record result that is no element", """\
entity e is end;
architecture a of e is
  type pair is record lo, hi : integer; end record;
  function mk return pair is begin return (1, 2); end;
begin
  process
    variable n : integer;
  begin
    n := mk.lo;
    n := mk.mid;
    wait;
  end process;
end;
""", ARCH, [(10, "C0028 : Selected name is not an element of the record")]),
    illegal("an attribute specification without entity names", """\
entity e is end;
architecture a of e is
  attribute weight : integer;
  signal s : bit;
  attribute weight of : signal is 3;
begin end;
""", ARCH, [(5, "C0049 : Syntax error\n    Expecting [NAME] skipping input up to [:].")]),
]
HELD_BACK_ROWS.append(Case(
    "a configuration declaration binds an instance to a configuration with a port map",
    run=["tarnc", "t.vhd"], files={"t.vhd": """\
entity leaf is port (i : in bit); end;
architecture a of leaf is begin end;
configuration leafcfg of leaf is for a end for; end;
entity top is end;
architecture s of top is
  component comp port (x : in bit); end component;
  signal s : bit;
begin
  u : comp port map (x => s);
end;
configuration topcfg of top is
  for s
    for u : comp
      use configuration work.leafcfg port map (i => x);
    end for;
  end for;
end;
"""}, stdout=BANNER + "".join(f"Compiling {u}\n" for u in [
        "entity leaf", "architecture a of entity leaf", "configuration leafcfg", "entity top",
        "architecture s of entity top"]) +
    "t.vhd(9): Warning C0007 : Architecture has unbound instances (ex. u)\n"
    "Compiling configuration topcfg\n \n1 warning(s)\n", present=["t.an"], absent=NO_TEMPS))
ROWS += HELD_BACK_ROWS

# Conversion functions on both sides of a port association: the formal's
# conversion yields the type of the object that the actual's conversion
# takes, and the actual's conversion yields the port's type.
CONVERSIONS = """\
entity leaf is
  port (q : inout integer);
end;
architecture a of leaf is
begin
  q <= q + 1 after 1 ns;
end;
entity top is end;
architecture s of top is
  function to_bit(i : integer) return bit is
  begin
    if i = 0 then return '0'; else return '1'; end if;
  end;
  function to_int(b : bit) return integer is
  begin
    if b = '0' then return 0; else return 1; end if;
  end;
  function to_int(c : character) return integer is
  begin
    return character'pos(c);
  end;
  component leaf port (q : inout integer); end component;
  signal s, t : bit;
  signal c : character;
begin
  u : leaf port map (to_bit(q) => to_int(s));
  v : entity work.leaf port map (to_bit(q) => to_int(t));
end;
"""
LEAF_TOP = ["entity leaf", "architecture a of entity leaf", "entity top", "architecture s of entity top"]
FORMAL_PARTS = [
    legal("an inout port with conversion functions on both sides", CONVERSIONS, LEAF_TOP),
    illegal("a formal conversion whose result is not the type the actual's conversion takes",
            CONVERSIONS.replace("to_int(t)", "to_int(c)"),
            LEAF_TOP, [(28, 'C0050 : Type mismatch of formal port conversion of "q" with actual of '
                            'instance v')]),
    illegal("an actual conversion whose result is not the port's type",
            CONVERSIONS.replace("  component leaf", "  function to_char(b : bit) return character is\n"
                                "  begin\n    return 'x';\n  end;\n  component leaf").replace(
                                "to_int(t)", "to_char(t)"),
            LEAF_TOP, [(32, 'C0050 : Type mismatch of formal port "q" with actual of instance v')]),
]

# Parts of parts of a formal, and aggregates for the parts of a formal: the
# actuals are gathered into an aggregate of the whole formal, one inner
# aggregate per outer part. A formal named like a visible variable is still
# the formal before "=>".
PARTS_PACKAGE = """\
package p is
  type row is array (1 to 2) of integer;
  type grid is array (1 to 2) of row;
  type pair is record i : integer; r : real; end record;
  type pairs is array (1 to 2) of pair;
  type rec is record v : bit_vector(1 to 2); n : integer; end record;
end;
"""
PARTS_OF_GENERICS = PARTS_PACKAGE + """\
use work.p.all;
entity leaf is
  generic (g : pairs; h : row; m : grid);
  port (y : out integer);
end;
architecture a of leaf is
begin
  y <= g(2).i + h(2) + m(2)(1);
end;
use work.p.all;
entity top is end;
architecture s of top is
  signal y : integer;
begin
  u : entity work.leaf
    generic map (g(1) => (1, 2.0), g(2) => (3, 4.0), h(1) => 5, h(2) => 6,
                 m(1)(1) => 7, m(1)(2) => 8, m(2)(1) => 9, m(2)(2) => 10)
    port map (y => y);
  b : block
    generic (m : grid);
    generic map (m(2)(2) => 10, m(2)(1) => 9, m(1) => (7, 8));
  begin
  end block;
end;
"""
PARTS_OF_PARAMETERS = PARTS_PACKAGE + """\
use work.p.all;
entity e is end;
architecture a of e is
  procedure fill(g : out grid) is begin g := ((1, 2), (3, 4)); end;
  function sum(g : grid) return integer is begin return g(1)(1) + g(2)(2); end;
  function take(g : pairs) return integer is begin return g(1).i + g(2).i; end;
  function pick(q : rec) return integer is begin return q.n; end;
  signal b : bit;
  signal k : integer;
begin
  process
    variable w, x, y, z, n : integer;
  begin
    fill(g(1)(1) => w, g(1)(2) => x, g(2)(1) => y, g(2)(2) => z);
    n := sum(g(2)(2) => 4, g(1)(1) => 1, g(2)(1) => 3, g(1)(2) => 2);
    wait;
  end process;
  k <= take(g(1) => (1, 2.0), g(2) => (3, 4.0));
  k <= take(g(1).i => 1, g(1).r => 2.0, g(2) => (i => 3, r => 4.0));
  k <= pick(q.v(1) => b, q.v(2) => '0', q.n => 3);
  process
    variable g : grid;
  begin
    fill(g(1)(1) => g(2)(2), g(1)(2) => g(2)(1), g(2)(1) => g(1)(2), g(2)(2) => g(1)(1));
    wait;
  end process;
end;
"""
PARTS_OF_PORTS = PARTS_PACKAGE.replace("end;\n", """\
  type bits is array (0 to 1) of bit_vector(0 to 1);
  type recs is array (0 to 1) of rec;
end;
""") + """\
use work.p.all;
entity cross is
  port (d : in bits; q : out bits);
end;
architecture a of cross is
begin
  q <= (d(1), d(0));
end;
use work.p.all;
entity pick is
  port (d : in recs; q : out rec);
end;
architecture a of pick is
begin
  q <= d(1);
end;
use work.p.all;
entity top is end;
architecture s of top is
  signal a, b, c, x, w, y, z, v : bit;
  signal t : bit_vector(1 to 2);
  signal n : integer;
begin
  u : entity work.cross port map (d(0)(0) => a, d(0)(1) => b, d(1)(0) => c, d(1)(1) => x,
                                  q(0)(0) => w, q(0)(1) => y, q(1)(0) => z, q(1)(1) => v);
  k : entity work.pick port map (d(0).v(1) => a, d(0).v(2) => b, d(0).n => n, d(1).v => t,
                                 d(1).n => n, q.v(1) => w, q.v(2) => y, q.n => n);
end;
"""
PORT_UNITS = ["package p", "entity cross", "architecture a of entity cross", "entity pick",
              "architecture a of entity pick", "entity top", "architecture s of entity top"]
FORMAL_PARTS += [
    legal("parts of parts of formals and aggregates for their parts in calls", PARTS_OF_PARAMETERS,
          ["package p"] + ARCH),
    legal("parts of parts of generics and aggregates for their parts in a generic map",
          PARTS_OF_GENERICS, ["package p", "entity leaf", "architecture a of entity leaf", "entity top",
                              "architecture s of entity top"]),
    legal("parts of parts of ports in port maps", PARTS_OF_PORTS, PORT_UNITS),
    illegal("an index of a part of a formal that is a record",
            PARTS_OF_PARAMETERS.replace("take(g(1) => (1, 2.0),", "take(g(1)(1) => 1,"),
            ["package p"] + ARCH, [(25, "C0091 : Indexed name g must denote an array object")]),
]
ROWS += FORMAL_PARTS

# Texts the peer refuses for reasons of its own, which tarnc takes without an
# internal error.
PEER_REFUSED = [
    legal("a foreign attribute whose value is a constant known only at elaboration", """\
entity e is end;
architecture a of e is
  function f(i : integer) return string is begin return "dll:a?b"; end;
  constant k : string(1 to 7) := f(1);
  procedure p is begin end;
  attribute foreign : string;
  attribute foreign of p : procedure is k;
begin end;
""", ARCH),
]

# Packages and their bodies in files of their own, through a library index.
SEPARATE_BODY = Case(
    "a package body in a file of its own matches results of another package's type",
    setup=[["tarnc", "-Owork.lib", "p1.vhd"], ["tarnc", "-Owork.lib", "p2.vhd"]],
    run=["tarnc", "-Owork.lib", "p2b.vhd"],
    files={"p1.vhd": "package p1 is\n  type t is (a, b);\nend;\n",
           "p2.vhd": "library work; use work.p1.all;\npackage p2 is\n  function f(x : t) return t;\nend;\n",
           "p2b.vhd": "package body p2 is\n  function f(x : t) return t is begin return x; end;\nend;\n"},
    stdout=BANNER + "Compiling package body p2\np2b.vhd compiled successfully\n",
    present=["p2b.an"], absent=NO_TEMPS)

# A unit continued in a file of its own sees the library that the context
# clause of its package or entity named; the peer takes t.vhd with
# --work=other.
OTHER_LIBRARY_PACKAGE = ("package t is\n  type st is range 0 to 9;\n  constant a : st := 1;\n"
                         "  constant b : st := 2;\nend t;\n")
CONTEXT_OF_SEPARATE_UNITS = [
    Case("a package body in a file of its own sees its package's context clause",
         setup=[["tarnc", "-Oother.lib", "t.vhd"], ["tarnc", "-Owork.lib", "p2.vhd"]],
         run=["tarnc", "-Owork.lib", "p2b.vhd"],
         files={"t.vhd": OTHER_LIBRARY_PACKAGE,
                "p2.vhd": "library other; use other.t.all;\npackage p2 is constant c : st := a; end p2;\n",
                "p2b.vhd": "package body p2 is constant d : st := b; end p2;\n"},
         stdout=BANNER + "Compiling package body p2\np2b.vhd compiled successfully\n",
         present=["p2b.an"], absent=NO_TEMPS),
    Case("an architecture in a file of its own sees its entity's context clause",
         setup=[["tarnc", "-Oother.lib", "t.vhd"], ["tarnc", "-Owork.lib", "m.vhd"]],
         run=["tarnc", "-Owork.lib", "ma.vhd"],
         files={"t.vhd": OTHER_LIBRARY_PACKAGE,
                "m.vhd": "library other; use other.t.all;\nentity m is generic (g : st := a); end;\n",
                "ma.vhd": "architecture x of m is\n  constant d : st := b;\nbegin\nend;\n"},
         stdout=BANNER + "Compiling architecture x of entity m\nma.vhd compiled successfully\n",
         present=["ma.an"], absent=NO_TEMPS),
]

PACKAGES = Case(
    "the Synopsys-style arithmetic packages analyze into ieee",
    setup=into_ieee(IEEE_FILES + SYNOPSYS_FILES[:-1]),
    run=["tarnc", "-Oieee.lib", SYNOPSYS_FILES[-1] + ".vhdl", "std_logic_textio.an"],
    stdout=BANNER + "Compiling package std_logic_textio\nCompiling package body std_logic_textio\n"
                    f"{SYNOPSYS_FILES[-1]}.vhdl compiled successfully\n",
    present=[os.path.basename(f) + ".an" for f in IEEE_FILES + SYNOPSYS_FILES], absent=NO_TEMPS,
    timeout=120)


def design_order(design, corpus=CORPUS, tops=False):
    """The (library, path) analysis steps of a corpus design; with `tops`,
    also the names of its top-level entities."""
    steps = []
    top_names = []
    with open(os.path.join(corpus, design, "order.txt")) as f:
        for line in f:
            words = line.split("#")[0].split()
            if len(words) == 2 and words[0] == "top":
                top_names.append(words[1])
            elif len(words) == 2:
                steps.append((words[0], os.path.join(corpus, design, words[1])))
    return (steps, top_names) if tops else steps


def design_case(design):
    """Every file of a corpus design analyzes, in its order, into its libraries."""
    steps = design_order(design)
    argv = [["tarnc", f"-O{lib}.lib", "-Lieee", path, os.path.basename(path) + ".an"]
            for lib, path in steps]
    *before, last = argv
    return Case(f"corpus design {design} analyzes", files={"ieee/": ""},
                setup=[["tarnc", "-Oieee/ieee.lib", "-Lieee", f + ".vhdl", "ieee/" + os.path.basename(f) + ".an"]
                       for f in IEEE_FILES + SYNOPSYS_FILES] + before,
                run=last, stdout=None,
                present=[os.path.basename(p) + ".an" for _, p in steps], absent=NO_TEMPS,
                timeout=180)


DESIGNS = corpus_cases("corpus designs analyze",
                       lambda: [design_case(d) for d in sorted(os.listdir(CORPUS))
                                if os.path.exists(os.path.join(CORPUS, d, "order.txt"))])

CASES = ROWS + PEER_REFUSED + [SEPARATE_BODY] + CONTEXT_OF_SEPARATE_UNITS + [PACKAGES] + DESIGNS
