#!/usr/bin/env python3
"""Writes an SDF file for a generated gate-level netlist of INSTANCES cells.

Every instance u<n> of one of four VITAL-style cell types gets a CELL with
IOPATH delays (some on a clock edge, some under COND), PORT and
INTERCONNECT delays and, for the flip-flops, SETUPHOLD, WIDTH and PERIOD
checks, written the way timing tools write them (triples, empty typical
values, a header with TIMESCALE and DIVIDER).

  gen_sdf_input.py OUTPUT [INSTANCES]
"""
import random
import sys


def cell(rng, n):
    t = lambda: f"({rng.uniform(0.01, 0.1):.4f}::{rng.uniform(0.1, 0.3):.4f})"
    kind = n % 4
    lines = []
    if kind == 3:
        lines.append(f' (CELL (CELLTYPE "dff") (INSTANCE top/u{n})')
        lines.append(f"  (DELAY (ABSOLUTE (IOPATH (posedge CLK) Q {t()} {t()})"
                     f" (PORT D {t()}) (INTERCONNECT top/u{n - 1}/Z top/u{n}/D {t()} {t()})))")
        lines.append(f"  (TIMINGCHECK (SETUPHOLD D (posedge CLK) {t()} {t()})"
                     f" (WIDTH (negedge CLK) {t()}) (PERIOD (posedge CLK) {t()})))")
    else:
        ctype = ["nand2", "inv", "mux2"][kind]
        lines.append(f' (CELL (CELLTYPE "{ctype}") (INSTANCE top/u{n})')
        entries = [f"(IOPATH A Z {t()} {t()})", f"(PORT A {t()})"]
        if kind != 1:
            entries.append(f"(IOPATH B Z {t()} {t()})")
        if kind == 2:
            entries.append(f"(COND S == 1'b1 (IOPATH B Z {t()} {t()}))")
        if n > 0:
            entries.append(f"(INTERCONNECT top/u{n - 1}/Z top/u{n}/A {t()} {t()})")
        lines.append("  (DELAY (ABSOLUTE " + " ".join(entries) + ")))")
    return "\n".join(lines)


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: gen_sdf_input.py OUTPUT [INSTANCES]")
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    rng = random.Random(count)
    with open(sys.argv[1], "w") as f:
        f.write('(DELAYFILE\n (SDFVERSION "3.0")\n (DESIGN "top")\n (DIVIDER /)\n'
                ' (VOLTAGE 1.8::1.8)\n (PROCESS "typical")\n (TEMPERATURE 25::25)\n (TIMESCALE 1ns)\n')
        for n in range(count):
            f.write(cell(rng, n) + "\n")
        f.write(")\n")


if __name__ == "__main__":
    main()
