"""VITAL acceleration in tarnlink: the blocks of VITAL_LEVEL0 and
VITAL_LEVEL1 architectures have their wire delays, path delays, timing
checks and tables rewritten unless -O0; a design without the attributes
gives the same image either way. The IEEE logic package and the VITAL 95
packages of the corpus are analysed into an ieee library first, each
package with its body in one design file."""
import os
import sys

from e2e import Case

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import objdump  # noqa: E402
from tarnlink_designs import BANNER, IEEE, corpus_root  # noqa: E402

VITAL = os.path.join(corpus_root(), "vital")
NETLIST = os.path.join(corpus_root(), "vital-netlist")
PACKAGES = [("std_logic_1164", IEEE, "std_logic_1164"), ("vital_timing", VITAL, "vital_timing"),
            ("vital_primitives", VITAL, "vital_primitives")]


def package_files(d):
    """Each package followed by its body in one file of the case directory."""
    for name, directory, stem in PACKAGES:
        with open(os.path.join(d, name + ".vhd"), "w") as out:
            for part in (stem, stem + "-body"):
                with open(os.path.join(directory, part + ".vhdl")) as f:
                    out.write(f.read() + "\n")


SETUP = [package_files] + [["tarnc", "-Oieee.lib", name + ".vhd"] for name, _, _ in PACKAGES] + [
    ["tarnc", "top.vhd"]]
LOADING = ("Design elaboration:\nloading top.an\nloading {D}/std_logic_1164.an\n"
           "loading {D}/vital_timing.an\n")


def cell(attributes=True, behavior=""):
    """A cell with a wire delay and a path delay, instantiated by top."""
    level = ("  attribute VITAL_LEVEL0 of inv : entity is TRUE;\n" if attributes else "")
    arch_level = ("  attribute VITAL_LEVEL1 of vital : architecture is TRUE;\n" if attributes else "")
    return f"""library ieee;
use ieee.std_logic_1164.all;
use ieee.vital_timing.all;
use ieee.vital_primitives.all;
entity inv is
  generic (tipd_a : VitalDelayType01 := (1 ns, 1 ns);
           tpd_a_z : VitalDelayType01 := (2 ns, 3 ns));
  port (a : in std_ulogic; z : out std_ulogic);
{level}end inv;

architecture vital of inv is
{arch_level}  signal a_ipd : std_ulogic := 'X';
  constant inv_tab : VitalTruthTableType(0 to 1, 0 to 1) := (
    ('0', '1'),
    ('1', '0'));
begin
  WireDelay : block
  begin
    w_1 : VitalWireDelay (a_ipd, a, tipd_a);
  end block;

  VITALBehavior : process (a_ipd)
    variable z_zd : std_ulogic;
    variable z_GlitchData : VitalGlitchDataType;
  begin
    z_zd := not a_ipd;
{behavior}    VitalPathDelay01 (OutSignal => z, OutSignalName => "z", OutTemp => z_zd,
                      Paths => (0 => (a_ipd'last_event, tpd_a_z, TRUE)),
                      GlitchData => z_GlitchData);
  end process;
end vital;

library ieee;
use ieee.std_logic_1164.all;
entity top is
end top;
architecture a of top is
  signal x, y : std_ulogic;
begin
  u1 : entity work.inv port map (a => x, z => y);
end a;
"""


def image_bytes(d, name):
    with open(os.path.join(d, name), "rb") as f:
        return f.read()


def same_images(d):
    assert image_bytes(d, "out.img") == image_bytes(d, "o0.img"), "the images differ"


def profile(image, name):
    """The profile number of the subprogram `name` of a design image."""
    profiles = {}
    for line in image.text.splitlines():
        words = line.split()
        if words[:1] == ["25"]:
            profiles[words[1]] = int(next(w for w in words if w.startswith("profile="))[8:])
    for line in image.text.splitlines():
        words = line.split()
        if words[:1] == ["47"] and f'"{name}"' in line and "kind=25" in words:
            return profiles[next(w for w in words if w.startswith("payload="))[8:]]
    raise AssertionError(f"no subprogram {name}")


def architecture_code(image):
    """The statements of the top architecture of a design image."""
    code = image.code()
    return code[code.index("architecture "):]


