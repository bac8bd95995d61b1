"""Elaboration of hierarchies: component instances with generic and port
maps at each elaboration level, default bindings, configurations (also as
the top unit), generate statements as named blocks, -ul unrolling, and the
errors of unbound instances and missing architectures."""
import filecmp
import os
import re
import subprocess

from e2e import Case
from tarnc_conformance import CONVERSIONS, PARTS_OF_GENERICS, PARTS_OF_PORTS
from tarnlink_designs import BANNER, FAILED, done, elaborated, image, refused

LEAF = ("entity leaf is\n  generic (w : integer := 1);\n  port (a : in bit; y : out bit);\nend leaf;\n"
        "architecture rtl of leaf is\n  signal t : bit_vector(w - 1 downto 0);\nbegin\n"
        "  y <= not a after 1 ns;\nend rtl;\n")
LEAF_COMPONENT = ("  component leaf\n    generic (w : integer := 1);\n"
                  "    port (a : in bit; y : out bit);\n  end component;\n")
MID = ("entity mid is\n  generic (n : integer := 2);\n  port (i : in bit; o : out bit);\nend mid;\n"
       "architecture str of mid is\n" + LEAF_COMPONENT + "  signal m : bit;\nbegin\n"
       "  u1 : leaf generic map (w => n) port map (a => i, y => m);\n"
       "  u2 : leaf generic map (w => n + 1) port map (a => m, y => o);\nend str;\n")
# Three levels; two instances of mid with different generics.
TOP = ("entity top is\nend top;\narchitecture str of top is\n  component mid\n"
       "    generic (n : integer := 2);\n    port (i : in bit; o : out bit);\n  end component;\n"
       "  signal x, y, z : bit;\nbegin\n  m1 : mid generic map (n => 3) port map (i => x, o => y);\n"
       "  m2 : mid generic map (n => 5) port map (i => y, o => z);\nend str;\n")
THREE = {"h.vhd": LEAF + MID + TOP}

GENERATES = ("entity g is\n  generic (yes : boolean := false);\nend g;\narchitecture a of g is\n"
             "  signal s : bit;\nbegin\n"
             "  gen : for i in 1 to 3 generate\n    signal q : bit;\n  begin\n    q <= s;\n  end generate;\n"
             "  neg : for i in -2 to -1 generate\n    s <= '1';\n  end generate;\n"
             "  down : for i in 1 downto 0 generate\n    s <= '1';\n  end generate;\n"
             "  hi : for i in integer'high - 1 to integer'high generate\n    s <= '0';\n  end generate;\n"
             "  lo : for i in integer'low + 1 downto integer'low generate\n    s <= '0';\n  end generate;\n"
             "  never : if yes generate\n    s <= '1';\n  end generate;\n"
             "  always : if not yes generate\n    s <= '1';\n  end generate;\nend a;\n")
HUGE = ("entity big is\nend big;\narchitecture a of big is\n  signal s : bit;\nbegin\n"
        "  huge : for i in 0 to integer'high generate\n    s <= '1';\n  end generate;\nend a;\n")
# NOW is never static while elaborating.
DYNAMIC = ("entity c is\nend c;\narchitecture a of c is\n  signal s : bit;\nbegin\n"
           "  g : if now = 0 ns generate\n    s <= '1';\n  end generate;\nend a;\n")
LOOPS = ("entity l is\nend l;\narchitecture a of l is\nbegin\n  process\n    variable v : integer;\n"
         "  begin\n    for i in 1 to 3 loop\n      v := i;\n    end loop;\n"
         "    for i in 1 to 0 loop\n      v := 9;\n    end loop;\n"
         "    while v > 0 loop\n      v := v - 1;\n    end loop;\n    wait;\n  end process;\nend a;\n")

