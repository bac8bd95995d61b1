"""SDF back-annotation by tarnlink -sdf: values of IOPATH, PORT and timing
check entries stored into the VITAL generics of a cell written as a block
statement, min/typ/max selection and scaling, and the warnings and errors of
entries that the design or VITAL cannot take. The VITAL timing package is
analysed from the corpus into an ieee library first."""
import os
import sys

from e2e import Case

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import objdump  # noqa: E402
from tarnlink_designs import BANNER, FAILED, IEEE, corpus_root  # noqa: E402

VITAL = os.path.join(corpus_root(), "vital")
SETUP = [["tarnc", "-Oieee.lib", f"{IEEE}/std_logic_1164.vhdl", "std_logic_1164.an"],
         ["tarnc", "-Oieee.lib", os.path.join(VITAL, "vital_timing.vhdl"), "vital_timing.an"],
         ["tarnc", "top.vhd"]]

# The cell u1: its delays are VITAL generics of the block.
TOP = """library ieee;
use ieee.std_logic_1164.all;
use ieee.vital_timing.all;
entity top is
end top;

architecture a of top is
  signal x, y : std_ulogic;
  signal v : std_logic_vector(0 to 3);
begin
  u1 : block
    generic (tpd_a_z : VitalDelayType01 := (0 ns, 0 ns);
             tipd_a : VitalDelayType := 0 ns;
             tpd_d_z : VitalDelayArrayType01(0 to 3);
             tsetup_a_z_noedge_posedge : VitalDelayType := 0 ns;
             tipd_n : integer := 0);
    generic map (tpd_a_z => (5 ns, 6 ns), tipd_a => open,
                 tpd_d_z => (others => (0 ns, 0 ns)), tsetup_a_z_noedge_posedge => 1 ns, tipd_n => 3);
    port (a : in std_ulogic; d : in std_logic_vector(0 to 3); z : out std_ulogic);
    port map (a => x, d => v, z => y);
  begin
    z <= a after tpd_a_z(tr01);
  end block;
end a;
"""


def sdf(entries, instance="u1", header='(DESIGN "top")\n (TIMESCALE 1ns)'):
    return (f'(DELAYFILE\n (SDFVERSION "3.0")\n {header}\n (CELL (CELLTYPE "inv") '
            f"(INSTANCE {instance})\n  {entries}))\n")


IOPATH = "(DELAY (ABSOLUTE (IOPATH a z (1:2:3))))"

LOADING = ("Design elaboration:\nloading top.an\nloading {D}/std_logic_1164.an\n"
           "loading {D}/vital_timing.an\n")


def loaded(file="t.sdf", middle=""):
    return (BANNER + LOADING + f"Reading {file}...\n\n" + middle + 'SDF design "top" loaded.\ndone\n')


def failed(middle, errors, file="t.sdf"):
    return BANNER + LOADING + f"Reading {file}...\n\n" + middle + f"{errors} error(s)\n"


def time_values(d):
    """The values of the anonymous time constants of the image, in fs."""
    return objdump.read_image(os.path.join(d, "out.img")).time_values()


def holds(*wanted, absent=()):
    def check(d):
        values = time_values(d)
        for w in wanted:
            assert w in values, f"{w} not among {values}"
        for a in absent:
            assert a not in values, f"{a} among {values}"
    return check


def annotated(name, entries, stdout, options=(), check=None, sdf_text=None):
    return Case(name, run=["tarnlink", *options, "-sdf", "t.sdf", "out.img", "top.an", "top"],
                files={"top.vhd": TOP, "t.sdf": sdf_text or sdf(entries)}, setup=SETUP,
                stdout=stdout, exit=0, present=["out.img"], check=check)


def refused(name, entries, stdout, options=("-sdf", "t.sdf"), sdf_text=None):
    return Case(name, run=["tarnlink", *options, "out.img", "top.an", "top"],
                files={"top.vhd": TOP, "t.sdf": sdf_text or sdf(entries)}, setup=SETUP,
                stdout=stdout, exit=1, absent=["out.img"])


