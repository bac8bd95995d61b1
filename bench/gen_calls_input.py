#!/usr/bin/env python3
"""Writes a design of many call sites for the elaboration benchmark of the
call passes: a function of an unconstrained formal and a procedure, called
from PROCESSES processes (two call sites each) with actuals of four
constraints in all.

  gen_calls_input.py DIRECTORY PROCESSES   (writes DIRECTORY/calls.vhd)
"""
import os
import sys

HEAD = """entity calls is
end calls;

architecture rtl of calls is
  signal s : integer := 0;
  function ones (v : bit_vector) return integer is
    variable n : integer := 0;
  begin
    for i in v'range loop
      if v(i) = '1' then
        n := n + 1;
      end if;
    end loop;
    return n;
  end ones;
  procedure add (x : in integer; y : in integer; variable r : out integer) is
  begin
    r := x + y;
  end add;
begin
"""

PROCESS = """  p{n} : process
    variable u : bit_vector({high} downto 0) := (others => '1');
    variable r : integer := {n};
  begin
    r := ones(u);
    add(r, r + 1, r);
    s <= r;
    wait;
  end process;
"""


def main():
    directory, count = sys.argv[1], int(sys.argv[2])
    with open(os.path.join(directory, "calls.vhd"), "w") as f:
        f.write(HEAD)
        for n in range(count):
            f.write(PROCESS.format(n=n, high=n % 4 + 1))
        f.write("end rtl;\n")


if __name__ == "__main__":
    main()