CONFIGURED = ("entity leaf is\n  generic (w : integer := 1);\n  port (a : in bit);\nend leaf;\n"
              "architecture one of leaf is\nbegin\nend one;\n"
              "architecture two of leaf is\n  signal t : bit_vector(w downto 0);\nbegin\nend two;\n"
              "entity top is\nend top;\narchitecture a of top is\n  component leaf\n"
              "    generic (w : integer := 1);\n    port (a : in bit);\n  end component;\n"
              "  signal s : bit;\nbegin\n  m : leaf generic map (w => 4) port map (a => s);\n"
              "  n : leaf port map (a => s);\nend a;\n"
              "configuration cfg of top is\n  for a\n    for m : leaf use entity work.leaf(two);\n"
              "    end for;\n    for others : leaf use entity work.leaf(one);\n    end for;\n"
              "  end for;\nend cfg;\n")
# An architecture whose own specification a configuration overrides.
SPECIFIED = CONFIGURED.replace("  signal s : bit;\nbegin\n",
                               "  signal s : bit;\n  for all : leaf use entity work.leaf(one);\nbegin\n")
SPECIFIED = SPECIFIED.replace("    for m : leaf use entity work.leaf(two);\n    end for;\n"
                              "    for others : leaf use entity work.leaf(one);\n    end for;\n",
                              "    for all : leaf use entity work.leaf(two);\n    end for;\n")

UNBOUND = ("entity mid is\nend mid;\narchitecture a of mid is\n  component nothing\n  end component;\n"
           "begin\n  x : nothing;\nend a;\nentity top is\nend top;\narchitecture a of top is\n"
           "  component mid\n  end component;\nbegin\n  m : mid;\nend a;\n")
NO_ARCHITECTURE = ("entity leaf is\nend leaf;\nentity top is\nend top;\narchitecture a of top is\n"
                   "  component leaf\n  end component;\nbegin\n  m : leaf;\nend a;\n")

# An entity of another object file instantiated directly: the instantiating
# file carries its interface, whose port subtypes name its generics; a
# generic left open takes its default, which decides an if generate.
SERVED = {"leaf.vhd": "entity leaf is\n  generic (w : integer := 4; count : integer := 1);\n"
                      "  port (d : in bit_vector(w - 1 downto 0); cs : out bit_vector(count - 1 downto 0));\n"
                      "end leaf;\narchitecture rtl of leaf is\nbegin\n"
                      "  one : if count = 1 generate\n    cs(0) <= d(0);\n  end generate;\n"
                      "  more : if count > 1 generate\n    cs <= (others => '0');\n  end generate;\n"
                      "end rtl;\n",
          "top.vhd": "entity top is\nend top;\narchitecture a of top is\n"
                     "  signal v : bit_vector(7 downto 0);\n  signal s : bit;\nbegin\n"
                     "  u : entity work.leaf generic map (w => 8) port map (d => v, cs(0) => s);\n"
                     "end a;\n"}
SERVED_SETUP = [["tarnc", "-Owork.lib", "leaf.vhd"], ["tarnc", "-Owork.lib", "top.vhd"]]


def served(n):
    def check(d):
        names = blocks(image(d))
        assert "more" not in names, names
        if n == 2:
            assert names == ["one", "u"], names
    return check


# The same leaf with its architecture analysed into a file of its own after
# the entity: bound by default to a component instance, the architecture is
# found through the library index; named in an entity instantiation, through
# its origin. Either way the entity's file is loaded for its interface.
APART_LEAF = {"ent.vhd": SERVED["leaf.vhd"][:SERVED["leaf.vhd"].index("architecture")].replace(
                  "end leaf;", "  constant single : integer := 1;\nend leaf;"),
              "arch.vhd": SERVED["leaf.vhd"][SERVED["leaf.vhd"].index("architecture"):].replace(
                  "count = 1", "count = single")}
APART_COMPONENT = dict(APART_LEAF, **{"top.vhd": SERVED["top.vhd"].replace(
    "  u : entity work.leaf generic map",
    "  u : leaf generic map").replace("begin\n", "  component leaf\n"
    "    generic (w : integer := 4; count : integer := 1);\n"
    "    port (d : in bit_vector(w - 1 downto 0); cs : out bit_vector(count - 1 downto 0));\n"
    "  end component;\nbegin\n")})
