#!/usr/bin/env python3
"""Writes a large structural VHDL design for timing the whole analyzer.

The file opens with a package of types, constants and functions and its
body, then holds entity/architecture pairs with generics and ports,
signals, processes with expressions, case statements, loops and
aggregates, blocks, generate statements, and instances of earlier
entities through component declarations, configuration specifications and
direct instantiation. The file analyzes without errors.

  gen_structure_input.py OUTPUT [LINES]
"""
import random
import sys

PACKAGE = """\
library ieee;
use ieee.std_logic_1164.all;
package bench_pkg is
  type state_t is (idle, load, run, done);
  subtype word is std_logic_vector(15 downto 0);
  type word_array is array (natural range <>) of word;
  constant zero : word := (others => '0');
  constant depth : integer := 16;
  function inc (v : integer) return integer;
  function pick (a, b : integer; s : boolean) return integer;
end bench_pkg;

package body bench_pkg is
  function inc (v : integer) return integer is
  begin
    return v + 1;
  end inc;
  function pick (a, b : integer; s : boolean) return integer is
  begin
    if s then
      return a;
    else
      return b;
    end if;
  end pick;
end bench_pkg;

"""


def unit(i, rng, earlier):
    name = f"cell{i}"
    width = rng.choice([4, 8, 16])
    out = []
    w = out.append
    w("library ieee;\nuse ieee.std_logic_1164.all;\nuse work.bench_pkg.all;\n")
    w(f"entity {name} is\n  generic (n : integer := {width}; k : integer := {rng.randrange(1, 9)});\n")
    w("  port (clk, rst : in std_logic; d : in std_logic_vector(7 downto 0);\n"
      "        q : out std_logic_vector(7 downto 0); flag : out std_logic);\nend " + name + ";\n\n")
    w(f"architecture rtl of {name} is\n")
    w("  signal count : integer range 0 to 255 := 0;\n  signal state : state_t := idle;\n")
    w("  signal r0, r1 : std_logic_vector(7 downto 0) := (others => '0');\n")
    w("  signal bus_s : std_logic_vector(7 downto 0);\n  signal f0, f1 : std_logic;\n")
    subs = rng.sample(earlier, min(2, len(earlier))) if earlier else []
    for s in subs:
        w(f"  component cell{s}\n    generic (n : integer := 8; k : integer := 1);\n"
          "    port (clk, rst : in std_logic; d : in std_logic_vector(7 downto 0);\n"
          "          q : out std_logic_vector(7 downto 0); flag : out std_logic);\n  end component;\n")
        w(f"  for all : cell{s} use entity work.cell{s}(rtl);\n")
    w("begin\n")
    w("  seq : process (clk, rst)\n    variable acc : integer := 0;\n  begin\n")
    w("    if rst = '1' then\n      count <= 0;\n      state <= idle;\n      r0 <= (others => '0');\n")
    w("    elsif rising_edge(clk) then\n")
    w(f"      acc := pick(inc(count), count * {rng.randrange(2, 7)} mod 256, state = run);\n")
    w("      if acc > 255 then\n        acc := 0;\n      end if;\n      count <= acc;\n")
    w("      case state is\n        when idle => state <= load;\n"
      "        when load => r0 <= d; state <= run;\n"
      f"        when run => r1 <= r0 xor d; if count = {rng.randrange(1, 200)} then state <= done; end if;\n"
      "        when done => state <= idle;\n      end case;\n")
    w("      for i in 0 to 7 loop\n        r0(i) <= r1(7 - i) and d(i);\n      end loop;\n")
    w("    end if;\n  end process seq;\n\n")
    w("  q <= r0 when state = done else r1;\n")
    w("  flag <= '1' when count > n and count < n * k + 3 else '0';\n")
    w("  gen : for i in 0 to 3 generate\n    bus_s(2 * i) <= r0(i) or r1(i + 4);\n"
      "    bus_s(2 * i + 1) <= not r0(i + 4);\n  end generate gen;\n")
    w("  blk : block\n    signal local : std_logic;\n  begin\n"
      "    local <= bus_s(0) xor bus_s(7);\n    f0 <= local;\n  end block blk;\n")
    for j, s in enumerate(subs):
        w(f"  u{j} : cell{s} generic map (n => {width}) port map (clk, rst, bus_s, open, f1);\n")
    if earlier:
        s = rng.choice(earlier)
        w(f"  ud : entity work.cell{s}(rtl) port map (clk => clk, rst => rst, d => r1, q => open, flag => open);\n")
    w(f"end rtl;\n\n")
    return "".join(out)


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: gen_structure_input.py OUTPUT [LINES]")
    target = int(sys.argv[2]) if len(sys.argv) > 2 else 200000
    rng = random.Random(20011)
    lines = 0
    i = 0
    with open(sys.argv[1], "w") as f:
        f.write(PACKAGE)
        lines += PACKAGE.count("\n")
        while lines < target:
            earlier = list(range(max(0, i - 50), i))
            text = unit(i, rng, earlier)
            f.write(text)
            lines += text.count("\n")
            i += 1


if __name__ == "__main__":
    main()
