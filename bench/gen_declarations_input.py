#!/usr/bin/env python3
"""Writes a large VHDL design file of declarations and static expressions
for timing the analyzer's declaration and expression rules.

Every entity/architecture pair holds type declarations (enumeration,
integer, floating, physical, record, access, array subtypes), constants with
folded expressions over literals, earlier constants and attributes, and
signals with constraints and defaults. The file analyzes without errors.

  gen_declarations_input.py OUTPUT [LINES]
"""
import random
import sys

UNIT_LINES = 60   # about this many lines per design-unit pair


def operand(rng, constants):
    r = rng.random()
    if constants and r < 0.45:
        return rng.choice(constants)
    if r < 0.6:
        return "integer(small_t'high)"
    return str(rng.randrange(1, 1000))


def integer_expression(rng, constants):
    # One product at most and a final mod keep every value far inside
    # INTEGER, so that no static expression overflows.
    parts = [operand(rng, constants)]
    multiplied = False
    for _ in range(rng.randrange(1, 5)):
        op = rng.choice(["+", "-", "*"])
        if op == "*" and multiplied:
            op = "+"
        multiplied = multiplied or op == "*"
        parts.append(op)
        parts.append(operand(rng, constants))
    return f"({' '.join(parts)}) mod {rng.randrange(2, 97)}"


def unit(rng, n, out):
    out.append(f"entity e{n} is")
    out.append(f"  generic (width : integer := {rng.randrange(1, 64)});")
    out.append(f"end e{n};")
    out.append("")
    out.append(f"architecture a of e{n} is")
    out.append("  type state_t is (idle, load, run, flush, done);")
    out.append(f"  type small_t is range 0 to {rng.randrange(16, 256)};")
    out.append("  type ratio_t is range 0.0 to 1.0;")
    out.append("  type length_t is range 0 to 1000000")
    out.append("    units")
    out.append("      um;")
    out.append("      mm = 1000 um;")
    out.append("    end units;")
    out.append("  type pair_t is record")
    out.append("    low, high : integer;")
    out.append("    tag : bit_vector(3 downto 0);")
    out.append("  end record;")
    out.append("  type pair_ptr is access pair_t;")
    out.append("  subtype byte_t is bit_vector(7 downto 0);")
    constants = []      # names of the integer constants so far
    body = 0
    while body < UNIT_LINES - 25:
        r = rng.random()
        k = body
        if r < 0.45:
            name = f"c{k}"
            out.append(f"  constant {name} : integer := {integer_expression(rng, constants)};")
            constants.append(name)
        elif r < 0.55:
            out.append(f"  constant t{k} : time := {rng.randrange(1, 100)} ns + {rng.randrange(1, 999)} ps;")
        elif r < 0.65:
            out.append(f"  constant b{k} : boolean := {operand(rng, constants)} > "
                       f"{rng.randrange(100)} and not ({rng.randrange(9)} = {rng.randrange(9)});")
        elif r < 0.72:
            out.append(f"  constant r{k} : real := {rng.randrange(1, 9)}.5 * 2.0 ** {rng.randrange(4)} - 0.25;")
        elif r < 0.86:
            hi = rng.randrange(1, 32)
            out.append(f"  signal s{k} : bit_vector({hi} downto 0);")
        else:
            out.append(f"  signal i{k} : integer range 0 to {rng.randrange(1, 1000)} := "
                       f"{rng.randrange(0, 2)};")
        body += 1
    out.append("begin")
    out.append("end a;")
    out.append("")


def main():
    path = sys.argv[1]
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 400000
    rng = random.Random(2001)
    out = []
    n = 0
    while len(out) < lines:
        unit(rng, n, out)
        n += 1
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
