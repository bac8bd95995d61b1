#!/usr/bin/env python3
"""Writes a hierarchical design for the elaboration benchmark: INSTANCES
instances of a small entity with a generic and two ports, made by a for
generate inside rows of at most 100 instances, the rows by a for generate
of the top architecture, bound by configuration specifications in the
generates and elaborated through a configuration declaration.

  gen_hierarchy_input.py DIRECTORY INSTANCES
  (writes DIRECTORY/hier.vhd; the top unit is the configuration cfg)
"""
import os
import sys

TEXT = """entity cell is
  generic (w : integer := 1);
  port (a : in bit; y : out bit);
end cell;

architecture rtl of cell is
  signal t : bit_vector(w - 1 downto 0);
begin
  y <= not a after 1 ns;
  t(0) <= a;
end rtl;

entity row is
  generic (n : integer := 1);
  port (i : in bit; o : out bit);
end row;

architecture str of row is
  component cell
    generic (w : integer := 1);
    port (a : in bit; y : out bit);
  end component;
  signal s : bit_vector(0 to n);
begin
  s(0) <= i;
  g : for k in 0 to n - 1 generate
    for all : cell use entity work.cell(rtl);
  begin
    u : cell generic map (w => k mod 4 + 1) port map (a => s(k), y => s(k + 1));
  end generate;
  o <= s(n);
end str;

entity top is
end top;

architecture str of top is
  component row
    generic (n : integer := 1);
    port (i : in bit; o : out bit);
  end component;
  signal c : bit_vector(0 to {rows});
begin
  c(0) <= not c({rows}) after 5 ns;
  r : for j in 0 to {rows} - 1 generate
    for all : row use entity work.row(str);
  begin
    x : row generic map (n => {width}) port map (i => c(j), o => c(j + 1));
  end generate;
end str;

configuration cfg of top is
  for str
  end for;
end cfg;
"""


def main():
    directory, instances = sys.argv[1], int(sys.argv[2])
    width = min(instances, 100)
    rows = max(1, instances // width)
    with open(os.path.join(directory, "hier.vhd"), "w") as f:
        f.write(TEXT.replace("{rows}", str(rows)).replace("{width}", str(width)))


if __name__ == "__main__":
    main()
