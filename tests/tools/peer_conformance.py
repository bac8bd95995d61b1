#!/usr/bin/env python3
"""Checks the conformance table against a peer VHDL-93 analyzer: every row
that tarnc must accept is accepted by the peer too, and every row tarnc must
refuse is refused by it, so that the table cannot drift from the language.

  peer_conformance.py --peer PATH [--table FILE]
"""
import argparse
import importlib.util
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "e2e", "tarnc_conformance.py")


def load_rows(path):
    sys.path.insert(0, os.path.dirname(path))
    spec = importlib.util.spec_from_file_location("conformance_table", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.ROWS


def peer_accepts(peer, files):
    with tempfile.TemporaryDirectory() as d:
        names = []
        for name, text in files.items():
            with open(os.path.join(d, name), "w") as f:
                f.write(text)
            names.append(name)
        proc = subprocess.run([peer, "-a", "--std=93", *names], cwd=d,
                              capture_output=True, text=True, timeout=60)
        return proc.returncode == 0, proc.stderr


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--peer", required=True)
    ap.add_argument("--table", default=TABLE)
    args = ap.parse_args()
    failures = 0
    for case in load_rows(args.table):
        legal = case.exit == 0
        accepted, messages = peer_accepts(args.peer, case.files)
        verdict = "ok" if accepted == legal else "FAIL"
        if accepted != legal:
            failures += 1
        print(f"{verdict:4} {'legal' if legal else 'illegal':7} {case.name}")
        if accepted != legal and messages:
            print("     " + messages.strip().replace("\n", "\n     "))
    print(f"{failures} disagreement(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
