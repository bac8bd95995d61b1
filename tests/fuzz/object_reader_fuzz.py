#!/usr/bin/env python3
"""Broken object files and library indexes end in a diagnostic, never a crash.

Analyzes a few design files into object files, then feeds tarnc mutated
copies (truncated, bytes flipped, integers inflated or pointed elsewhere,
spans dropped or repeated) as a one-file library or through a mutated
library index, and checks that every run ends with status 0 or 1 within
the time limit and writes nothing on standard error (where the sanitizers
report): a broken file ends the analysis with the reader's diagnostic
("C0179 : Invalid object file", "C0190 : Error reading object file", ...),
a file that still reads is a library like any other.

A kind-confusion mode swaps the kinds and payload ids of symbol records,
or gives a symbol a kind that only lives inside other records (names).

With --tarnlink, a mutated object of the entity is also elaborated from as
the top object file, under the same checks; no temporary file of the image
may remain.

  object_reader_fuzz.py --tarnc PATH [--tarnlink PATH] [--runs N] [--seed S]
                        [--seconds T] [--mode bytes|kinds|both]
"""
import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SOURCES = [
    """package p is
  type state is (idle, busy, done);
  type small is range 0 to 15;
  type dist is range 0 to 1000000 units um; mm = 1000 um; end units;
  type point is record x, y : integer; end record;
  type cell;
  type link is access cell;
  type cell is record value : integer; after_it : link; end record;
  type words is array (natural range <>) of bit_vector(7 downto 0);
  subtype nibble is bit_vector(3 downto 0);
  constant origin : point := (0, 0);
  constant limit : small := 3 + 4;
  constant name : string := "shapes";
  constant ratio : real := 2.5;
  constant mask : nibble := "1010";
  signal shared_sig : bit;
  function inc (x : integer) return integer;
  procedure step (variable s : inout state);
end p;

package body p is
  function inc (x : integer) return integer is
  begin
    if x > 10 then return x; else return x + 1; end if;
  end inc;
  procedure step (variable s : inout state) is
  begin
    case s is
      when idle => s := busy;
      when others => null;
    end case;
  end step;
end p;
""",
    """entity counter is
  generic (width : integer := 8);
  port (clk, reset : in bit; q : out bit_vector(7 downto 0));
end counter;

architecture rtl of counter is
  signal count : integer := 0;
  alias first : bit is q(0);
begin
  q(0) <= clk when reset = '0' else '0';
  process (clk)
    variable n : integer := 0;
  begin
    if clk = '1' then
      n := n + 1;
      count <= n after 1 ns;
    end if;
  end process;
end rtl;
""",
]

USER = "library lib;\nuse lib.all;\nentity z is\nend z;\n"

ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", ""))
ENV.pop("VHDLPATH", None)