APART_NAMED = dict(APART_LEAF, **{"top.vhd": SERVED["top.vhd"].replace("work.leaf", "work.leaf(rtl)")})
APART_SETUP = [["tarnc", "-Owork.lib", "ent.vhd"], ["tarnc", "-Owork.lib", "arch.vhd"],
               ["tarnc", "-Owork.lib", "top.vhd"]]

# An instance's generic mapped to a constant computed from a generic of the
# top with a default: the constant is folded before the generic is given.
FROM_TOP = {"t.vhd": "entity leaf is\n  generic (c : positive := 1);\n  port (a : in bit; y : out bit);\n"
                     "end leaf;\narchitecture rtl of leaf is\nbegin\n"
                     "  one : if c = 1 generate\n    y <= a;\n  end generate;\n"
                     "  more : if c /= 1 generate\n    y <= not a;\n  end generate;\nend rtl;\n"
                     "entity top is\n  generic (f : natural := 2);\nend top;\narchitecture a of top is\n"
                     "  constant k : positive := f + 1;\n  signal s, t : bit;\nbegin\n"
                     "  u : entity work.leaf generic map (c => k) port map (a => s, y => t);\nend a;\n"}


def more_not_one(n):
    def check(d):
        names = blocks(image(d))
        assert "one" not in names, names
        if n == 2:
            assert names == ["more", "u"], names
    return check

# Flattened at levels 0 and 1, each instance's copy of leaf at the top has
# the generic its generates read as a constant: one copy per value.
BY_VALUE = {"t.vhd": FROM_TOP["t.vhd"][:FROM_TOP["t.vhd"].index("entity top")] +
            "entity top is\nend top;\narchitecture a of top is\n  signal s, t, v : bit;\nbegin\n"
            "  u : entity work.leaf generic map (c => 3) port map (a => s, y => t);\n"
            "  w : entity work.leaf port map (a => s, y => v);\nend a;\n"}


def copy_per_value(d):
    names = blocks(image(d))
    assert names.count("leaf") == 2 and names.count("one") == 1 and names.count("more") == 1, names

# A component instance the analyzer cannot bind, bound by a configuration to
# an entity with other formals: m's map is checked against the entity.
REMAPPED_LEAF = ("entity leaf is\n  generic (w : integer; v : integer; u : integer);\n"
                 "  port (a : in bit; b : in bit; y : out bit);\nend leaf;\n"
                 "architecture one of leaf is\nbegin\n  y <= a after 1 ns;\nend one;\n")
REMAPPED = (REMAPPED_LEAF + "entity top is\nend top;\narchitecture a of top is\n  component comp\n"
            "    generic (w : integer := 1);\n    port (a : in bit; y : out bit);\n  end component;\n"
            "  signal s, t : bit;\nbegin\n"
            "  m : comp generic map (w => 4) port map (a => s, y => '0');\n"
            "  n : comp port map (a => s, y => t);\nend a;\n"
            "configuration cfg of top is\n  for a\n"
            "    for m : comp use entity work.leaf(one) generic map (w => w);\n    end for;\n"
            "    for n : comp use entity work.leaf(one) generic map (w => w, v => 1, u => 2)\n"
            "      port map (a => a, b => '1', y => y);\n    end for;\n  end for;\nend cfg;\n")
# The entity's formals in another order than the component's; positional
# port associations.
REORDERED = ("entity leaf is\n  generic (v : integer := 0; w : integer := 1);\n"
             "  port (y : out bit; a : in bit);\nend leaf;\narchitecture two of leaf is\n"
             "  signal t : bit_vector(w downto 0);\n  signal r : bit_vector(v downto 0);\nbegin\n"
             "  y <= a after 1 ns;\nend two;\nentity top is\nend top;\narchitecture a of top is\n"
             "  component comp\n    generic (w : integer := 1);\n    port (a : in bit; y : out bit);\n"
             "  end component;\n  signal s, t : bit;\nbegin\n"
             "  m : comp generic map (w => 4) port map (s, t);\nend a;\n"
             "configuration cfg of top is\n  for a\n"
             "    for all : comp use entity work.leaf(two) generic map (v => 7, w => w);\n"
             "    end for;\n  end for;\nend cfg;\n")


