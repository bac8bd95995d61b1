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
  function parity (v : bit_vector) return bit is
    variable p : bit := '0';
  begin
    for i in v'range loop
      p := p xor v(i);
    end loop;
    return p;
  end parity;
  procedure add (x : in integer; y : in integer; variable r : out integer) is
  begin
    r := x + y;
  end add;
begin
"""

PROCESS = """  p{n} : process
    variable u : bit_vector({high} downto 0) := (others => '1');
    variable r : integer := {n};
    variable b : bit;
  begin
    b := parity(u);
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