def corpus(tarnc, work):
    files = []
    for i, source in enumerate(SOURCES):
        name = os.path.join(work, f"s{i}.vhd")
        with open(name, "w") as f:
            f.write(source)
        proc = subprocess.run([tarnc, f"s{i}.vhd", f"c{i}.an"], cwd=work, env=ENV,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if proc.returncode != 0:
            sys.exit(f"corpus source {i} does not compile:\n{proc.stdout.decode('latin-1')}")
        files.append(open(os.path.join(work, f"c{i}.an"), "rb").read())
    return files


def mutate(rng, data, start=7):
    """A broken copy of `data`, leaving its first `start` bytes (the header) alone."""
    data = bytearray(data)
    how = rng.randrange(6)
    if how == 0:                            # truncated
        return bytes(data[:rng.randrange(start, len(data))]), "truncated"
    for _ in range(rng.randrange(1, 5)):
        if len(data) < start + 8:
            break
        at = rng.randrange(start, len(data) - 4)
        if how == 1:                        # bytes flipped
            data[at] ^= 1 << rng.randrange(8)
        elif how == 2:                      # an integer inflated
            data[at:at + 4] = struct.pack("<i", rng.choice(
                [0x7FFFFFFF, -1, -2**31, 0x01000000, 65536, 1 << 20, rng.randrange(2**31)]))
        elif how == 3:                      # an integer pointing elsewhere
            data[at:at + 4] = struct.pack("<i", rng.randrange(-2, 3000))
        elif how == 4:                      # a span dropped
            del data[at:at + rng.randrange(1, 64)]
        else:                               # a span repeated
            span = data[at:at + rng.randrange(1, 64)]
            data[at:at] = span
    return bytes(data), ["", "flipped", "inflated", "redirected", "dropped", "repeated"][how]


SYMBOL_TAG = 47
NAME_KINDS = [0, 21, 22, 23, 24]       # kinds that live only inside other records


def symbols(data, start=7):
    """Offsets of the kind field of what look like symbol records: the tag 47,
    an id, a name id, then a kind below 70."""
    found = []
    at = data.find(struct.pack("<i", SYMBOL_TAG), start)
    while at >= 0 and at + 24 <= len(data):
        (kind,) = struct.unpack_from("<i", data, at + 12)
        if 0 <= kind < 70:
            found.append(at + 12)
        at = data.find(struct.pack("<i", SYMBOL_TAG), at + 1)
    return found


def confuse_kinds(rng, data):
    """Symbol kinds and payload ids swapped between symbols, or a kind made one
    that no symbol carries."""
    data = bytearray(data)
    kinds = symbols(data)
    if len(kinds) < 2:
        return bytes(data), "kinds (none found)"
    for _ in range(rng.randrange(1, 4)):
        a, b = rng.sample(kinds, 2)
        how = rng.randrange(3)
        if how == 0:                        # kinds swapped
            data[a:a + 4], data[b:b + 4] = data[b:b + 4], data[a:a + 4]
        elif how == 1:                      # payload ids swapped
            pa, pb = a + 8, b + 8
            data[pa:pa + 4], data[pb:pb + 4] = data[pb:pb + 4], data[pa:pa + 4]
        else:                               # a name kind, with or without payload
            data[a:a + 4] = struct.pack("<i", rng.choice(NAME_KINDS))
            if rng.randrange(2):
                data[a + 8:a + 12] = struct.pack("<i", 0)
    return bytes(data), "kinds confused"


def index_for(path):
    line = path.encode() + b"\xa8p\xa9P\r\n" + path.encode() + b"\xa8counter\xa9E\r\n"
    return struct.pack("<I", 2) + line


ENTITY_SOURCE = 1


def check(argv, work, what):
    try:
        proc = subprocess.run(argv, cwd=work, env=ENV, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=30)
    except subprocess.TimeoutExpired:
        return f"{what}: no end within 30 s"
    out = proc.stdout.decode("latin-1")
    err = proc.stderr.decode("latin-1")
    if proc.returncode not in (0, 1):
        return f"{what}: exit status {proc.returncode}\n{out}{err}"
    if err:
        return f"{what}: standard error:\n{err}"
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tarnc", required=True)
    ap.add_argument("--tarnlink", help="also elaborate from mutated entity objects")
    ap.add_argument("--runs", type=int, default=400)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--mode", choices=["bytes", "kinds", "both"], default="both",
                    help="byte-level mutations, symbol kind and payload confusion, or both")
    args = ap.parse_args()
    tarnc = os.path.abspath(args.tarnc)
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="objfuzz-")
    failures = []
    try:
        files = corpus(tarnc, work)
        with open(os.path.join(work, "user.vhd"), "w") as f:
            f.write(USER)
        # The corpus itself loads, and the entity elaborates.
        for i, data in enumerate(files):
            with open(os.path.join(work, "lib.an"), "wb") as f:
                f.write(data)
            runs = [[tarnc, "user.vhd"]]
            if args.tarnlink and i == ENTITY_SOURCE:
                runs.append([os.path.abspath(args.tarnlink), "out.img", "lib.an", "counter"])
            for argv in runs:
                proc = subprocess.run(argv, cwd=work, env=ENV, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE)
                if proc.returncode != 0 or proc.stderr:
                    sys.exit("a valid object file does not load:\n" +
                             proc.stdout.decode("latin-1") + proc.stderr.decode("latin-1"))
        start = time.monotonic()
        runs = 0
        while runs < args.runs and time.monotonic() - start < args.seconds:
            runs += 1
            for stale in ("lib.an", "lib.lib", "obj.an"):
                if os.path.exists(os.path.join(work, stale)):
                    os.remove(os.path.join(work, stale))
            source = rng.randrange(len(files))
            if rng.randrange(8) == 0:
                # Through an index: a mutated index, or a mutated object it names.
                obj = os.path.join(work, "obj.an")
                index = index_for(obj)
                data = files[source]
                if rng.randrange(2):
                    index, how = mutate(rng, index, start=0)
                    what = f"run {runs}: index {how}"
                else:
                    data, how = mutate(rng, data)
                    what = f"run {runs}: object {source} {how} through an index"
                with open(obj, "wb") as f:
                    f.write(data)
                with open(os.path.join(work, "lib.lib"), "wb") as f:
                    f.write(index)
            else:
                kinds = args.mode == "kinds" or (args.mode == "both" and rng.randrange(4) == 0)
                if kinds:
                    data, how = confuse_kinds(rng, files[source])
                else:
                    data, how = mutate(rng, files[source])
                what = f"run {runs}: object {source} {how}"
                with open(os.path.join(work, "lib.an"), "wb") as f:
                    f.write(data)
            problem = check([tarnc, "user.vhd"], work, what)
            if not problem and args.tarnlink and source == ENTITY_SOURCE and "index" not in what:
                problem = check([os.path.abspath(args.tarnlink), "out.img", "lib.an", "counter"],
                                work, what + " (tarnlink)")
                left = [f for f in os.listdir(work) if f.startswith("out.img.")]
                if not problem and left:
                    problem = f"{what} (tarnlink): temporary files left: {left}"
            if problem:
                failures.append(problem)
                keep = os.path.join(work, f"failure{len(failures)}.an")
                shutil.copy(os.path.join(work, "obj.an" if "index" in what else "lib.an"), keep)
                if len(failures) >= 5:
                    break
        print(f"{runs} runs, {len(failures)} failures")
    finally:
        if not failures:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(f"failing inputs kept in {work}")
    for f in failures:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
