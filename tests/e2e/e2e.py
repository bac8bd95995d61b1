#!/usr/bin/env python3
"""Table-driven end-to-end runner.

A case file is a Python module that defines CASES, a list of Case objects.
Each case runs one command of bin/ in a fresh empty directory (VHDLPATH
unset unless the case sets it) and compares the whole stdout, the exit
status and the files the case names.

  e2e.py --bin DIR --list CASEFILE        print the case names
  e2e.py --bin DIR CASEFILE [NAME ...]    run all cases, or the named ones
  e2e.py --register TABLES -o FILE        write the CTest tests of the tables
                                          that TABLES lists (see register())

Texts in expectations may use {BANNER} (the program's banner, from the case
file's BANNER) and {D} (the absolute path of the case directory).

The third-party corpus is found at --corpus DIR (or $TARN_CORPUS_DIR), else
beside the repository. A case that needs it (`corpus=True`, or a path into
it among its command words) is skipped where it is absent: the runner says
so and exits with SKIPPED when no case ran. corpus_cases() makes the cases
drawn from the corpus's files only when it is there.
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
    corpus: bool = False           # needs the third-party corpus (skipped without it)


SKIPPED = 77                       # exit status of a run whose cases were all skipped


class Failure(Exception):
    pass


class Skipped(Exception):
    pass


def corpus_root():
    """The third-party corpus: $TARN_CORPUS_DIR (set from the build's
    configuration), else ../shared/corpus beside the repository; from a linked
    work tree, beside the repository's main checkout."""
    configured = os.environ.get("TARN_CORPUS_DIR")
    if configured:
        return os.path.abspath(configured)
    repo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    here = os.path.join(repo, "..", "shared", "corpus")
    if os.path.isdir(here):
        return os.path.normpath(here)
    common = subprocess.run(["git", "rev-parse", "--path-format=absolute", "--git-common-dir"],
                            cwd=repo, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            text=True).stdout.strip()
    if not common:
        return os.path.normpath(here)
    return os.path.normpath(os.path.join(os.path.dirname(common), "..", "shared", "corpus"))


def have_corpus():
    return os.path.isdir(corpus_root())


def corpus_missing():
    return f"third-party corpus not found at {corpus_root()}"


def corpus_cases(name, make):
    """The cases make() draws from the corpus's files; without the corpus, one
    case under `name` that is skipped, so that the table still loads and says
    what it left out."""
    if have_corpus():
        return make()
    return [Case(name, run=[], corpus=True)]


def needs_corpus(case):
    """A case needs the corpus when it says so or names a path inside it."""
    if case.corpus:
        return True
    inside = os.path.join(corpus_root(), "")
    words = list(case.run) + [w for step in case.setup if not callable(step) for w in step]
    return any(isinstance(w, str) and inside in w for w in words)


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
    if needs_corpus(case) and not have_corpus():
        raise Skipped(corpus_missing())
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


def missing_corpus_file(error):
    """Whether an error is a file of the corpus not found, the corpus being absent."""
    return (isinstance(error, OSError) and isinstance(error.filename, (str, bytes)) and not have_corpus()
            and os.path.abspath(os.fsdecode(error.filename)).startswith(os.path.join(corpus_root(), "")))


def table_cases(path):
    """The table's module and its cases; Skipped when the table reads the
    corpus as it loads and the corpus is absent."""
    try:
        mod = load_cases(path)
    except OSError as e:
        if missing_corpus_file(e):
            raise Skipped(corpus_missing()) from e
        raise
    seen = set()
    for c in mod.CASES:
        if c.name in seen:
            sys.exit(f"duplicate case name: {c.name}")
        seen.add(c.name)
    return mod, mod.CASES


def cmake_text(text):
    """A CMake bracket argument holding text as it is (its closing bracket
    appears nowhere in the text, nor where the text's end meets it)."""
    level = 0
    while f"]{'=' * level}]" in text + "]":
        level += 1
    return f"[{'=' * level}[{text}]{'=' * level}]"