# The same, the instance first bound by default to an entity named like the
# component with yet another order of formals: the analyzer's map is taken
# back to the component's formals before the configuration maps it.
REBOUND = REORDERED.replace("entity top is\n",
                            "entity comp is\n  generic (u : integer := 9; w : integer := 1);\n"
                            "  port (a : in bit; y : out bit);\nend comp;\n"
                            "architecture plain of comp is\nbegin\n  y <= a;\nend plain;\n"
                            "entity top is\n", 1)


def reordered(d):
    assert descending_ranges(image(d)) == [4, 7], descending_ranges(image(d))

# Parts of an output port left open in individual associations.
OPEN_PARTS = ("entity leaf is\n  port (d : in bit_vector(3 downto 0); q : out bit_vector(3 downto 0));\n"
              "end leaf;\narchitecture rtl of leaf is\nbegin\n  q <= d after 1 ns;\nend rtl;\n"
              "entity top is\nend top;\narchitecture a of top is\n  signal x : bit;\n"
              "  signal v : bit_vector(3 downto 0);\nbegin\n"
              "  u : entity work.leaf port map (d => v, q(0) => x, q(1) => open, q(3 downto 2) => open);\n"
              "end a;\n")


def open_actuals(d):
    """Check: one signal for the open element, one of the open slice's
    range."""
    text = image(d).text
    signals = re.findall(r'symbol \d+"open_actual" kind=17 flags=0x\w+ payload=#\d+', text)
    assert len(signals) == 2, text
    assert re.search(r" range k0 type=#\d+ next=#0 direction=#\d+ 3 2\n", text), text


def blocks(img):
    """Names of the block declarations (kind 29) of an image."""
    return sorted(re.findall(r'symbol \d+"([^"]*)" kind=29 ', img.text))


def descending_ranges(img):
    """Left bounds of the integer ranges `x downto 0` of an image."""
    return sorted(int(m) for m in re.findall(r" range k0 type=#\d+ next=#0 direction=#\d+ (\d+) 0\n",
                                             img.text))


def code(d):
    return image(d).code()


def same_image_twice(args, options):
    def check(d, bindir):
        subprocess.run([os.path.join(bindir, "tarnlink"), *options, "again.img"] + args, cwd=d,
                       stdout=subprocess.DEVNULL, check=True)
        assert filecmp.cmp(os.path.join(d, "out.img"), os.path.join(d, "again.img"), shallow=False)
    return check


def level(n):
    """Level 2: a block per instance, generics of each copy folded into its
    ranges; level 1: statements naming the shared leaf architecture; level
    0: blocks keeping their instances."""
    kinds = {2: ["19"], 1: ["19", "35"], 0: ["19", "34"]}[n]

    def check(d, bindir):
        same_image_twice(["h.an", "top"], [f"-D{n}"])(d, bindir)
        lines = code(d).splitlines()
        seen = sorted({l.split()[1] for l in lines if l.lstrip().startswith("stmt ")})
        assert seen == sorted(kinds + (["23"] if n == 2 else [])), seen
        names = blocks(image(d))
        if n == 2:
            assert names == ["m1", "m2", "u1", "u1", "u2", "u2"], names
            # w - 1 downto 0 for w = 3, 4 (in m1) and 5, 6 (in m2)
            assert descending_ranges(image(d)) == [2, 3, 4, 5], descending_ranges(image(d))
        else:
            assert names[:2] == ["m1", "m2"], names
        if n == 1:
            assert code(d).count('"u1"') == 2 and code(d).count('"u2"') == 2, code(d)
    return check


