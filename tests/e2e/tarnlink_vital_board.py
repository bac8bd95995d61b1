"""A board of real VITAL component models (the Free Model Foundry 74-series
parts of the corpus, analysed in the order of their order file): four
counter stages of a 74163 counter, four 7474 flip-flops, four 7404
inverters and four 7400 NAND gates each, 52 instances, some by component
and some by entity. It elaborates with and without -O0, and with an SDF
file made of the models' own timing data (one part number's values per
instance) at every elaboration level. Timing checks written without edges
name generics with "_noedge" suffixes, which these models do not declare
(C0009)."""
import os
import re
import sys

from e2e import Case, corpus_root

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import objdump  # noqa: E402
from tarnlink_designs import IEEE  # noqa: E402
from tarnlink_sdf_netlists import summary  # noqa: E402

MODELS = os.path.join(corpus_root(), "vital-netlist")
STAGES = 4


def analysis_steps():
    """The IEEE packages, then the order file's entries."""
    steps = [["tarnc", "-Oieee.lib", f"{IEEE}/{f}.vhdl", f"{f}.an"]
             for f in ("std_logic_1164", "std_logic_1164-body", "numeric_std", "numeric_std-body")]
    with open(os.path.join(MODELS, "order.txt")) as f:
        for line in f:
            words = line.split("#")[0].split()
            if len(words) == 2 and words[0] != "top":
                name = os.path.splitext(os.path.basename(words[1]))[0]
                steps.append(["tarnc", f"-O{words[0]}.lib", os.path.join(MODELS, words[1]), f"{name}.an"])
    return steps + [["tarnc", "-Owork.lib", "board.vhd", "board.an"]]


def interface(model):
    """The generic and port clauses of a model's entity, for its component."""
    with open(os.path.join(MODELS, f"{model}.vhd"), encoding="latin-1") as f:
        text = f.read()
    body = re.search(rf"ENTITY {model} IS(.*?)ATTRIBUTE", text, re.S | re.I).group(1)
    return re.sub(r"--[^\n]*", "", body)


def board():
    """Stage s: counter s_cnt enabled by the previous stage's carry, flip-flops
    s_ffI registering its outputs, inverters s_invI and NAND gates s_nandI."""
    signals = ", ".join(f"q{s}_{i}, r{s}_{i}, n{s}_{i}, y{s}_{i}" for s in range(STAGES) for i in range(4))
    carries = ", ".join(f"rco{s}" for s in range(STAGES))
    out = ["library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.vital_timing.all;\n"
           "library fmf;\nuse fmf.gen_utils.all;\n"
           "entity board is\nend board;\n\narchitecture wiring of board is\n"]
    for model in ("std00", "std04"):
        out.append(f"  component {model}{interface(model)}  end component;\n")
    out.append(f"  signal clk, clr : std_logic := '0';\n  signal one : std_logic := '1';\n"
               f"  signal zero : std_logic := '0';\n  signal {signals} : std_logic;\n"
               f"  signal {carries} : std_logic;\nbegin\n"
               "  clk <= not clk after 50 ns;\n  clr <= '1' after 120 ns;\n")
    for s in range(STAGES):
        enable = "one" if s == 0 else f"rco{s - 1}"
        q = [f"q{s}_{i}" for i in range(4)]
        out.append(f"  s{s}_cnt : entity work.std163 port map (P3 => zero, P2 => zero, P1 => zero, "
                   f"P0 => zero, CLRNeg => clr, CLK => clk, LDNeg => one, ENT => {enable}, ENP => one, "
                   f"Q3 => {q[3]}, Q2 => {q[2]}, Q1 => {q[1]}, Q0 => {q[0]}, RCO => rco{s});\n")
        for i in range(4):
            out.append(f"  s{s}_ff{i} : entity work.std74 port map (Q => r{s}_{i}, QNeg => open, "
                       f"D => {q[i]}, CLK => clk, PRENeg => one, CLRNeg => clr);\n"
                       f"  s{s}_inv{i} : std04 port map (A => r{s}_{i}, YNeg => n{s}_{i});\n"
                       f"  s{s}_nand{i} : std00 port map (A => n{s}_{i}, B => {q[i]}, YNeg => y{s}_{i});\n")
    out.append("end wiring;\n")
    return "".join(out)


