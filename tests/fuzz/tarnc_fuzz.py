#!/usr/bin/env python3
"""Malformed sources end in diagnostics and a clean exit status.

Feeds tarnc truncated, shuffled and otherwise mangled token streams of small
design files and checks that every run ends with status 0 or 1 within the
time limit, writes nothing on standard error (where the sanitizers report),
leaves no temporary code file behind and keeps an object file only when it
reports success.

The grammar mode keeps the sources grammatical: whole declarations and
simple statements of real files (the shared corpus designs and the tarnc e2e
tables) are deleted, duplicated, swapped or spliced in from another file,
and right-hand sides are replaced by others of the pool. Besides the checks
above, no run may reach an internal error, and every object file written
must dump cleanly and load back: a second unit uses each package and
instantiates each entity of it through the library index.

  tarnc_fuzz.py --tarnc PATH [--runs N] [--seed S] [--mode tokens|grammar]
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
from objdump import dump_file  # noqa: E402
from source_fuzzer import CORPUS, build_library, table_sources  # noqa: E402

FIXTURES = [
    "entity e is\nend e;\n\narchitecture a of e is\nbegin\nend a;\n",
    "library std, work;\nuse work.all;\nentity Counter is\n  generic (n : integer := 8);\n"
    "  port (clk : in bit; q : out bit_vector(7 downto 0));\nend entity Counter;\n"
    "architecture rtl of counter is\n  signal s : bit;\n  group g : t (a, b);\nbegin\n"
    "  s <= clk after 1 ns;\n  p : process (clk) begin\n    if clk = '1' then s <= '0'; end if;\n"
    "  end process p;\nend architecture rtl;\n",
    "entity toc is\nend;\narchitecture toc_v of toc is\nbegin\nend;\n"
    "configuration c of toc is\n  for toc_v\n  end for;\nend c;\n"
    "package p is\n  constant k : integer := 16#FF#;\nend p;\npackage body p is\nend p;\n",
    "entity e is\n  port (a : in bit);\nbegin\n  assert a = '1' report \"x\" severity note;\n"
    "  l : assert true;\nend e;\narchitecture a of work.e is begin end a;\n"
    "architecture b of e is begin end b; -- comment\n",
    "entity m is\n  port (a, b : in bit; y : out bit);\nend m;\narchitecture rtl of m is\n"
    "  signal t : bit;\n  type ip is access integer;\nbegin\n"
    "  t <= a when b = '1' else unaffected;\n  postponed y <= transport t after 1 ns, '0' after 2 ns;\n"
    "  assert t = a;\n  p : process (a) variable n : integer := 0; variable x : ip;\n  begin\n"
    "    l : for i in 1 to 3 loop next l when i = 2; exit; end loop l;\n"
    "    while n < 3 loop n := integer(real(n) + 1.0); end loop;\n"
    "    if a = '1' then y <= b; elsif b = '1' then null; else report \"x\"; end if;\n"
    "    x := new integer'(n); deallocate(x); wait on t until t = '1' for 1 ns;\n"
    "  end process p;\nend rtl;\n",
    "entity d is\n  generic (w : integer := 2 ** 4 - 1);\nend d;\narchitecture a of d is\n"
    "  type st is (idle, 'x', busy);\n  type sm is range 0 to 15;\n  type ra is range -1.0 to 1.0;\n"
    "  type ln is range 0 to 1000 units um; mm = 1000 um; end units;\n"
    "  type rc is record a, b : sm; s : string(1 to 3); end record rc;\n  type pt is access rc;\n"
    "  type fl is file of integer;\n  type ar is array (st range <>, sm range <>) of bit;\n"
    "  subtype by is bit_vector(7 downto 0);\n  subtype nb is natural range 1 to w;\n"
    "  constant c : sm := (3 + 4) mod 5 * sm'high / 2;\n  constant t : time := 2 * 5 ns - 1 ps;\n"
    "  constant b : boolean := \"ab\" < \"abc\" and not (c > 3) and true;\n"
    "  constant v : bit_vector := X\"1F\" & '1' & O\"7\";\n  signal s : by := B\"1010_0101\";\n"
    "  signal r : integer range c to 10 := integer'low rem (-1);\n"
    "begin\nend a;\n",
]

JUNK = ["entity", "architecture", "of", "is", "begin", "end", ";", ":", "(", ")", ",", ".",
        "library", "use", "all", "package", "body", "configuration", "group", "process",
        "generic", "port", "\"", "'", "\\x\\", "\\", "#", "1e9", "16#F#", "2#1.1#", "x", "e",
        "'0'", "\"str\"", "--", "\x1a", "\xff", "=>", "<=", "[", "]", "std", "work", "range",
        "loop", "wait", "if", "then", "when", "else", "with", "select", ":=", "new", "postponed"]

TOKEN = re.compile(r"--[^\n]*|\"(?:[^\"\n]|\"\")*\"|'.'|\\[^\\\n]*\\|[A-Za-z][A-Za-z0-9_]*"
                   r"|\d[\d_]*(?:#[0-9A-Fa-f_.]*#)?(?:\.\d+)?(?:[eE][-+]?\d+)?"
                   r"|=>|<=|>=|/=|:=|\*\*|<>|\s+|.", re.S)


# Records of the analyzer live until the program ends by design; leak
# reports at exit would be noise.
ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", ""))
ENV.pop("VHDLPATH", None)


def tokens(text):
    return TOKEN.findall(text)


def mutations(rng, runs):
    """Yields (description, source bytes, extra options)."""
    for i, fixture in enumerate(FIXTURES):
        toks = tokens(fixture)
        for k in range(0, len(toks), max(1, len(toks) // 12)):
            yield f"fixture {i} cut at token {k}", "".join(toks[:k]), []
    done = 0
    while done < runs:
        i = rng.randrange(len(FIXTURES))
        toks = [t for t in tokens(FIXTURES[i]) if not t.isspace()]
        how = rng.randrange(6)
        if how == 0:        # shuffle a window
            a = rng.randrange(len(toks))
            b = min(len(toks), a + rng.randrange(2, 12))
            window = toks[a:b]
            rng.shuffle(window)
            toks[a:b] = window
        elif how == 1:      # drop tokens
            for _ in range(rng.randrange(1, 6)):
                if toks:
                    del toks[rng.randrange(len(toks))]
        elif how == 2:      # repeat a span
            a = rng.randrange(len(toks))
            toks[a:a] = toks[a:a + rng.randrange(1, 8)] * rng.randrange(1, 4)
        elif how == 3:      # insert junk
            for _ in range(rng.randrange(1, 6)):
                toks.insert(rng.randrange(len(toks) + 1), rng.choice(JUNK))
        elif how == 4:      # shuffle everything
            rng.shuffle(toks)
        else:               # cut and shuffle the tail
            k = rng.randrange(len(toks))
            tail = toks[k:]
            rng.shuffle(tail)
            toks = toks[:k] + tail[: rng.randrange(len(tail) + 1)]
        sep = rng.choice([" ", "\n", " \n "])
        options = rng.choice([[], [], ["-87"], ["-Owork.lib"], ["-noxilinx"]])
        yield f"run {done} (fixture {i}, mutation {how}, options {options})", sep.join(toks), options
        done += 1


# ---------------------------------------------------------------- grammar mode

DECLARATIONS = {"signal", "constant", "variable", "type", "subtype", "alias", "attribute",
                "file", "shared"}
SIMPLE_STATEMENTS = {"assert", "report", "wait", "null", "next", "exit", "return"}
RESERVED = DECLARATIONS | SIMPLE_STATEMENTS | {
    "if", "elsif", "else", "end", "case", "when", "for", "while", "loop", "begin", "process",
    "block", "generate", "entity", "architecture", "package", "body", "configuration",
    "component", "function", "procedure", "impure", "pure", "library", "use", "port",
    "generic", "is", "then", "with", "select", "postponed", "units", "record"}


def pieces(text):
    """The file's tokens (comments dropped) and the spans [a, b) of its whole
    declarations and simple statements, each with its class."""
    toks = [t for t in tokens(text) if not t.startswith("--")]
    spans = []
    start = None
    depth = 0
    for i, t in enumerate(toks):
        if t.isspace():
            continue
        if start is None:
            start = i
        if t == "(":
            depth += 1
        elif t == ")":
            depth = max(0, depth - 1)
        elif t == ";" and depth == 0:
            words = [w.lower() for w in toks[start:i] if not w.isspace()]
            head = words[0] if words else ""
            if head in DECLARATIONS and "is" not in words[:3] + words[-1:] or \
                    head == "type" and "record" not in words and "units" not in words:
                spans.append(("declaration", start, i + 1))
            elif head in SIMPLE_STATEMENTS or (head not in RESERVED and
                                              ("<=" in words or ":=" in words)):
                spans.append(("statement", start, i + 1))
            start = None
        elif t.lower() in ("is", "begin", "then", "loop", "else", "generate") and depth == 0:
            start = None
    return toks, spans


def right_hand_sides(toks, spans):
    """The expressions after := or <= of the simple pieces."""
    for kind, a, b in spans:
        for i in range(a, b):
            if toks[i] in (":=", "<="):
                rhs = toks[i + 1:b - 1]
                if rhs and not any(t.lower() in ("when", "after", "else") for t in rhs):
                    yield rhs
                break


def grammar_mutations(rng, runs, files):
    parsed = [pieces(text) for text in files]
    parsed = [(toks, spans) for toks, spans in parsed if spans]
    pool = {"declaration": [], "statement": []}
    expressions = []
    for toks, spans in parsed:
        for kind, a, b in spans:
            pool[kind].append(toks[a:b])
        expressions.extend(right_hand_sides(toks, spans))
    for run in range(runs):
        i = rng.randrange(len(parsed))
        toks, spans = parsed[i]
        toks = list(toks)
        edits = []
        for _ in range(rng.randrange(1, 4)):
            kind, a, b = rng.choice(spans)
            how = rng.randrange(5)
            if how == 0:
                edits.append((a, b, [], "delete"))
            elif how == 1:
                edits.append((a, a, toks[a:b] + ["\n"], "duplicate"))
            elif how == 2:
                same = [s for s in spans if s[0] == kind]
                _, c, d = rng.choice(same)
                edits.append((a, b, toks[c:d], "swap"))
                edits.append((c, d, toks[a:b], "swap"))
            elif how == 3:
                edits.append((a, a, rng.choice(pool[kind]) + ["\n"], "splice"))
            else:
                for k in range(a, b):
                    if toks[k] in (":=", "<="):
                        edits.append((k + 1, b - 1, [" "] + rng.choice(expressions), "expression"))
                        break
        # Apply from the end so that earlier spans keep their places;
        # overlapping edits are dropped.
        edits.sort(key=lambda e: (e[0], e[1]), reverse=True)
        applied = []
        limit = len(toks) + 1
        for a, b, new, what in edits:
            if b > limit or (b == limit and a < b):
                continue
            toks[a:b] = new
            limit = a
            applied.append(what)
        yield f"run {run} (file {i}, {'+'.join(reversed(applied))})", "".join(toks), []


def declared_units(stdout):
    """(kind, name) of the primary units a successful run analyzed."""
    return re.findall(r"^Compiling (package|entity) (\w+)$", stdout, re.M)


def round_trip(tarnc, d, stdout, timeout, library):
    """The object dumps cleanly, and a second unit loads each of its
    packages and entities through the library index."""
    problems = []
    try:
        dump_file(os.path.join(d, "f.an"))
    except Exception as e:  # any reader failure is a finding
        problems.append(f"object does not dump: {type(e).__name__}: {e}")
    units = declared_units(stdout)
    if not units:
        return problems
    lines = ["library work;"]
    lines += [f"use work.{name}.all;" for kind, name in units if kind == "package"]
    lines += ["entity probe_user is", "end probe_user;", "architecture a of probe_user is",
              "begin"]
    lines += [f"  u{i} : entity work.{name};" for i, (kind, name) in enumerate(units)
              if kind == "entity"]
    lines += ["end a;", ""]
    with open(os.path.join(d, "u.vhd"), "w") as f:
        f.write("\n".join(lines))
    proc = subprocess.run([tarnc, "-Owork.lib", "-L" + library, "u.vhd"], cwd=d, env=ENV,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    out = proc.stdout.decode("latin-1")
    if proc.returncode not in (0, 1) or proc.stderr or re.search(r"C0034|C0179|C0190", out):
        problems.append(f"reloading the objects fails (status {proc.returncode}):\n{out[-2000:]}"
                        + proc.stderr.decode("latin-1")[-2000:])
    return problems


def check(tarnc, source, options, timeout, library=None, accepted=None):
    d = tempfile.mkdtemp(prefix="tarnc-fuzz-")
    try:
        with open(os.path.join(d, "f.vhd"), "wb") as f:
            f.write(source.encode("latin-1"))
        if library:
            options = options + ["-Owork.lib", "-L" + library]
        proc = subprocess.run([tarnc] + options + ["f.vhd"], cwd=d, env=ENV,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
        problems = []
        stdout = proc.stdout.decode("latin-1")
        if "C0034" in stdout:
            problems.append("internal error:\n" + stdout[-2000:])
        if proc.returncode not in (0, 1):
            problems.append(f"exit status {proc.returncode}")
        if proc.stderr:
            problems.append("stderr:\n" + proc.stderr.decode("latin-1")[-3000:])
        left = sorted(n for n in os.listdir(d) if n.startswith("$$"))
        if left:
            problems.append(f"temporary files left: {left}")
        if proc.returncode == 1 and os.path.exists(os.path.join(d, "f.an")):
            problems.append("object file kept after errors")
        if library and proc.returncode == 0 and not problems:
            problems += round_trip(tarnc, d, stdout, timeout, library)
            if accepted is not None:
                accepted.append(len(declared_units(stdout)))
        return problems
    except subprocess.TimeoutExpired:
        return [f"no end within {timeout} s"]
    finally:
        shutil.rmtree(d, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tarnc", required=True)
    ap.add_argument("--runs", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--timeout", type=int, default=30)
    ap.add_argument("--mode", choices=["tokens", "grammar"], default="tokens")
    ap.add_argument("--seconds", type=int, default=0, help="stop after this time (0: no limit)")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    tarnc = os.path.abspath(args.tarnc)
    library = None
    if args.mode == "grammar":
        library = tempfile.mkdtemp(prefix="tarnc-fuzz-lib-")
        build_library(tarnc, library)
        files = [open(p, encoding="latin-1").read() for p in
                 sorted(os.path.join(r, n) for r, _, ns in os.walk(CORPUS) for n in ns
                        if re.search(r"\.vhdl?$", n))]
        files += [t.decode("latin-1") for t in table_sources()]
        runs = grammar_mutations(rng, args.runs, files)
    else:
        runs = mutations(rng, args.runs)
    failures = 0
    total = 0
    accepted = []
    end = time.monotonic() + args.seconds if args.seconds else None
    for what, source, options in runs:
        if end and time.monotonic() > end:
            break
        total += 1
        problems = check(tarnc, source, options, args.timeout, library, accepted)
        if problems:
            failures += 1
            print(f"FAIL {what}\n--- source ---\n{source}\n--- problems ---")
            print("\n".join(problems))
            if failures >= 5:
                break
    if library:
        shutil.rmtree(library, ignore_errors=True)
    print(f"{total - failures} of {total} runs ended cleanly")
    if library:
        print(f"{len(accepted)} analyzed without errors; {sum(accepted)} units of theirs loaded back")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