def kept_copies(n):
    """Each kept instance names a copy block of its architecture at the top
    instead of the architecture; instances of one architecture share it."""
    def check(d):
        text = code(d)
        tops = re.findall(r"\n  stmt 19 .* block (#\d+) ", text)
        if n == 1:
            named = re.findall(r"stmt 35 .* instance-block (#\d+) ", text)
        else:
            named = re.findall(r"stmt 34 .* elaborator-34 #\d+ (#\d+) ", text)
        assert len(named) == {0: 6, 1: 4}[n] and set(named) == set(tops[:2 - n]), text
        assert blocks(image(d)).count("leaf") == 1, blocks(image(d))
    return check


def generated(d):
    names = blocks(image(d))
    for expected in ("gen(1)", "gen(2)", "gen(3)", "neg(-2)", "neg(-1)", "down(1)", "down(0)",
                     "hi(2147483646)", "hi(2147483647)", "lo(-2147483647)", "lo(-2147483648)",
                     "always"):
        assert expected in names, (expected, names)
    assert "never" not in names and "gen" not in names, names
    text = code(d)
    gens = [l for l in text.splitlines() if "stmt 19" in l]
    assert len(gens) == 12 and "stmt 18" not in text, text


def unrolled(d):
    lines = [l.split()[1] for l in code(d).splitlines() if l.startswith("    stmt ")]
    assert lines == ["6", "6", "6", "17", "1"], lines


def not_unrolled(d):
    lines = [l.split()[1] for l in code(d).splitlines() if l.startswith("    stmt ")]
    assert lines == ["17", "17", "17", "1"], lines


def configured(*pairs):
    """Check: the unit table names the configured architecture and entity;
    each block's region holds the signal t only when bound to `two`."""
    def check(d):
        img = image(d)
        assert img.units[:2] == [("a", 26), ("top", 27)], img.units
        assert blocks(img) == sorted(p[0] for p in pairs), blocks(img)
        has_t = '"t" kind=17' in img.text
        assert has_t == any(p[1] == "two" for p in pairs)
    return check


def converted_both_ways(n):
    """Check: at levels 0 and 1 each instance's port association keeps
    to_bit on the formal and a call of to_int as the actual."""
    def check(d):
        if n == 2:
            return
        text = code(d)
        names = dict(re.findall(r'#(\d+) symbol \d+"(\w+)" kind=25 ', image(d).text))
        pairs = re.findall(r'\(34 k2 formal=\d+"q" conv=#(\d+) \[0 \(36 #(\d+) ', text)
        assert [(names[f], names[a]) for f, a in pairs] == [("to_bit", "to_int")] * 2, text
    return check


def generics_from_parts(n):
    """Check: at level 2 the instance's copy holds the generics given part
    by part as constants of their whole values, and the block's generic map
    the whole value of its generic."""
    def check(d):
        if n != 2:
            return
        text = image(d).text
        for name, values in (("h", "[5,6]"), ("m", "[7,8,9,10]")):
            assert re.search(rf'value kind=5 expr=#\d+ type=#\d+ {re.escape(values)}\n'
                             rf'47 #\d+ symbol \d+"{name}" kind=16 ', text), (name, text)
        formals = re.findall(r'50 #(\d+) formal \d+"m"\n', text)
        values = dict(re.findall(r'55 #(\d+) expr \[0 =5:#\d+:(\[[\d,]+\])\]\n', text))
        mapped = re.findall(r'34 #\d+ kind=2 name=#0 formal=#(\d+) type=#\d+ expr=#(\d+)\n', text)
        assert [values.get(e) for f, e in mapped if f in formals] == ["[7,8,9,10]"], text
    return check

# Open parts of parts of an output port.
OPEN_PARTS_OF_PARTS = PARTS_OF_PORTS.replace("q(0)(1) => y, q(1)(0) => z,", "q(0)(1) => open, q(1)(0) => open,")


