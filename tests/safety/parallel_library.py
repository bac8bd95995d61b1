#!/usr/bin/env python3
"""Sixteen tarnc runs into one library at once, in several trials: afterwards
the index lists every unit of every run, and a design that uses all of the
packages through the library analyzes cleanly."""
import argparse
import os
import subprocess
import sys
import tempfile

RUNS = 16


def unit_source(n):
    return (f"package p{n} is\n  constant c{n} : integer := {n};\nend p{n};\n"
            f"entity e{n} is\nend e{n};\narchitecture a of e{n} is\nbegin\nend a;\n")


def user_source():
    uses = "".join(f"use work.p{n}.all;\n" for n in range(RUNS))
    total = " + ".join(f"c{n}" for n in range(RUNS))
    return uses + f"package everything is\n  constant total : integer := {total};\nend everything;\n"


def index_units(path):
    data = open(path, "rb").read()
    count = int.from_bytes(data[:4], "little")
    lines = data[4:].split(b"\r\n")[:count]
    return {line.split(b"\xa8")[1].split(b"\xa9")[0].decode() for line in lines}


def trial(tarnc, d):
    for n in range(RUNS):
        with open(os.path.join(d, f"u{n}.vhd"), "w") as f:
            f.write(unit_source(n))
    procs = [subprocess.Popen([tarnc, "-Owork.lib", f"u{n}.vhd"], cwd=d,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
             for n in range(RUNS)]
    for n, p in enumerate(procs):
        out = p.communicate(timeout=60)[0].decode("latin-1")
        if p.returncode != 0:
            return f"run {n} failed:\n{out}"
    units = index_units(os.path.join(d, "work.lib"))
    want = {f"{k}{n}" for n in range(RUNS) for k in ("p", "e")} | {"a"}
    if not want <= units:
        return f"index lacks {sorted(want - units)}"
    with open(os.path.join(d, "all.vhd"), "w") as f:
        f.write(user_source())
    p = subprocess.run([tarnc, "-Owork.lib", "all.vhd"], cwd=d, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=60)
    if p.returncode != 0:
        return "the units do not load:\n" + p.stdout.decode("latin-1")
    leftovers = [f for f in os.listdir(d) if ".lib." in f or ".an." in f or f.startswith("$$")]
    if leftovers:
        return f"temporary files left: {leftovers}"
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tarnc", required=True)
    ap.add_argument("--trials", type=int, default=5)
    args = ap.parse_args()
    for t in range(args.trials):
        with tempfile.TemporaryDirectory(prefix="parallel-") as d:
            problem = trial(os.path.abspath(args.tarnc), d)
            if problem:
                print(f"trial {t}: {problem}")
                sys.exit(1)
    print(f"{args.trials} trials of {RUNS} parallel runs: every unit in the index")


if __name__ == "__main__":
    main()
