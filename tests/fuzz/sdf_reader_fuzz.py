#!/usr/bin/env python3
"""Broken SDF files end in diagnostics, never a crash or a hang.

Feeds the SDF reader (through the test-side program sdf_read) mutated
copies of the real SDF files of the corpus: truncated, bytes flipped, spans
dropped or repeated, tokens swapped, SDF words and junk inserted, tokens
blown up past 1023 characters, parentheses and COND operands nested deep.
Every run must end within the time limit with status 0 (no error counted)
or 1 (errors counted, each printed as "Error ..."), and nothing may appear
on standard error (where the sanitizers report).

  sdf_reader_fuzz.py --reader PATH --corpus DIR [--runs N] [--seed S] [--seconds T]
"""
import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
import time

SKIPPED = 77        # exit status when the corpus is absent
ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", ""))
ENV.pop("VHDLPATH", None)

WORDS = [b"(", b")", b"((", b"))", b"DELAYFILE", b"CELL", b"INSTANCE", b"*", b"DELAY", b"ABSOLUTE",
         b"INCREMENT", b"IOPATH", b"COND", b"PORT", b"INTERCONNECT", b"DEVICE", b"NETDELAY",
         b"TIMINGCHECK", b"SETUP", b"SETUPHOLD", b"NOCHANGE", b"WIDTH", b"PATHPULSE", b"SUM", b"DIFF",
         b"PATHCONTRAINT", b"posedge", b"01", b"0z", b"z1", b"1'b1", b"'B0", b"==", b"!==", b"?", b":",
         b"{", b"}", b",", b"[", b"]", b"[3:0]", b"/", b".", b"\\", b"\"", b"/*", b"*/", b"//", b"1.5E-3",
         b"1e", b"E", b"-", b"+", b"~^", b"\x00", b"\xff", b"\n", b"(::)", b"()", b"(1:2:3)"]


def mutate(rng, data):
    data = bytearray(data)
    how = rng.randrange(9)
    if how == 0:
        return bytes(data[:rng.randrange(len(data))]), "truncated"
    for _ in range(rng.randrange(1, 6)):
        at = rng.randrange(len(data))
        if how == 1:
            data[at] ^= 1 << rng.randrange(8)
        elif how == 2:
            del data[at:at + rng.randrange(1, 200)]
        elif how == 3:
            data[at:at] = data[at:at + rng.randrange(1, 200)]
        elif how == 4:
            data[at:at] = b" " + rng.choice(WORDS) + b" "
        elif how == 5:
            tokens = re.split(rb"(\s+)", bytes(data))
            i, j = rng.randrange(len(tokens)), rng.randrange(len(tokens))
            tokens[i], tokens[j] = tokens[j], tokens[i]
            data = bytearray(b"".join(tokens))
        elif how == 6:
            data[at:at] = rng.choice([b"n", b"7", b"\\x", b"\"s"]) * rng.choice([1000, 1023, 1024, 5000])
        elif how == 7:
            depth = rng.choice([50, 199, 200, 201, 5000])
            data[at:at] = b"(COND " + b"(" * depth + b"A" + b")" * rng.randrange(depth + 1) + b" "
        else:
            data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 20)))
    return bytes(data), ["truncated", "flipped", "dropped", "repeated", "word", "swapped", "long",
                         "nested", "junk"][how]


def run(argv, what, cwd=None):
    """A problem of one run, or None: status 0, or 1 with an error printed."""
    try:
        proc = subprocess.run(argv, cwd=cwd, env=ENV, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=30)
    except subprocess.TimeoutExpired:
        return f"{what}: no end within 30 s"
    out = proc.stdout.decode("latin-1")
    err = proc.stderr.decode("latin-1")
    if proc.returncode not in (0, 1):
        return f"{what}: exit status {proc.returncode}\n{out[-2000:]}{err[-4000:]}"
    if err:
        return f"{what}: standard error:\n{err[-4000:]}"
    if proc.returncode == 1 and "Error " not in out:
        return f"{what}: failed without a message"
    return None


def main():
    ap = campaign_arguments()
    ap.add_argument("--reader", required=True)
    args = ap.parse_args()
    sdf_dir, names, files = corpus_files(args.corpus)
    with tempfile.TemporaryDirectory(prefix="sdffuzz-") as work:
        for name in names:
            proc = subprocess.run([args.reader, os.path.join(sdf_dir, name)], env=ENV,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            if proc.returncode != 0 or proc.stderr:
                sys.exit(f"{name} does not read cleanly:\n" + proc.stdout.decode("latin-1") +
                         proc.stderr.decode("latin-1"))
        path = os.path.join(work, "fuzz.sdf")

        def attempt(rng, n):
            source = rng.randrange(len(files))
            data, how = mutate(rng, files[source])
            with open(path, "wb") as f:
                f.write(data)
            return run([args.reader, path], f"run {n}: {names[source]} {how}"), data

        campaign(args, attempt, "sdffuzz")


def campaign_arguments():
    ap = argparse.ArgumentParser()
    ap.add_argument("--corpus", required=True)
    ap.add_argument("--runs", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--seconds", type=float, default=60)
    return ap


def corpus_files(corpus):
    """The SDF folder of the corpus, its SDF files' names and contents."""
    sdf_dir = os.path.join(os.path.abspath(corpus), "sdf")
    if not os.path.isdir(sdf_dir):
        print(f"skipped: third-party corpus not found at {os.path.abspath(corpus)}")
        sys.exit(SKIPPED)
    names = sorted(n for n in os.listdir(sdf_dir) if n.endswith(".sdf"))
    if not names:
        sys.exit(f"no SDF files in {sdf_dir}")
    return sdf_dir, names, [open(os.path.join(sdf_dir, n), "rb").read() for n in names]


def campaign(args, attempt, prefix):
    """Calls attempt(rng, n), which gives a problem or None and the input, until
    args.runs runs or args.seconds have passed; keeps the failing inputs,
    prints the tally and exits with 1 after any failure."""
    rng = random.Random(args.seed)
    failures = []
    start = time.monotonic()
    runs = 0
    while runs < args.runs and time.monotonic() - start < args.seconds:
        runs += 1
        problem, data = attempt(rng, runs)
        if problem:
            keep = os.path.join(tempfile.gettempdir(), f"{prefix}-failure-{args.seed}-{runs}.sdf")
            with open(keep, "wb") as f:
                f.write(data)
            failures.append(f"{problem}\n(input kept as {keep})")
    print(f"{runs} runs, {len(failures)} failures")
    for failure in failures[:10]:
        print(failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