def open_parts_of_parts(d):
    """Check: a signal of its own for each open part of a part."""
    signals = re.findall(r'symbol \d+"open_actual" kind=17 ', image(d).text)
    assert len(signals) == 2, image(d).text


CASES = [
    *[elaborated(f"a three-level hierarchy at level {n}", THREE, [["tarnc", "h.vhd"]],
                 ["h.an", "top"], done("h.an"), check=level(n), options=[f"-D{n}"]) for n in (0, 1, 2)],
    *[elaborated(f"level {n} with -fn: the kept instances name copies at the top", THREE, [["tarnc", "h.vhd"]],
                 ["h.an", "top"], done("h.an"), check=kept_copies(n), options=[f"-D{n}", "-fn"])
      for n in (0, 1)],
    elaborated("generate statements become blocks named after label and value",
               {"g.vhd": GENERATES}, [["tarnc", "g.vhd"]], ["g.an", "g"], done("g.an"),
               check=generated),
    refused("a generate over 0 to integer'high is refused, counted",
            {"big.vhd": HUGE}, [["tarnc", "big.vhd"]], ["big.an", "big"],
            BANNER + "Design elaboration:\nloading big.an\n{D}/big.vhd(6): Error C0130 : "
            "Generation parameter range has 2147483648 values (at most 1000000)\n1 error(s)\n"),
    refused("an if generate whose condition is not static is refused, counted",
            {"c.vhd": DYNAMIC}, [["tarnc", "c.vhd"]], ["c.an", "c"],
            BANNER + "Design elaboration:\nloading c.an\n{D}/c.vhd(6): Error C0131 : "
            "Generate condition must be a static expression\n1 error(s)\n"),
    elaborated("-ul unrolls for loops with static bounds", {"l.vhd": LOOPS}, [["tarnc", "l.vhd"]],
               ["l.an", "l"], done("l.an"), options=["-ul"], check=unrolled),
    elaborated("without -ul loops stay", {"l.vhd": LOOPS}, [["tarnc", "l.vhd"]],
               ["l.an", "l"], done("l.an"), check=not_unrolled),
    elaborated("a configuration declaration as the top unit", {"c.vhd": CONFIGURED},
               [["tarnc", "c.vhd"]], ["c.an", "cfg"], done("c.an"),
               check=configured(("m", "two"), ("n", "one"))),
    elaborated("a configuration for all overrides the architecture's specification",
               {"c.vhd": SPECIFIED}, [["tarnc", "c.vhd"]], ["c.an", "cfg"], done("c.an"),
               check=configured(("m", "two"), ("n", "two"))),
    *[elaborated(f"an entity of another file whose port ranges name its generics, at level {n}",
                 SERVED, SERVED_SETUP, ["top.an", "top"], done("top.an", "{D}/leaf.an"),
                 check=served(n), options=[f"-D{n}"]) for n in (0, 1, 2)],
    *[elaborated(f"a default binding to an architecture analysed apart from its entity, at level {n}",
                 APART_COMPONENT, APART_SETUP, ["top.an", "top"],
                 done("top.an", "{D}/arch.an", "{D}/ent.an"), check=served(n), options=[f"-D{n}"])
      for n in (0, 1, 2)],
    *[elaborated(f"an entity instantiation of an architecture analysed apart, at level {n}",
                 APART_NAMED, APART_SETUP, ["top.an", "top"],
                 done("top.an", "{D}/ent.an", "{D}/arch.an"), check=served(n), options=[f"-D{n}"])
      for n in (0, 1, 2)],
    *[elaborated(f"a generic mapped to a constant of a top generic decides an if generate, at level {n}",
                 FROM_TOP, [["tarnc", "t.vhd"]], ["t.an", "top"], done("t.an"), check=more_not_one(n),
                 options=[f"-D{n}"]) for n in (0, 1, 2)],
    *[elaborated(f"flattening at level {n} with {option}: an if generate reading a mapped generic",
                 BY_VALUE, [["tarnc", "t.vhd"]], ["t.an", "top"], done("t.an"), check=copy_per_value,
                 options=[f"-D{n}", option]) for n in (0, 1) for option in ("-fn", "-fb", "-sim")],
    *[elaborated(f"a component configuration binding a configuration with a port map, at level {n}",
                 {"c.vhd": "entity leaf is port (i : in bit); end;\narchitecture a of leaf is begin end;\n"
                           "configuration leafcfg of leaf is for a end for; end;\n"
                           "entity top is end;\narchitecture s of top is\n"
                           "  component comp port (x : in bit); end component;\n  signal s : bit;\n"
                           "begin\n  u : comp port map (x => s);\nend;\n"
                           "configuration topcfg of top is\n  for s\n    for u : comp\n"
                           "      use configuration work.leafcfg port map (i => x);\n"
                           "    end for;\n  end for;\nend;\n"},
                 [["tarnc", "c.vhd"]], ["c.an", "topcfg"], done("c.an"), options=[f"-D{n}"])
      for n in (0, 1, 2)],
    refused("a configured instance's maps are checked against the bound entity",
            {"c.vhd": REMAPPED}, [["tarnc", "c.vhd"]], ["c.an", "cfg"],
            BANNER + "Design elaboration:\nloading c.an\n"
            "{D}/c.vhd(18): Configuration cfg : Error C0161 : Port actual expressions can only be "
            "associated with formal ports of mode IN (instance m).\n"
            "{D}/c.vhd(18): Configuration cfg : Error C0052 : Open ports of mode IN must have "
            "default expressions.\n"
            "{D}/c.vhd(18): Configuration cfg : Error C0055 : Formal generics without default "
            "expressions were left open.\n" + FAILED),
    elaborated("a configuration maps generics and ports into the bound entity's order",
               {"o.vhd": REORDERED}, [["tarnc", "o.vhd"]], ["o.an", "cfg"], done("o.an"),
               check=reordered),
    elaborated("a configuration rebinds an instance the analyzer bound by default",
               {"o.vhd": REBOUND}, [["tarnc", "o.vhd"]], ["o.an", "cfg"], done("o.an"),
               check=reordered),
    *[elaborated(f"open parts of an aggregate port actual get signals of their own, at level {n}",
                 {"o.vhd": OPEN_PARTS}, [["tarnc", "o.vhd"]], ["o.an", "top"], done("o.an"),
                 check=open_actuals, options=[f"-D{n}"]) for n in (0, 1, 2)],
    *[elaborated(f"an inout port converted on both sides, at level {n}", {"t.vhd": CONVERSIONS},
                 [["tarnc", "t.vhd"]], ["t.an", "top"], done("t.an"), check=converted_both_ways(n),
                 options=[f"-D{n}"]) for n in (0, 1, 2)],
    *[elaborated(f"generics given part by part and by parts of parts, at level {n}",
                 {"t.vhd": PARTS_OF_GENERICS}, [["tarnc", "t.vhd"]], ["t.an", "top"], done("t.an"),
                 check=generics_from_parts(n), options=[f"-D{n}"]) for n in (0, 1, 2)],
    *[elaborated(f"ports associated by parts of parts, some open, at level {n}",
                 {"t.vhd": OPEN_PARTS_OF_PARTS}, [["tarnc", "t.vhd"]], ["t.an", "top"], done("t.an"),
                 check=open_parts_of_parts, options=[f"-D{n}"]) for n in (0, 1, 2)],
    refused("a nested instance left unbound", {"u.vhd": UNBOUND}, [["tarnc", "u.vhd"]],
            ["u.an", "top"],
            BANNER + "Design elaboration:\nloading u.an\n"
            "u.an(7) : Error C0183 : Instance x is not fully bound.\n" + FAILED),
    refused("an entity without architecture as a leaf", {"l.vhd": NO_ARCHITECTURE},
            [["tarnc", "l.vhd"]], ["l.an", "top"],
            BANNER + "Design elaboration:\nloading l.an\n"
            "Error C0237 : Architecture of leaf not found.\n" + FAILED),
]