NS = 1e6
CASES = [
    annotated("an IOPATH triple stores the typical value by default", IOPATH, loaded(),
              check=holds([2 * NS, 2 * NS], absent=[[5 * NS, 6 * NS]])),
    annotated("-max takes the maximum", IOPATH, loaded(), options=["-max"],
              check=holds([3 * NS, 3 * NS])),
    annotated("-min takes the minimum", IOPATH, loaded(), options=["-min"],
              check=holds([1 * NS, 1 * NS])),
    Case("without -sdf the generic keeps its actual",
         run=["tarnlink", "out.img", "top.an", "top"], files={"top.vhd": TOP}, setup=SETUP,
         stdout=BANNER + LOADING + "done\n", present=["out.img"],
         check=holds(absent=[[2 * NS, 2 * NS], [1 * NS, 1 * NS], [3 * NS, 3 * NS]])),
    annotated("two values spread over rise and fall, a PORT delay onto an open actual",
              "(DELAY (ABSOLUTE (IOPATH a z (1) (4)) (PORT a (7))))", loaded(),
              check=holds([1 * NS, 4 * NS], 7 * NS)),
    annotated("an INCREMENT adds to the actual's own values",
              "(DELAY (INCREMENT (IOPATH a z (1))))", loaded(), check=holds([6 * NS, 7 * NS])),
    annotated("an indexed port fills its element of an array generic",
              "(DELAY (ABSOLUTE (IOPATH d[2] z (1) (2))))", loaded(),
              check=holds([0, 0, 0, 0, 1 * NS, 2 * NS, 0, 0])),
    annotated("a timing check replaces the actual", "(TIMINGCHECK (SETUP a (posedge z) (4)))", loaded(),
              check=holds(4 * NS)),
    annotated("a TIMESCALE of 10 ps", IOPATH, loaded(),
              sdf_text=sdf(IOPATH, header='(DESIGN "top")\n (TIMESCALE 10ps)'),
              check=holds([2e4, 2e4])),
    annotated("warnings do not fail the run",
              "(DELAY (ABSOLUTE (IOPATH q z (1)) (PORT n (1))))",
              loaded(middle="Warning C0009 : SDF generic tpd_q_z not found.\n"
                            "Warning C0010 : SDF generic tipd_n has non-VITAL type.\n")),
    annotated("an instance not found is a warning", IOPATH,
              loaded(middle="Warning C0194: SDF instance u9.x not found.\n"),
              sdf_text=sdf(IOPATH, instance="u9.x")),
    refused("an SDF file that cannot be opened", IOPATH,
            BANNER + LOADING + "Reading none.sdf...\n\n"
            "Error C0142 : Could not open SDF file.\nError Aborting compile.\n",
            options=("-sdf", "none.sdf")),
    refused("an instance path naming no block", IOPATH,
            BANNER + LOADING + "Error C0195 : SDF instance path u9 not found.\n"
            "Error Aborting compile.\n", options=("-sdf", "u9=t.sdf")),
    refused("PATHPULSE is refused", "(DELAY (PATHPULSE a z (1)))",
            failed("Error C0193 : PATHPULSE is not supported by VITAL 95.\n", 1)),
    refused("a scalar generic with an indexed port and too many values",
            "(DELAY (ABSOLUTE (IOPATH a[1] z (1)) (IOPATH a z (1) (1) (1) (1) (1) (1) (1) (1) "
            "(1) (1) (1) (1) (1))))",
            failed("Error C0191 : tpd_a_z type does not match SDF file.\n"
                   "Error C0191 : tpd_a_z type does not match SDF file.\n", 2)),
    refused("a port element outside the generic's range", "(DELAY (ABSOLUTE (IOPATH d[7] z (1))))",
            failed("Error C0191 : tpd_d_z type does not match SDF file.\n", 1)),
    refused("syntax errors are reported entry by entry and nothing is annotated",
            "(DELAY (ABSOLUTE (BOGUS 1)\n  (IOPATH a z (1))\n  (NOPE)))",
            failed("Error SDF syntax error on line 6.\n"
                   "    Not expecting [name] skipping input up to [)].\n"
                   "Error SDF syntax error on line 8.\n"
                   "    Not expecting [name] skipping input up to [)].\n", 2)),
] + [
    # Files written by timing tools: read without errors; their cells name
    # instances this design lacks, which are warnings only.
    Case(f"the corpus file {name} is read and its cells looked up",
         run=["tarnlink", "-sdf", os.path.join(corpus_root(), "sdf", name), "out.img", "top.an",
              "top"],
         files={"top.vhd": TOP}, setup=SETUP, exit=0, present=["out.img"])
    for name in sorted(os.listdir(os.path.join(corpus_root(), "sdf"))) if name.endswith(".sdf")
]