def accelerated(d):
    assert image_bytes(d, "out.img") != image_bytes(d, "o0.img"), "-O0 changed nothing"
    image = objdump.read_image(os.path.join(d, "out.img"))
    plain = objdump.read_image(os.path.join(d, "o0.img"))
    fast, slow = architecture_code(image), architecture_code(plain)
    assert "signal-assign delay=2" in fast and "signal-assign delay=2" not in slow
    assert '"SchedTime"' in fast and '"SchedTime"' not in slow, "no inline path delay"
    assert profile(image, "VitalGlitch") == -40
    assert profile(image, "VitalCalcDelay") == -44
    assert profile(plain, "VitalGlitch") > 0


def table_inline(d):
    code = architecture_code(objdump.read_image(os.path.join(d, "out.img")))
    assert "elsif -" in code, "no if chain ending in the 'X' branch"


def both_images(name, source, check, stdout=None, options=()):
    return Case(name, run=["tarnlink", *options, "out.img", "top.an", "top"], files={"top.vhd": source},
                setup=SETUP + [["tarnlink", *options, "-O0", "o0.img", "top.an", "top"]],
                stdout=stdout, exit=0, present=["out.img", "o0.img"], check=check)


DONE = BANNER + LOADING + "loading {D}/vital_primitives.an\ndone\n"

# Two component models of the corpus: a flip-flop with timing checks, a
# state table and a path delay, and an inverter.
BOARD = """library ieee;
use ieee.std_logic_1164.all;
entity top is
end top;
architecture a of top is
  signal d, clk, pre, clr, q, qn, y : std_logic;
begin
  f1 : entity work.std74 port map (Q => q, QNeg => qn, D => d, CLK => clk, PRENeg => pre, CLRNeg => clr);
  i1 : entity work.std04 port map (A => q, YNeg => y);
end a;
"""
MODELS = SETUP[:-1] + [["tarnc", "-Ofmf.lib", os.path.join(NETLIST, "fmf", f + ".vhd"), f + ".an"]
                       for f in ("gen_utils", "ff_package")] + [
    ["tarnc", "-Owork.lib", os.path.join(NETLIST, m + ".vhd"), m + ".an"] for m in ("std74", "std04")
] + [["tarnc", "top.vhd"], ["tarnlink", "-O0", "o0.img", "top.an", "top"]]


def models_accelerated(d):
    image = objdump.read_image(os.path.join(d, "out.img"))
    plain = objdump.read_image(os.path.join(d, "o0.img"))
    for routine, number in (("VitalGlitch", -40), ("VitalRecoveryRemovalCheck", -41),
                            ("VitalSetupHoldCheck", -42), ("VitalPeriodPulseCheck", -43)):
        assert profile(image, routine) == number, routine
        assert profile(plain, routine) > 0, routine
    fast, slow = architecture_code(image), architecture_code(plain)
    assert fast.count("signal-assign delay=2") == 5 and "signal-assign delay=2" not in slow
    assert fast.count('"SchedTime"') == 2, "two path delays inline"

CASES = [
    Case("the corpus flip-flop and inverter models",
         run=["tarnlink", "out.img", "top.an", "top"], files={"top.vhd": BOARD}, setup=MODELS,
         exit=0, present=["out.img", "o0.img"], check=models_accelerated),
    both_images("without VITAL attributes -O0 changes nothing", cell(attributes=False),
                same_images, stdout=DONE),
    both_images("a VITAL_LEVEL1 cell: a transport assignment, the path delay inline, the "
                "built-ins", cell(), accelerated, stdout=DONE),
    both_images("a truth table of the cell", cell(behavior="    z_zd := VitalTruthTable(inv_tab, "
                                                           "(0 => a_ipd));\n"),
                lambda d: accelerated(d) or table_inline(d), stdout=DONE),
    both_images("a cell kept as an instance at level 1 is accelerated in its flattened copy",
                cell(), accelerated, stdout=DONE, options=["-D1", "-fn"]),
    Case("'Z' in an input column of a truth table is an error",
         run=["tarnlink", "out.img", "top.an", "top"],
         files={"top.vhd": cell(behavior="    z_zd := VitalTruthTable(inv_tab, (0 => a_ipd));\n")
                .replace("('1', '0'));", "('Z', '0'));")},
         setup=SETUP, exit=1, absent=["out.img"],
         stdout=BANNER + LOADING + "loading {D}/vital_primitives.an\n"
         "{D}/top.vhd(29) : Error C0197 : Invalid VITAL Truth Table.\n1 error(s)\n"),
]