def table_tests(casefile):
    """(test name, words after the case file) of each test of a table."""
    try:
        return [(c.name, [c.name]) for c in table_cases(casefile)[1]]
    except Skipped:
        return [("third-party corpus", [])]
    except (Exception, SystemExit):
        return [("the table loads", ["--list"])]


def register(tables, out, python, corpus):
    """Writes the CTest tests of the tables listed one per line in `tables` as
    "case file<TAB>program directory<TAB>name suffix<TAB>environment list":
    a test per case, named "<table><suffix>: <case>". A table that cannot load
    gets one test that shows why (skipped when the corpus it reads is
    absent). The file is rewritten only when its text changes."""
    listed = {}
    lines = []
    for entry in open(tables).read().splitlines():
        if not entry.strip():
            continue
        casefile, bindir, suffix, environment = (entry.split("\t") + ["", "", ""])[:4]
        stem = os.path.splitext(os.path.basename(casefile))[0] + suffix
        if casefile not in listed:
            listed[casefile] = table_tests(casefile)
        command = [python, os.path.abspath(__file__), "--bin", bindir, "--corpus", corpus, casefile]
        tests = [(f"{stem}: {name}", command + words) for name, words in listed[casefile]]
        for test, argv in tests:
            lines.append(f"add_test({cmake_text(test)} {' '.join(cmake_text(a) for a in argv)})")
            properties = f"SKIP_RETURN_CODE {SKIPPED}"
            if environment:
                properties += f" ENVIRONMENT {cmake_text(environment)}"
            lines.append(f"set_tests_properties({cmake_text(test)} PROPERTIES {properties})")
    text = "".join(line + "\n" for line in lines)
    if not os.path.exists(out) or open(out).read() != text:
        with open(out + ".new", "w") as f:
            f.write(text)
        os.replace(out + ".new", out)


def run_cases(args):
    try:
        mod, cases = table_cases(args.casefile)
    except Skipped as e:
        print(f"skip {args.casefile}: {e}")
        sys.exit(SKIPPED)
    if args.list:
        for c in cases:
            print(c.name)
        return
    if args.names:
        cases = [c for c in cases if c.name in args.names]
        if not cases and not have_corpus():
            print(f"skip {' '.join(args.names)}: {corpus_missing()}")
            sys.exit(SKIPPED)
        if not cases:
            sys.exit("no such case")
    passed = failed = skipped = 0
    for c in cases:
        try:
            run_case(c, mod, os.path.abspath(args.bin))
            passed += 1
            print(f"ok   {c.name}")
        except Skipped as e:
            skipped += 1
            print(f"skip {c.name}: {e}")
        except (Failure, subprocess.TimeoutExpired) as e:
            failed += 1
            print(f"FAIL {c.name}\n{e}")
        except OSError as e:
            if not missing_corpus_file(e):
                raise
            skipped += 1
            print(f"skip {c.name}: {corpus_missing()}")
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    sys.exit(1 if failed else SKIPPED if skipped and not passed else 0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin")
    ap.add_argument("--corpus", help="the third-party corpus (default: $TARN_CORPUS_DIR, else beside the repository)")
    ap.add_argument("--list", action="store_true")
    ap.add_argument("--register", metavar="TABLES")
    ap.add_argument("-o", dest="output")
    ap.add_argument("--python", default=sys.executable)
    ap.add_argument("casefile", nargs="?")
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    if args.corpus:
        # Seen by the tables too, which import this module afresh.
        os.environ["TARN_CORPUS_DIR"] = os.path.abspath(args.corpus)
    if args.register:
        if not args.output:
            ap.error("--register needs -o FILE")
        register(args.register, args.output, args.python, corpus_root())
    elif args.bin and args.casefile:
        run_cases(args)
    else:
        ap.error("give --bin DIR CASEFILE, or --register TABLES -o FILE")


if __name__ == "__main__":
    main()
