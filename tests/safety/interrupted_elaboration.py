#!/usr/bin/env python3
"""An elaboration of a corpus design killed at random moments (SIGKILL and
SIGTERM) leaves either the older image or a complete new one, never a
partial one; after SIGTERM no temporary file remains.

The design is light8080's test bench over the IEEE packages; without the
corpus or the IEEE sources the test is skipped (status 77)."""
import argparse
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time

from caught import wait_for_handler

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e import corpus_root  # noqa: E402
from tarnc_conformance import IEEE_FILES, design_order  # noqa: E402

SKIP = 77
DESIGN = "light8080"


def run(program, d, *args):
    return subprocess.run([program, *args], cwd=d, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=300)


def analyze(tarnc, d):
    """The IEEE packages into ieee/, the design's files in its order; the top
    entity and its object file."""
    os.makedirs(os.path.join(d, "ieee"))
    steps = [["-Oieee/ieee.lib", "-Lieee", f + ".vhdl", "ieee/" + os.path.basename(f) + ".an"]
             for f in IEEE_FILES]
    design, tops = design_order(DESIGN, os.path.join(corpus_root(), "designs"), tops=True)
    steps += [[f"-O{lib}.lib", "-Lieee", path, os.path.basename(path) + ".an"]
              for lib, path in design]
    for args in steps:
        r = run(tarnc, d, *args)
        if r.returncode != 0:
            sys.exit(f"analysis failed: {args}\n" + r.stdout.decode("latin-1"))
    top = tops[-1]
    declares = re.compile(rf"^\s*entity\s+{re.escape(top)}\s+is\b", re.I | re.M)
    for _, path in design:
        with open(path, errors="replace") as f:
            if declares.search(f.read()):
                return top, os.path.basename(path) + ".an"
    sys.exit(f"no file declares {top}")


def temporaries(d):
    return [f for f in os.listdir(d) if f.startswith("out.img.")]


def read(d, name):
    with open(os.path.join(d, name), "rb") as f:
        return f.read()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--times", type=int, default=20)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    tarnc = os.path.abspath(os.path.join(args.bin, "tarnc"))
    tarnlink = os.path.abspath(os.path.join(args.bin, "tarnlink"))
    if not os.path.isdir(os.path.join(corpus_root(), "designs", DESIGN)):
        print(f"skipped: the corpus design {DESIGN} is absent")
        sys.exit(SKIP)
    if not os.path.isfile(IEEE_FILES[0] + ".vhdl"):
        print(f"skipped: the IEEE sources ({IEEE_FILES[0]}.vhdl) are absent")
        sys.exit(SKIP)
    rng = random.Random(args.seed)
    with tempfile.TemporaryDirectory(prefix="interrupt-link-") as d:
        top, top_object = analyze(tarnc, d)
        command = [tarnlink, "-Lieee", "out.img", top_object, top]
        # The older image is another top's; the new one is what an
        # uninterrupted run writes.
        older = run(tarnlink, d, "-Lieee", "out.img", "light8080.vhdl.an", "light8080")
        if older.returncode != 0:
            sys.exit("the older image failed:\n" + older.stdout.decode("latin-1"))
        older = read(d, "out.img")
        # The kills spread over the shortest of three runs.
        length = None
        for _ in range(3):
            start = time.monotonic()
            first = run(*command[:1], d, *command[1:])
            length = min(length or 1e9, time.monotonic() - start)
            if first.returncode != 0:
                sys.exit("the elaboration failed:\n" + first.stdout.decode("latin-1"))
        new = read(d, "out.img")
        assert new != older
        outcomes = {"older": 0, "new": 0}
        for sig in (signal.SIGKILL, signal.SIGTERM):
            for i in range(args.times):
                with open(os.path.join(d, "out.img"), "wb") as f:
                    f.write(older)
                p = subprocess.Popen(command, cwd=d, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
                if sig == signal.SIGTERM:
                    wait_for_handler(p.pid, sig)
                # Every other kill falls late, while the image is written.
                time.sleep(rng.uniform(0.5 if i % 2 else 0, 1.1) * length)
                p.send_signal(sig)
                status = p.wait(timeout=300)
                image = read(d, "out.img")
                if image == older:
                    outcomes["older"] += 1
                elif image == new:
                    outcomes["new"] += 1
                else:
                    sys.exit(f"{sig.name} {i}: a partial image of {len(image)} bytes "
                             f"(older {len(older)}, new {len(new)})")
                if sig == signal.SIGTERM:
                    if status not in (0, 1):
                        sys.exit(f"SIGTERM {i}: exit status {status}, expected 0 or 1")
                    if temporaries(d):
                        sys.exit(f"SIGTERM {i}: temporary files left: {temporaries(d)}")
                for f in temporaries(d):     # what SIGKILL could not remove
                    os.unlink(os.path.join(d, f))
        print(f"{2 * args.times} interrupted elaborations of {top} ({length:.2f} s each): "
              f"{outcomes['older']} left the older image, {outcomes['new']} the complete new one")


if __name__ == "__main__":
    main()
