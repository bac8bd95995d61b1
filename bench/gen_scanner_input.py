#!/usr/bin/env python3
"""Writes a large VHDL text for timing the analyzer's scanner.

The text holds comments, identifiers (plain and extended), abstract
literals (decimal, real, based, with exponents), character, string and
bit-string literals and delimiters, but no design unit: the analyzer scans
all of it and reports one syntax error.

  gen_scanner_input.py OUTPUT [LINES]
"""
import random
import sys

WORDS = ["clk", "reset_n", "data_in", "DATA_OUT", "counter", "state_reg", "next_state",
         "addr_bus", "enable", "valid", "ready", "sum_q", "carry", "mux_sel", "fifo_level"]


def token(rng):
    r = rng.random()
    if r < 0.45:
        w = rng.choice(WORDS)
        return w if rng.random() < 0.5 else f"{w}_{rng.randrange(1000)}"
    if r < 0.55:
        return str(rng.randrange(1 << 31))
    if r < 0.60:
        return f"{rng.randrange(1000)}.{rng.randrange(1000):03d}E-{rng.randrange(10)}"
    if r < 0.64:
        return rng.choice(["16#FF_FF#", "2#1010_1010#", "8#777#", "16#A.8#E2"])
    if r < 0.68:
        return rng.choice(["'0'", "'1'", "'Z'", "'x'"])
    if r < 0.72:
        return '"' + rng.choice(WORDS) + ' = ""ok""' + '"'
    if r < 0.75:
        return rng.choice(['X"DEAD_BEEF"', 'B"0101"', 'O"17"'])
    if r < 0.77:
        return "\\Extended " + rng.choice(WORDS) + "\\"
    return rng.choice(["<=", ":=", "=>", "(", ")", ",", ";", "+", "-", "*", "/", "&", "**",
                       "/=", ">=", "<>", "'", "."])


def main():
    out = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 400000
    rng = random.Random(2001)
    with open(out, "w", encoding="latin-1") as f:
        for i in range(lines):
            kind = i % 10
            if kind == 0:
                f.write(f"-- block {i}: comment text with words and symbols #$%&\n")
            elif kind == 5:
                f.write("\n")
            else:
                parts = [token(rng) for _ in range(rng.randrange(4, 12))]
                line = "    " + " ".join(parts)
                if kind == 7:
                    line += "  -- trailing comment"
                f.write(line + "\n")


if __name__ == "__main__":
    main()
