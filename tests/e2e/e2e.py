#!/usr/bin/env python3
"""Table-driven end-to-end runner.

A case file is a Python module that defines CASES, a list of Case objects.
Each case runs one command of bin/ in a fresh empty directory (VHDLPATH
unset unless the case sets it) and compares the whole stdout, the exit
status and the files the case names.

  e2e.py --bin DIR --list CASEFILE        print the case names
  e2e.py --bin DIR CASEFILE [NAME ...]    run all cases, or the named ones

Texts in expectations may use {BANNER} (the program's banner, from the case
file's BANNER) and {D} (the absolute path of the case directory).
"""
import argparse
import dataclasses
import fnmatch
import importlib.util
import inspect
import os
import shutil
import subprocess
import sys
import tempfile
from typing import Callable, Optional


@dataclasses.dataclass
class Case:
    name: str
    run: list                      # argv; argv[0] is a program in bin/
    stdout: Optional[str] = None   # exact expected stdout (None: not compared)
    exit: int = 0
    files: dict = dataclasses.field(default_factory=dict)   # name -> str|bytes|callable ("dir/" makes a dir)
    env: dict = dataclasses.field(default_factory=dict)
    stdin: Optional[str] = None
    cwd: str = "."                 # directory to run in, relative to the case directory
    present: list = dataclasses.field(default_factory=list)
    absent: list = dataclasses.field(default_factory=list)  # glob patterns
    bytes: dict = dataclasses.field(default_factory=dict)   # name -> [(offset, "hex bytes")]
    setup: list = dataclasses.field(default_factory=list)  # steps before run: argv lists, or callables(dir)
    check: Optional[Callable] = None   # check(dir[, bindir[, stdout]]) -> None, raises AssertionError
    file_size_limit: Optional[int] = None   # bytes a written file may reach (writes beyond fail)
    timeout: int = 60
    display: bool = False          # run under a virtual X display (xvfb-run -a)


class Failure(Exception):
    pass


def corpus_root():
    """The shared corpus, ../shared/corpus beside the repository; from a linked
    work tree, beside the repository's main checkout."""
    repo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    here = os.path.join(repo, "..", "shared", "corpus")
    if os.path.isdir(here):
        return os.path.normpath(here)
    common = subprocess.run(["git", "rev-parse", "--path-format=absolute", "--git-common-dir"],
                            cwd=repo, stdout=subprocess.PIPE, text=True).stdout.strip()
    return os.path.normpath(os.path.join(os.path.dirname(common), "..", "shared", "corpus"))


def load_cases(path):
    spec = importlib.util.spec_from_file_location(os.path.basename(path)[:-3], path)
    mod = importlib.util.module_from_spec(spec)
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    spec.loader.exec_module(mod)
    return mod


def subst(text, mod, d):
    if text is None:
        return None
    return text.replace("{BANNER}", getattr(mod, "BANNER", "")).replace("{D}", d)


def diff_text(expected, actual):
    import difflib
    return "".join(difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                        "expected", "actual"))


def limits(case):
    """The resource limits of a case's program, set in the child before it starts."""
    if case.file_size_limit is None:
        return None

    def apply():
        import resource
        import signal
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)   # a write beyond the limit fails instead
        resource.setrlimit(resource.RLIMIT_FSIZE, (case.file_size_limit, case.file_size_limit))
    return apply


def run_case(case, mod, bindir):
    d = os.path.realpath(tempfile.mkdtemp(prefix="e2e-"))
    try:
        for name, content in case.files.items():
            p = os.path.join(d, name)
            if name.endswith("/"):
                os.makedirs(p, exist_ok=True)
                continue
            os.makedirs(os.path.dirname(p), exist_ok=True)
            if callable(content):      # made when the case runs (e.g. built fixtures)
                content = content()
            if isinstance(content, str):
                content = subst(content, mod, d).encode("latin-1")
            with open(p, "wb") as f:
                f.write(content)
        env = dict(os.environ)
        env.pop("VHDLPATH", None)
        for k, v in case.env.items():
            env[k] = subst(v, mod, d)
        for step in case.setup:
            if callable(step):
                step(d)
                continue
            step = [subst(a, mod, d) for a in step]
            subprocess.run([os.path.join(bindir, step[0])] + step[1:], cwd=os.path.join(d, case.cwd),
                           env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=case.timeout)
        argv = [subst(a, mod, d) for a in case.run]
        prog = os.path.join(bindir, argv[0])
        if not os.path.exists(prog):
            raise Failure(f"program {prog} not built")
        prefix = ["xvfb-run", "-a"] if case.display else []
        proc = subprocess.run(prefix + [prog] + argv[1:], cwd=os.path.join(d, case.cwd), env=env,
                              input=(case.stdin or "").encode("latin-1"),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=case.timeout, preexec_fn=limits(case))
        out = proc.stdout.decode("latin-1")
        problems = []
        want = subst(case.stdout, mod, d)
        if want is not None and out != want:
            problems.append("stdout differs:\n" + diff_text(want, out))
        if proc.returncode != case.exit:
            problems.append(f"exit status {proc.returncode}, expected {case.exit}")
        for name in case.present:
            if not os.path.exists(os.path.join(d, subst(name, mod, d))):
                problems.append(f"missing file {name}")
        all_files = [os.path.relpath(os.path.join(r, f), d)
                     for r, _, fs in os.walk(d) for f in fs]
        for pat in case.absent:
            hits = fnmatch.filter(all_files, subst(pat, mod, d))
            if hits:
                problems.append(f"unexpected file(s) {hits}")
        for name, checks in case.bytes.items():
            p = os.path.join(d, name)
            if not os.path.exists(p):
                problems.append(f"missing file {name}")
                continue
            data = open(p, "rb").read()
            for off, hexs in checks:
                want_b = bytes.fromhex(subst(hexs, mod, d))
                got = data[off:off + len(want_b)] if off >= 0 else data[off:len(data) + off + len(want_b)]
                if got != want_b:
                    problems.append(f"{name} at {off}: {got.hex(' ')} != {want_b.hex(' ')}")
        if case.check and not problems:
            try:
                n = len(inspect.signature(case.check).parameters)
                if n >= 3:
                    case.check(d, bindir, out)
                elif n == 2:
                    case.check(d, bindir)
                else:
                    case.check(d)
            except AssertionError as e:
                problems.append(f"check failed: {e}")
        if problems:
            err = proc.stderr.decode("latin-1")
            raise Failure("\n".join(problems) + (f"\nstderr:\n{err}" if err else ""))
    finally:
        shutil.rmtree(d, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", required=True)
    ap.add_argument("--list", action="store_true")
    ap.add_argument("casefile")
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    mod = load_cases(args.casefile)
    cases = mod.CASES
    seen = set()
    for c in cases:
        if c.name in seen:
            sys.exit(f"duplicate case name: {c.name}")
        seen.add(c.name)
    if args.list:
        for c in cases:
            print(c.name)
        return
    if args.names:
        cases = [c for c in cases if c.name in args.names]
        if not cases:
            sys.exit("no such case")
    passed = failed = 0
    for c in cases:
        try:
            run_case(c, mod, os.path.abspath(args.bin))
            passed += 1
            print(f"ok   {c.name}")
        except (Failure, subprocess.TimeoutExpired) as e:
            failed += 1
            print(f"FAIL {c.name}\n{e}")
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
