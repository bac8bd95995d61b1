"""Loading simulation executables: signature and version, the load records,
the kernel records and the start lists, and their fatal errors."""
import os
import struct
import sys

from e2e import Case

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "vxbuild"))
import vxbuild  # noqa: E402
from vxbuild import Bit, Block, CArray, NamedRef, Signal, Vx  # noqa: E402

BANNER = "Orvalis Batch Version 6.0\n"


def w32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def design(**broken):
    """A small design (a clock, a block, a vector) with `broken` set on the
    builder: signature, insert, omit, truncate, extra_imports, ..."""
    def build():
        vx = Vx(asm="""
clk_val: .byte 0
x_val:   .byte 0
.align 4
v_val:   .space 8
.text
proc:
    ret
""", header="e2e")
        vx.hierarchy = [Block("top", [
            Signal("clk", Bit("bit"), place="clk_val", kind_code=3),
            Block("u1", [Signal("x", Bit("bit"), place="x_val", kind_code=3)]),
            Signal("v", CArray("bit_vector", [(0, 0, 7)], Bit("bit")), place="v_val", kind_code=3,
                   array=(0, 7, 0)),
        ])]
        for key, value in broken.items():
            setattr(vx, key, value)
        return vx.build()
    return build


def variant(**fields):
    """An executable without code or processes, with `fields` set on the
    builder (hierarchy, types, identifiers, truncate, ...)."""
    def build():
        vx = Vx(header="e2e")
        for key, value in fields.items():
            setattr(vx, key, value)
        return vx.build()
    return build


def load(name, content, stdout, exit=1, stdin="exit\n"):
    return Case(name, run=["orvtcl", "B.vx"], files={"B.vx": content}, stdin=stdin,
                stdout=BANNER + stdout, exit=exit)


LOAD_BIN = "S0001 : Internal error: load_bin.\n"
INIT_KERNEL = "S0001 : Internal error: init_kernel.\n"
SIGNATURE = bytes(vxbuild.SIGNATURE)


CASES = [
    # Signature and version.
    Case("another format version", run=["orvtcl", "B1.vx"],
         files={"B1.vx": design(signature=SIGNATURE[:5] + b"\x04")}, stdout=BANNER + "S0032 : B1.vx was compiled with a previous incompatible version.\n", exit=1),
    Case("a text file is no executable", run=["orvtcl", "B2.vx"], files={"B2.vx": "entity e is end;\n"},
         stdout=BANNER + "S0011 : B2.vx is not a executable VHDL program.\n", exit=1),
    Case("an empty file is no executable", run=["orvtcl", "-q", "B2.vx"], files={"B2.vx": b""},
         stdout="S0011 : B2.vx is not a executable VHDL program.\n", exit=1),
    Case("the name in the message is the name as given", run=["orvtcl", "-q", "./d/B2.vx"],
         files={"d/B2.vx": SIGNATURE[:4]}, stdout="S0011 : ./d/B2.vx is not a executable VHDL program.\n", exit=1),
    load("the format bytes without a version byte", SIGNATURE[:5], LOAD_BIN),

    # The load records.
    load("the end record right after the header text", SIGNATURE + b"x\0" + w32(0), LOAD_BIN),
    load("an unknown load record tag", design(insert={"relocations": w32(7)}), LOAD_BIN),
    load("an import id 27", design(extra_imports=[(0x10, 27)]),
         "S0001 : Internal error: link_import_symbols.\n"),
    load("an import id 0", design(extra_imports=[(0x10, 0)]),
         "S0001 : Internal error: link_import_symbols.\n"),
    load("an import fix-up outside the image", design(extra_imports=[(0x7FFFFFF0, 3)]), LOAD_BIN),
    load("a relocation outside the image", design(extra_relocations=[0x10000]), LOAD_BIN),
    load("a relocation before the code image", SIGNATURE + b"\0" + w32(1) + w32(4) + w32(0) + w32(0), LOAD_BIN),
    load("a file cut inside the code image", design(truncate=("code_image", 40)), LOAD_BIN),
    load("a code image longer than the file", SIGNATURE + b"\0" + w32(5) + w32(0) + w32(0x7FFFFFFF) + b"abc",
         LOAD_BIN),
    load("a file cut inside the header text", SIGNATURE + b"e2e", LOAD_BIN),
    load("a file cut inside the identifiers", design(truncate=("identifiers", 10)), LOAD_BIN),
    load("a file cut inside a block of the hierarchy", design(truncate=("load_end", -8)), LOAD_BIN),
    load("a file cut before the hierarchy end", design(truncate=("load_end", -1)), LOAD_BIN),
    load("a file cut before the end record", design(truncate=("load_end", 2)), LOAD_BIN),
    load("an identifier of 1024 characters", variant(identifiers={7: "i" * 1024}), LOAD_BIN),
    load("an identifier of 1023 characters", variant(identifiers={7: "i" * 1023}), "ok\n", exit=0,
         stdin="puts ok\n"),
    load("a signal place outside the image",
         variant(hierarchy=[Block("top", [Signal("s", Bit("bit"), place=0x5000)])]),
         "S0001 : Internal error: link_hierarchy.\n"),

    # The kernel records and the start lists.
    load("an unknown kernel record tag", design(insert={"kernel_end": w32(9)}), INIT_KERNEL),
    load("a file cut inside the kernel records",
         variant(types=[vxbuild.Integer("integer")], truncate=("type_tables", 9)), INIT_KERNEL),
    load("a file cut before the kernel end record", design(omit={"kernel_end", "starts"}), INIT_KERNEL),
    load("a file cut inside the start lists", design(truncate=("starts", 2)), INIT_KERNEL),
    load("a start-list entry in the image's data", design(start1=["v_val"]), INIT_KERNEL),
    load("a start-list entry in the image header", design(start2=[(0, "v_val")]), INIT_KERNEL),
    load("a type reference that names no type", variant(types=[vxbuild.Access("p", NamedRef("nosuch"))]),
         "S0005 : Internal error : find_simtype.\n"),
    load("a record that contains itself", variant(types=[vxbuild.Record("r", [("f", NamedRef("r"))])]),
         "S0001 : Internal error: resolve_simtypes.\n"),

    # A good executable reaches the shell with its hierarchy.
    load("a design loads and reaches the shell", design(), "'0'\n'0' '0' '0' '0' '0' '0' '0' '0'\n", exit=0,
         stdin="puts [value top.u1.x]\nputs [value top.v]\nexit\n"),
    Case("a design loads and reaches the Tk shell", run=["orvrun", "-q", "B.vx"], files={"B.vx": design()},
         display=True, stdin="puts [value top.clk]\nexit\n", stdout="'0'\n"),
    load("a start list of list 2 entries", design(start1=[], start2=[("proc", "v_val")]), "ok\n", exit=0,
         stdin="puts ok\n"),
]
