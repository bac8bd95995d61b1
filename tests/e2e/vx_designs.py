"""Designs of the simulator tables: the fixture builder, the assembler
macros of the kernel fixtures, and a case's files holding a design that is
built when the case runs."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "vxbuild"))
import vxbuild  # noqa: E402,F401

MACROS = open(os.path.join(HERE, "..", "kernel", "fixtures", "design_macros.s")).read()
STD_LOGIC = ["'U'", "'X'", "'0'", "'1'", "'Z'", "'W'", "'L'", "'H'", "'-'"]


def process_design(asm, header, start="p1", hierarchy=(), types=None, debug_lines=None):
    """D.vx: the macros and `asm`, one process starting at `start`."""
    def build():
        vx = vxbuild.Vx(asm=MACROS + asm, header=header)
        vx.hierarchy = list(hierarchy)
        vx.types = None if types is None else list(types)
        vx.debug_lines = debug_lines
        vx.start1 = [start] if isinstance(start, str) else list(start)
        return vx.build()
    return {"D.vx": build}
