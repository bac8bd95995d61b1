#!/usr/bin/env python3
"""A recompile into a library killed at random moments (SIGKILL and SIGTERM)
always leaves an object that a user of the package can load and an index
that lists the package; after SIGTERM no temporary file remains."""
import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import time

from caught import wait_for_handler

USER = "library work;\nuse work.k.all;\npackage user is\n  constant u : integer := c1 + 1;\nend user;\n"


def source(constants):
    body = "".join(f"  constant c{i} : integer := {i} + 1;\n" for i in range(constants))
    return f"package k is\n{body}end k;\n"


def run(tarnc, d, *args):
    return subprocess.run([tarnc, *args], cwd=d, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=60)


def temporaries(d):
    return [f for f in os.listdir(d) if ".lib." in f or ".an." in f or f.startswith("$$")]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tarnc", required=True)
    ap.add_argument("--times", type=int, default=20)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    tarnc = os.path.abspath(args.tarnc)
    rng = random.Random(args.seed)
    with tempfile.TemporaryDirectory(prefix="interrupt-") as d:
        with open(os.path.join(d, "k.vhd"), "w") as f:
            f.write(source(3000))
        first = run(tarnc, d, "-Owork.lib", "k.vhd")
        if first.returncode != 0:
            sys.exit("the first compile failed:\n" + first.stdout.decode("latin-1"))
        with open(os.path.join(d, "user.vhd"), "w") as f:
            f.write(USER)
        start = time.monotonic()
        run(tarnc, d, "-Owork.lib", "k.vhd")
        length = time.monotonic() - start
        kills = 0
        for sig in (signal.SIGKILL, signal.SIGTERM):
            for i in range(args.times):
                p = subprocess.Popen([tarnc, "-Owork.lib", "k.vhd"], cwd=d,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if sig == signal.SIGTERM:
                    wait_for_handler(p.pid, sig)
                time.sleep(rng.uniform(0, length * 1.1))
                p.send_signal(sig)
                status = p.wait(timeout=60)
                if status != 0:
                    kills += 1
                if sig == signal.SIGTERM and status not in (0, 1):
                    sys.exit(f"SIGTERM {i}: exit status {status}, expected 1")
                if sig == signal.SIGTERM and temporaries(d):
                    sys.exit(f"SIGTERM {i}: temporary files left: {temporaries(d)}")
                user = run(tarnc, d, "-Owork.lib", "user.vhd")
                if user.returncode != 0:
                    sys.exit(f"{sig.name} {i}: the package no longer loads:\n" +
                             user.stdout.decode("latin-1"))
                index = open(os.path.join(d, "work.lib"), "rb").read()
                if b"\xa8k\xa9P" not in index or b"\xa8user\xa9P" not in index:
                    sys.exit(f"{sig.name} {i}: the index lost a unit: {index!r}")
                for f in temporaries(d):     # what SIGKILL could not remove
                    os.unlink(os.path.join(d, f))
        print(f"{2 * args.times} interrupted recompiles ({kills} stopped before the end): "
              "object and index stayed usable")


if __name__ == "__main__":
    main()
