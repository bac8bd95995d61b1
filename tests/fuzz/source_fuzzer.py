#!/usr/bin/env python3
"""Runs the coverage-guided source fuzzer (libFuzzer) over the analyzer.

Seeds are the designs of the shared corpus and every VHDL source of the
tarnc e2e tables; the IEEE and Synopsys-style packages are analyzed first
into a library the fuzzed sources may use. Any crash, hang, sanitizer report
or internal error fails the run; its input is kept in the work directory.
Exits 77 (skipped) when the fuzzer was not built.

  source_fuzzer.py --fuzzer PATH --tarnc PATH [--seconds N] [--jobs N]
                   [--runs N] [--seed N] [--work DIR] [--max-len BYTES]

CI runs a fixed number of inputs from a fixed seed, so that its result does
not depend on the machine's speed; long runs outside CI go by --seconds.
"""
import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.join(HERE, "..", "e2e")
sys.path.insert(0, E2E)
from tarnc_conformance import IEEE_FILES, SYNOPSYS_FILES  # noqa: E402
import e2e  # noqa: E402

# Seeds from the corpus's designs where it is there.
CORPUS = os.path.join(e2e.corpus_root(), "designs")

ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:quarantine_size_mb=16:"
           + os.environ.get("ASAN_OPTIONS", ""),
           UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
ENV.pop("VHDLPATH", None)


def build_library(tarnc, directory):
    """The IEEE and Synopsys-style packages in `directory`/ieee.lib."""
    os.makedirs(directory, exist_ok=True)
    for f in IEEE_FILES + SYNOPSYS_FILES:
        object_file = os.path.join(directory, os.path.basename(f) + ".an")
        subprocess.run([tarnc, "-Oieee.lib", "-L" + directory, f + ".vhdl", object_file],
                       cwd=directory, env=ENV, stdout=subprocess.DEVNULL, check=False)


def table_sources():
    """Every VHDL source text of the tarnc e2e tables."""
    for table in sorted(glob.glob(os.path.join(E2E, "tarnc_*.py"))):
        for case in e2e.load_cases(table).CASES:
            for name, content in case.files.items():
                if isinstance(content, str) and re.search(r"\.vhdl?$", name):
                    yield content.encode("latin-1", "replace")


def write_seeds(directory):
    os.makedirs(directory, exist_ok=True)
    count = 0
    for path in sorted(glob.glob(os.path.join(CORPUS, "*", "*.vhd*"))):
        shutil.copyfile(path, os.path.join(directory, os.path.basename(path)))
        count += 1
    for i, text in enumerate(table_sources()):
        with open(os.path.join(directory, f"table-{i:04}.vhd"), "wb") as f:
            f.write(text)
        count += 1
    return count


def last_stats(log):
    """The last coverage line libFuzzer printed, and its executions."""
    lines = [l for l in log.splitlines() if re.match(r"#\d+", l) and "cov:" in l]
    return lines[-1] if lines else "(no coverage line)"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--fuzzer", required=True)
    ap.add_argument("--tarnc", required=True)
    ap.add_argument("--seconds", type=int, default=45)
    ap.add_argument("--runs", type=int, help="stop after this many inputs (with --seed, repeatable)")
    ap.add_argument("--seed", type=int, help="the fuzzer's random seed")
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--work", help="kept directory (corpus, findings, log); default temporary")
    ap.add_argument("--max-len", type=int, default=16384)
    args = ap.parse_args()
    if not os.access(args.fuzzer, os.X_OK):
        print(f"source fuzzer not built ({args.fuzzer}): skipped")
        sys.exit(77)

    work = args.work or tempfile.mkdtemp(prefix="tarnc-source-fuzz-")
    os.makedirs(work, exist_ok=True)
    library = os.path.join(work, "lib")
    build_library(os.path.abspath(args.tarnc), library)
    seeds = os.path.join(work, "seeds")
    corpus = os.path.join(work, "corpus")
    findings = os.path.join(work, "findings")
    for d in (corpus, findings):
        os.makedirs(d, exist_ok=True)
    print(f"{write_seeds(seeds)} seeds")

    command = [os.path.abspath(args.fuzzer), corpus, seeds,
               f"-max_total_time={args.seconds}", "-timeout=10", "-rss_limit_mb=3072",
               f"-max_len={args.max_len}", "-close_fd_mask=1", "-print_final_stats=1",
               f"-artifact_prefix={findings}/"]
    if args.runs:
        command.append(f"-runs={args.runs}")
    if args.seed is not None:
        command.append(f"-seed={args.seed}")
    if args.jobs > 1:
        command += [f"-fork={args.jobs}", "-ignore_crashes=1", "-ignore_timeouts=1",
                    "-ignore_ooms=1"]
    env = dict(ENV, TARNC_FUZZ_LIBRARIES=os.path.join(library))
    proc = subprocess.run(command, cwd=work, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=args.seconds + 600)
    log = proc.stdout.decode("latin-1")
    with open(os.path.join(work, "fuzz.log"), "w") as f:
        f.write(log)

    found = sorted(os.listdir(findings))
    print(last_stats(log))
    for line in log.splitlines():
        if line.startswith("stat::"):
            print(line)
    if found or proc.returncode != 0:
        print(log[-6000:])
        print(f"{len(found)} finding(s) in {findings}: {found[:20]}")
        sys.exit(1)
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    print("no findings")


if __name__ == "__main__":
    main()