def timings(model):
    """The SDF fragments of a model's timing file, one per part number."""
    with open(os.path.join(MODELS, f"{model}.ftm"), encoding="latin-1") as f:
        return re.findall(r"<TIMING>(.*?)</TIMING>", f.read(), re.S | re.I)


def board_sdf():
    """Each counter, flip-flop and NAND gate with the values of one part number
    (the n-th of its model's file); the inverters by a wildcard cell; the
    wires from the inverters into the NAND gates as INTERCONNECT entries."""
    cells = [f'(CELL (CELLTYPE "std04") (INSTANCE *)\n{timings("std04")[0]})']
    n = 0
    for s in range(STAGES):
        parts = timings("std163")
        cells.append(f'(CELL (CELLTYPE "std163") (INSTANCE s{s}_cnt)\n{parts[s % len(parts)]})')
        for i in range(4):
            n += 1
            for model, label in (("std74", f"s{s}_ff{i}"), ("std00", f"s{s}_nand{i}")):
                parts = timings(model)
                cells.append(f'(CELL (CELLTYPE "{model}") (INSTANCE {label})\n{parts[n % len(parts)]})')
            cells.append(f'(CELL (CELLTYPE "board") (INSTANCE s{s}_nand{i})\n (DELAY (ABSOLUTE '
                         f'(INTERCONNECT s{s}_inv{i}/YNeg s{s}_nand{i}/A (0.5:1:1.5)))))')
    return ('(DELAYFILE\n (SDFVERSION "3.0")\n (DESIGN "board")\n (DIVIDER /)\n (TIMESCALE 1ns)\n'
            + "\n".join(cells) + "\n)\n")


def no_edge_checks():
    """Timing checks of the SDF file written without an edge on either port."""
    return len(re.findall(r"\((?:SETUP|HOLD|RECOVERY)\s+\w+\s+\w+\s", board_sdf()))


NS = 1e6
FILES = {"board.vhd": board(), "board.sdf": board_sdf()}


def elaborated(codes, wanted=()):
    def check(d, bindir, stdout):
        got, last = summary(stdout)
        assert got == codes, f"messages {got}, expected {codes}"
        assert last[-1] == "done", last
        values = objdump.read_image(os.path.join(d, "out.img")).time_values()
        for w in wanted:
            assert w in values, f"{w} not among {len(values)} values"
    return check


# s0_ff0 takes std74's second part number: IOPATH CLK Q (1.5:5.4:7.5) (1.5:5:6.9);
# the inverters the first of std04: IOPATH A YNeg (7:12:22) (5:8:15).
ANNOTATED = [[5.4 * NS, 5 * NS], [12 * NS, 8 * NS], [1 * NS, 1 * NS]]
CASES = [
    Case(f"the board elaborates {' '.join(options) or 'by default'}",
         run=["tarnlink", *options, "out.img", "board.an", "board"], files=FILES,
         setup=analysis_steps(), exit=0, present=["out.img"], timeout=120,
         check=elaborated({}))
    for options in ([], ["-O0"])
] + [
    Case(f"the board with its SDF file {' '.join(options) or 'by default'}",
         run=["tarnlink", *options, "-sdf", "board.sdf", "out.img", "board.an", "board"],
         files=FILES, setup=analysis_steps(), exit=0, present=["out.img"], timeout=120,
         check=elaborated({"Warning C0009": no_edge_checks()}, ANNOTATED))
    for options in ([], ["-O0"], ["-D0"], ["-D1"], ["-D1", "-O0"])
]
