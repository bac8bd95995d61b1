#!/usr/bin/env python3
"""Writes a flat design for the elaboration benchmark: a package with
constants, a type and two functions, and one entity whose architecture
holds processes of about ten statements each, STATEMENTS statements in all;
each process has a constant that elaboration computes with a function call
(50 distinct argument values in all).

  gen_elaboration_input.py DIRECTORY STATEMENTS
  (writes DIRECTORY/pkg.vhd and DIRECTORY/flat.vhd)
"""
import os
import sys

PACKAGE = """package bench_pkg is
  constant width : integer := 8;
  constant limit : integer := 1000;
  type mode is (idle, load, run, halt);
  function step (x : integer) return integer;
  function bits (x : integer) return integer;
end bench_pkg;

package body bench_pkg is
  function step (x : integer) return integer is
  begin
    if x >= limit then
      return 0;
    end if;
    return x + 1;
  end step;

  function bits (x : integer) return integer is
    variable v : integer := x;
    variable n : integer := 0;
  begin
    while v > 0 loop
      v := v / 2;
      n := n + 1;
    end loop;
    return n;
  end bits;
end bench_pkg;
"""

PROCESS = """  p{n} : process
    variable v : integer := {n};
    constant span : integer := bits({n} mod 50 + width);
  begin
    assert true report "static";
    if width > 4 then
      v := step(v);
    else
      v := 0;
    end if;
    s{n} <= v after 1 ns;
    m{n} <= run;
    wait for {d} ns;
    v := v + span;
    s{n} <= v + s{n} after 2 ns;
  end process;
"""
PER_PROCESS = 10


def main():
    directory, statements = sys.argv[1], int(sys.argv[2])
    count = max(1, statements // PER_PROCESS)
    with open(os.path.join(directory, "pkg.vhd"), "w") as f:
        f.write(PACKAGE)
    with open(os.path.join(directory, "flat.vhd"), "w") as f:
        f.write("library benchlib;\nuse benchlib.bench_pkg.all;\nentity flat is\nend flat;\n\n"
                "architecture rtl of flat is\n")
        for n in range(count):
            f.write(f"  signal s{n} : integer := 0;\n  signal m{n} : mode := idle;\n")
        f.write("begin\n")
        for n in range(count):
            f.write(PROCESS.format(n=n, d=1 + n % 7))
        f.write("end rtl;\n")


if __name__ == "__main__":
    main()
