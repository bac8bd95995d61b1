#!/usr/bin/env python3
"""Broken SDF files annotated onto a VITAL design end in messages, never a
crash or a hang.

Each SDF file of the corpus gets the VITAL netlist generated from it
(tests/tools/sdf_netlist.py), analysed once with the VITAL timing package;
then tarnlink -sdf runs on mutated copies of the file: the reader's
mutations (truncations, flipped bytes, junk, long tokens, deep nesting)
and mutations aimed at the annotation, which keep the file readable but
change what it asks of the design: indexes and ranges on ports (huge,
negative, reversed), long value lists, INCREMENT for ABSOLUTE, wildcard and
unknown instances, other edges, conditions and entry kinds, and numbers
at the ends of the double range. Every run must end within the time limit
with status 0 or 1 (errors counted, each printed as "Error ..."), and
nothing may appear on standard error (where the sanitizers report).

  sdf_annotation_fuzz.py --bin DIR --corpus DIR [--runs N] [--seed S] [--seconds T] [--levels 0,1,2]
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "tools"), os.path.join(HERE, "..", "e2e")]
import sdf_netlist  # noqa: E402
from sdf_reader_fuzz import (ENV, campaign, campaign_arguments, corpus_files,  # noqa: E402
                             mutate as reader_mutation, run)
from tarnlink_designs import IEEE  # noqa: E402

PORT = re.compile(rb"(\((?:IOPATH|PORT|INTERCONNECT|SETUP|HOLD|SETUPHOLD|WIDTH|PERIOD|RECOVERY|REMOVAL)"
                  rb"\s+(?:\((?:posedge|negedge)\s+)?)([A-Za-z_][\w\\./]*)")
VALUE = re.compile(rb"\(\s*-?[\d.]+(?::-?[\d.]*:-?[\d.]*)?\s*\)|\(::?[\d.]*\)")
KEYWORD = re.compile(rb"\b(ABSOLUTE|INCREMENT|IOPATH|PORT|INTERCONNECT|SETUP|HOLD|SETUPHOLD|WIDTH|PERIOD|"
                     rb"RECOVERY|REMOVAL|posedge|negedge)\b")
INSTANCE = re.compile(rb"\(INSTANCE[^()]*\)")

INDEXES = [b"[0]", b"[3]", b"[15]", b"[16]", b"[-1]", b"[2147483648]", b"[99999999999999999999]",
           b"[0:15]", b"[15:0]", b"[3:3]", b"[0:1048576]", b"[1E9]", b"[1.5]", b"[-4:-7]"]
NUMBERS = [b"1E308", b"1E309", b"1E-400", b"0.0000000000000000000001", b"99999999999999999999999",
           b"-0", b"-1E308", b".", b"1.2.3"]
KEYWORDS = [b"ABSOLUTE", b"INCREMENT", b"IOPATH", b"PORT", b"INTERCONNECT", b"DEVICE", b"NETDELAY",
            b"SETUP", b"HOLD", b"SETUPHOLD", b"NOCHANGE", b"WIDTH", b"PERIOD", b"SKEW", b"RECOVERY",
            b"REMOVAL", b"PATHPULSE", b"posedge", b"negedge", b"01", b"1z"]
# Keywords that take the same operands: the file stays readable.
ALIKE = [[b"ABSOLUTE", b"INCREMENT"], [b"SETUP", b"HOLD", b"RECOVERY", b"REMOVAL", b"SKEW"],
         [b"WIDTH", b"PERIOD"], [b"posedge", b"negedge", b"01", b"10", b"0z", b"z1", b"1z", b"z0"]]
INSTANCES = [b"(INSTANCE *)", b"(INSTANCE)", b"(INSTANCE nowhere)", b"(INSTANCE a/b/c/d)",
             b"(INSTANCE top.ff1.x)", b"(INSTANCE z0)", b"(INSTANCE \\*)", b"(INSTANCE * *)"]


def pick(rng, pattern, data):
    spans = list(pattern.finditer(data))
    return rng.choice(spans) if spans else None


def annotation_mutation(rng, data):
    """A mutation that keeps most of the file readable."""
    data = bytes(data)
    how = rng.randrange(8)
    for _ in range(rng.randrange(1, 8)):
        if how == 0:            # an index or range on a port
            m = pick(rng, PORT, data)
            if m:
                data = data[:m.end(2)] + rng.choice(INDEXES) + data[m.end(2):]
        elif how == 1:          # a long value list
            m = pick(rng, VALUE, data)
            if m:
                data = data[:m.end()] + (b" " + m.group(0)) * rng.choice([1, 5, 11, 12, 13, 40]) + data[m.end():]
        elif how == 2:          # a number at the ends of the range
            m = pick(rng, VALUE, data)
            if m:
                data = data[:m.start()] + b"(" + rng.choice(NUMBERS) + b")" + data[m.end():]
        elif how == 3:          # another keyword, mostly one that takes the same operands
            m = pick(rng, KEYWORD, data)
            if m:
                alike = next((group for group in ALIKE if m.group(0) in group), KEYWORDS)
                word = rng.choice(alike if rng.random() < 0.8 else KEYWORDS)
                data = data[:m.start()] + word + data[m.end():]
        elif how == 7:          # two ports swapped: other generics, other types
            first, second = pick(rng, PORT, data), pick(rng, PORT, data)
            if first and second and first.start(2) < second.start(2) and first.end(2) < second.start(2):
                data = (data[:first.start(2)] + second.group(2) + data[first.end(2):second.start(2)]
                        + first.group(2) + data[second.end(2):])
        elif how == 4:          # another instance
            m = pick(rng, INSTANCE, data)
            if m:
                data = data[:m.start()] + rng.choice(INSTANCES) + data[m.end():]
        elif how == 5:          # a condition before a port
            m = pick(rng, PORT, data)
            if m:
                data = (data[:m.start(2)] + b"(COND " + rng.choice([b"A", b"!B", b"C == 1'b1", b"D[3] != 0"])
                        + b" " + m.group(2) + b")" + data[m.end(2):])
        elif how == 6:          # a TIMESCALE of another size
            data = re.sub(rb"\(TIMESCALE[^)]*\)", b"(TIMESCALE " + rng.choice([b"1us", b"100ps", b"1E300 us",
                                                                                 b"-1ns", b"0 ns"]) + b")", data)
    return data, ["index", "values", "number", "keyword", "instance", "condition", "timescale", "ports"][how]


def prepare(bindir, work, sdf_dir, names):
    """Per SDF file: a directory with the netlist analysed, and its top's name."""
    tarnc = os.path.join(bindir, "tarnc")
    vital = os.path.join(sdf_dir, "..", "vital", "vital_timing.vhdl")
    designs = []
    for n, name in enumerate(names):
        d = os.path.join(work, f"design{n}")
        os.makedirs(d)
        with open(os.path.join(sdf_dir, name), encoding="latin-1") as f:
            text, top = sdf_netlist.netlist(f.read())
        with open(os.path.join(d, "netlist.vhd"), "w", encoding="latin-1") as f:
            f.write(text)
        for argv in ([tarnc, "-Oieee.lib", f"{IEEE}/std_logic_1164.vhdl", "std_logic_1164.an"],
                     [tarnc, "-Oieee.lib", vital, "vital_timing.an"], [tarnc, "netlist.vhd"]):
            proc = subprocess.run(argv, cwd=d, env=ENV, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            if proc.returncode != 0:
                sys.exit(f"{name}: {' '.join(argv)} failed:\n" + proc.stdout.decode("latin-1")[-2000:])
        designs.append((d, top))
    return designs


def main():
    ap = campaign_arguments()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--levels", default="0,1,2")
    args = ap.parse_args()
    levels = [int(x) for x in args.levels.split(",")]
    sdf_dir, names, files = corpus_files(args.corpus)
    tarnlink = os.path.join(os.path.abspath(args.bin), "tarnlink")
    with tempfile.TemporaryDirectory(prefix="sdfannfuzz-") as work:
        designs = prepare(os.path.abspath(args.bin), work, sdf_dir, names)

        def attempt(rng, n):
            source = rng.randrange(len(files))
            if rng.random() < 0.7:
                data, how = annotation_mutation(rng, files[source])
            else:
                data, how = reader_mutation(rng, files[source])
            d, top = designs[source]
            level = rng.choice(levels)
            with open(os.path.join(d, "fuzz.sdf"), "wb") as f:
                f.write(data)
            argv = [tarnlink, f"-D{level}", "-sdf", "fuzz.sdf", "out.img", "netlist.an", top]
            return run(argv, f"run {n}: {names[source]} {how} -D{level}", cwd=d), data

        campaign(args, attempt, "sdfannfuzz")


if __name__ == "__main__":
    main()
