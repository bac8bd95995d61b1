"""The sampling profiler of orvrun and orvtcl (-p): samples of a busy
design are reported by source line when the program ends."""
import re

from e2e import Case
from vx_designs import process_design


def busy():
    """A process whose line 5 counts down from 300 million at start-up."""
    return process_design("""
.text
p1:     push ebp
        mov ebp, esp
        mov ecx, 300000000
l4:
1:      dec ecx
        jnz 1b
l5:     WAIT p1_end, no_list
        pop ebp
        ret
l6:
p1_end: ret
""", "busy", debug_lines=[("l4", 4, "top.vhd", 1), ("l5", 5, "top.vhd", 0), ("l6", 6, "top.vhd", 0)])


def report_adds_up(d, bindir, text):
    """The lines by source position add up to the samples in the design's
    code, and the busy line has most of them."""
    lines = text.splitlines()
    total = re.fullmatch(r"Total samples: (\d+)", lines[0])
    inside = re.fullmatch(r"No\. in VHDL code: (\d+) \((\d+)%\)", lines[1])
    assert total and inside, text
    counts = [re.fullmatch(r"(\S+) (\d+) \((\d+)%\)", line) for line in lines[2:]]
    assert all(counts), text
    assert sum(int(m.group(2)) for m in counts) == int(inside.group(1)), text
    assert int(inside.group(1)) <= int(total.group(1)), text
    assert counts[0].group(1) == "top.vhd:5", text


CASES = [
    Case("-p reports the samples of the design's code by source line",
         run=["orvtcl", "-q", "-p", "D.vx"], files=busy(), check=report_adds_up),
]
