"""The chain of make demo on the bundled example: examples/hello.vhd
analyzes and its top level elaborates through its configuration, and the
simulation executable assembled from examples/hello.s runs
examples/hello.tcl under orvtcl: the ring oscillator's s0 toggles every
5 ns, s1 and s2 follow it within the same time, the port u1/a is s0."""
import os
import sys

from e2e import Case

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
sys.path.insert(0, os.path.join(HERE, "..", "vxbuild"))
import vxbuild  # noqa: E402


def example(name):
    with open(os.path.join(EXAMPLES, name)) as f:
        return f.read()


def hello_vx():
    return vxbuild.load_description(os.path.join(EXAMPLES, "hello_vx.py")).build()


CASES = [
    Case("the example analyzes and its configured top level elaborates",
         files={"hello.vhd": example("hello.vhd")}, setup=[["tarnc", "hello.vhd"]],
         run=["tarnlink", "hello.img", "hello.an", "hello_cfg"], present=["hello.img"],
         stdout="Quenlake VHDL Tarn Version 4.0\nBuild Jul 25 2001.\n\n"
                "Design elaboration:\nloading hello.an\ndone\n"),
    Case("the example's executable runs the demo script",
         files={"hello.vx": hello_vx}, run=["orvtcl", "-q", "hello.vx"], stdin=example("hello.tcl"),
         stdout="/hello holds s0 s1 s2 u1/ u2/\n"
                "0 fs: s0 = '0', s1 = '1', s2 = '0', u1/a = '0'\n"
                "5 ns: s0 = '1', s1 = '0', s2 = '1', u1/a = '1'\n"
                "10 ns: s0 = '0', s1 = '1', s2 = '0', u1/a = '0'\n"
                "15 ns: s0 = '1', s1 = '0', s2 = '1', u1/a = '1'\n"
                "20 ns: s0 = '0', s1 = '1', s2 = '0', u1/a = '0'\n"),
]
