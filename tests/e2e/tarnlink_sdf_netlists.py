"""The SDF files of the corpus, written by timing tools, annotated onto VITAL
netlists generated from their own CELLTYPE and INSTANCE names (cells whose
generics are named after the entries), at every elaboration level: what
the netlist has is annotated, an instance name that VHDL can only write as
an extended identifier is warned about (C0194), a CELL without an instance
path is skipped silently, wildcard cells reach every component instance
of their type. Each run is summed up by its messages and checked for
values it must have stored. A small design shows a wildcard cell on
instances of a component and of an entity, and not on one further down."""
import collections
import os
import re
import sys

from e2e import Case, corpus_root

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import objdump  # noqa: E402
import sdf_netlist  # noqa: E402
from tarnlink_designs import BANNER, IEEE  # noqa: E402

VITAL = os.path.join(corpus_root(), "vital")
SDF = os.path.join(corpus_root(), "sdf")
SETUP = [["tarnc", "-Oieee.lib", f"{IEEE}/std_logic_1164.vhdl", "std_logic_1164.an"],
         ["tarnc", "-Oieee.lib", os.path.join(VITAL, "vital_timing.vhdl"), "vital_timing.an"],
         ["tarnc", "netlist.vhd"]]

NS, PS = 1e6, 1e3

# Per file: the options of the run, the messages by kind and code, the
# design's name in the loaded line, values that must be among the image's
# time constants and values that must not.
FILES = [
    # PrimeTime's max file leaves the typical value out: -max picks it up.
    ("caravel_clocking.tt.sdf", ["-max"], {"Warning C0194": 281}, '"caravel_clocking"',
     [[0.2759 * NS, 0.2206 * NS]], []),       # fanout18: IOPATH A X
    ("modulo6.sdf", [], {"Warning C0194": 1}, '"modulo6"',
     [[0.072 * NS, 0.082 * NS]],               # U15: IOPATH A Z
     [0.109 * NS]),                            # Q_reg_1_'s SETUP: an extended name, not found
    ("spec-example2.sdf", [], {}, '"top"',
     [[2 * NS, 3 * NS],                        # top.ff1: COND ... IOPATH (posedge CP) Q
      [0, 0, 5 * NS, 0, 5 * NS, 0]], []),      # PORT D with three values
    ("timings_hx1k.sdf", [], {}, "",
     [[1907.49 * PS] * 32,                     # wildcard SB_RAM40_4K: RDATA[15:0], array generic
      [130.906 * PS, 162.074 * PS]], []),      # wildcard CascadeBuf: IOPATH I O
]


def summary(stdout):
    """The messages of a run counted by kind and code, and its last lines."""
    codes = collections.Counter(m.group(1) for m in re.finditer(r"^((?:Warning|Error) C\d+)", stdout, re.M))
    return dict(codes), stdout.splitlines()[-2:]


def expect(codes, design, wanted, absent):
    def check(d, bindir, stdout):
        got_codes, last = summary(stdout)
        assert got_codes == codes, f"messages {got_codes}, expected {codes}"
        loaded = f"SDF design {design} loaded." if design else "SDF design loaded."
        assert last == [loaded, "done"], last
        values = objdump.read_image(os.path.join(d, "out.img")).time_values()
        for w in wanted:
            assert w in values, f"{w} not among {len(values)} values"
        for a in absent:
            assert a not in values, f"{a} among the values"
    return check


def netlist_of(path):
    with open(path, encoding="latin-1") as f:
        return sdf_netlist.netlist(f.read())


CASES = []
for name, options, codes, design, wanted, absent in FILES:
    path = os.path.join(SDF, name)
    text, top = netlist_of(path)
    for level in ([], ["-D0"], ["-D1"], ["-D2"]):
        CASES.append(Case(
            f"{name} {' '.join(options + level) or 'by default'}",
            run=["tarnlink", *options, *level, "-sdf", path, "out.img", "netlist.an", top],
            files={"netlist.vhd": text}, setup=SETUP, exit=0, present=["out.img"],
            check=expect(codes, design, wanted, absent)))

# A wildcard cell reaches the instances of its type in the given list, by
# component or by entity, and leaves the one inside block b alone; a path
# reaches that one.
WILDCARD_DESIGN = """library ieee;
use ieee.std_logic_1164.all;
use ieee.vital_timing.all;
entity inv is
  generic (tpd_a_z : VitalDelayType01 := (0 ns, 0 ns));
  port (a : in std_ulogic := '0'; z : out std_ulogic);
end inv;
architecture vital of inv is
begin
  z <= a after tpd_a_z(tr01);
end vital;

library ieee;
use ieee.std_logic_1164.all;
use ieee.vital_timing.all;
entity top is
end top;
architecture netlist of top is
  component inv
    generic (tpd_a_z : VitalDelayType01 := (0 ns, 0 ns));
    port (a : in std_ulogic := '0'; z : out std_ulogic);
  end component;
begin
  u1 : inv;
  b : block
  begin
    u2 : inv;
  end block;
  u3 : entity work.inv;
end netlist;
"""
WILDCARD_SDF = """(DELAYFILE (SDFVERSION "3.0") (DESIGN "top") (TIMESCALE 1ns)
 (CELL (CELLTYPE "INV") (INSTANCE *) (DELAY (ABSOLUTE (IOPATH a z (4:5:6)))))
 (CELL (CELLTYPE "INV") (INSTANCE b.u2) (DELAY (ABSOLUTE (IOPATH a z (7))))))
"""


def counted(value, times):
    def check(d):
        values = objdump.read_image(os.path.join(d, "out.img")).time_values()
        for v, n in zip(value, times):
            assert values.count(v) == n, f"{v} {values.count(v)} times, expected {n}"
    return check


CASES += [
    Case(f"a wildcard cell on component and entity instances at -D{level}",
         run=["tarnlink", f"-D{level}", "-sdf", "w.sdf", "out.img", "netlist.an", "top"],
         files={"netlist.vhd": WILDCARD_DESIGN, "w.sdf": WILDCARD_SDF}, setup=SETUP, exit=0,
         stdout=BANNER + "Design elaboration:\nloading netlist.an\nloading {D}/std_logic_1164.an\n"
                         "loading {D}/vital_timing.an\nReading w.sdf...\n\n"
                         'SDF design "top" loaded.\ndone\n',
         check=counted([[5 * NS, 5 * NS], [7 * NS, 7 * NS]], [2, 1]))
    for level in (0, 1, 2)
]

# Conditions with a unary operator written against their port ("~i1"): the
# netlist's generics carry the names tarnlink looks for, so both values land.
INVERTED_SDF = """(DELAYFILE (SDFVERSION "3.0") (DESIGN "top") (TIMESCALE 1ns)
 (CELL (CELLTYPE "DFF") (INSTANCE f1)
  (DELAY (ABSOLUTE (COND ~i1 (IOPATH (posedge clk) q (3:3:3) (5:5:5)))))
  (TIMINGCHECK (SETUP d (COND ~i1 (posedge clk)) (4:4:4)))))
"""
INVERTED_NETLIST, INVERTED_TOP = sdf_netlist.netlist(INVERTED_SDF)
CASES.append(Case("an inverted condition names its generics as tarnlink does",
                  run=["tarnlink", "-sdf", "c.sdf", "out.img", "netlist.an", INVERTED_TOP],
                  files={"netlist.vhd": INVERTED_NETLIST, "c.sdf": INVERTED_SDF}, setup=SETUP, exit=0,
                  check=expect({}, '"top"', [[3 * NS, 5 * NS], 4 * NS], [])))
