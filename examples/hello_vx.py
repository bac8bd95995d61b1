# The simulation executable of hello.vhd's top level, for tests/vxbuild/vxbuild.py
# (which runs this description with its names in scope): no program of the
# tool chain writes *.vx, so the demo's executable is assembled from
# hello.s, written by hand for this design.
import os

HERE = os.path.dirname(os.path.abspath(__file__))
MACROS = os.path.join(HERE, "..", "tests", "kernel", "fixtures", "design_macros.s")
vx = Vx(asm=open(MACROS).read() + open(os.path.join(HERE, "hello.s")).read(), header="hello")


def bit(name, place):
    return Signal(name, Bit("bit"), place=place, kind_code=3)


vx.hierarchy = [Block("hello", [
    bit("s0", "s0"), bit("s1", "s1"), bit("s2", "s2"),
    Block("u1", [bit("a", "s0"), bit("y", "s1")]),
    Block("u2", [bit("a", "s1"), bit("y", "s2")]),
])]
vx.start1 = ["u1_rtl", "u2_rtl", "ring"]
