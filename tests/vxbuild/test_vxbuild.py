#!/usr/bin/env python3
"""Tests of the .vx fixture builder."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vxbuild  # noqa: E402
from vxbuild import (Vx, Block, Signal, Bit, Integer, Enum, Record, CArray, UArray, Access,  # noqa: E402
                     SubtypeRef, BuildError, w32)

HDR = 0xEC


class EmptyFixture(unittest.TestCase):
    def test_signature_and_records(self):
        data = Vx(header="hi").build()
        expected = (bytes.fromhex("8a4b311aeb05") + b"hi\0"
                    + w32(5) + w32(HDR) + w32(HDR) + bytes(HDR)   # code image: the header only
                    + w32(6) + w32(0) + b"D"                      # no identifiers, empty hierarchy
                    + w32(0)                                      # end of the load records
                    + w32(0)                                      # end of the kernel records
                    + w32(0xFFFFFFFF))                            # no processes
        self.assertEqual(data, expected)

    def test_header_constants_come_from_the_kernel_header(self):
        consts = dict(vxbuild.abi_constants())
        self.assertEqual(consts["SVC_WAIT_HEADER"], 0x18)
        self.assertEqual(consts["SVC_VITAL_CALC_DELAY"], 0xE8)
        self.assertEqual(consts["HDR_SIZE"], 0xEC)
        self.assertEqual(consts["IMP_SUSPEND_PROCESS"], 14)
        self.assertIn(".equ SVC_WAIT_ON, 0xa0\n", vxbuild.include_text())


class Linking(unittest.TestCase):
    def test_relocation_and_import_fixup_from_two_lines(self):
        vx = Vx(asm=".text\nentry: mov eax, [image+HDR_WAKE_REASON]\ncall vx_code_14\n")
        vx.start1 = ["entry"]
        data = vx.build()
        code = vx.data_size
        self.assertEqual(code, 0xF0)                        # header, padded to 16
        self.assertEqual(vx.symbols["entry"], code)
        self.assertEqual(vx.relocs, [code + 1])             # the displacement of the mov
        self.assertEqual(vx.imports, [(code + 6, 14)])      # the operand of the call
        img = vx.image
        self.assertEqual(img[code:code + 5], b"\xa1" + w32(0x08))
        self.assertEqual(img[code + 5:code + 10], b"\xe8" + w32(0))   # stored operand 0
        rel = vx.layout["relocations"]
        self.assertEqual(data[rel:rel + 12], w32(1) + w32(code + 1) + w32(0))
        imp = vx.layout["imports"]
        self.assertEqual(data[imp:imp + 16], w32(4) + w32(code + 6) + w32(14) + w32(0))
        self.assertEqual(data[vx.layout["starts"]:], w32(code) + w32(0xFFFFFFFF))

    def test_data_import_keeps_its_addend_and_cross_section_references_resolve(self):
        vx = Vx(asm="cell: .long target\n.text\ntarget: mov eax, [vx_data_1+4]\njmp cell\n")
        vx.build()
        code = vx.data_size
        self.assertEqual(vx.imports, [(code + 1, 1)])
        self.assertEqual(struct.unpack_from("<I", vx.image, code + 1)[0], 4)
        self.assertEqual(struct.unpack_from("<I", vx.image, HDR)[0], code)   # relocated word = offset
        self.assertIn(HDR, vx.relocs)
        jmp_operand = code + 6
        self.assertEqual(struct.unpack_from("<i", vx.image, jmp_operand)[0], HDR - (jmp_operand + 4))

    def test_own_code_pages_put_each_code_section_on_a_page_of_its_own(self):
        vx = Vx(asm="""
data_word: .long cells
.text
entry:  call dword ptr [image+SVC_WAIT_HEADER]
        ret
.section .cells, "awx", @progbits
cells:  .long 0
        jmp entry
""")
        vx.own_code_pages = True
        vx.build()
        placed = dict(vxbuild.abi_constants())["IMAGE_MAP_OFFSET"]  # in its mapping
        self.assertEqual((vx.data_size + placed) % 4096, 0)
        self.assertEqual(vx.symbols["entry"], vx.data_size)
        self.assertEqual((vx.symbols["cells"] + placed) % 4096, 0)
        self.assertEqual(vx.symbols["cells"] - vx.symbols["entry"], 4096)
        self.assertEqual(vx.relocs, [vx.symbols["data_word"], vx.data_size + 2])

    def test_rejected_references(self):
        for asm, message in [
            (".text\ncall vx_data_1\n", "data import 1 used as code"),
            (".text\nmov eax, offset vx_code_14\n", "code import 14 used as data"),
            (".text\ncall vx_code_1\n", "import 1 is a data import"),
            (".text\ncall vx_code_27\n", "no kernel import 27"),
            (".text\ncall vx_code_14+4\n", "plain call or jump"),
            (".text\ncall somewhere\n", "undefined symbol somewhere"),
            (".text\nmov eax, [\n", "assembler failed"),
        ]:
            with self.subTest(asm=asm):
                with self.assertRaises(BuildError) as ctx:
                    Vx(asm=asm).build()
                self.assertIn(message, str(ctx.exception))


class Descriptions(unittest.TestCase):
    def test_hierarchy_types_debug_lines_and_start_lists(self):
        vx = Vx(asm="clk: .byte 0\n.align 4\nvec: .long 0\ninst: .long 0\n"
                    ".text\np1: ret\np2: nop\nret\n")
        vx.ident(300, "top")
        vx.ident(7, "top.vhd")
        vx.hierarchy = [Block("top", [
            Signal("clk", Bit("bit"), place="clk", kind_code=3),
            Signal("v", CArray("bv", [(0, 0, 7)], Bit("bit")), place="vec", kind_code=3,
                   array=(0, 7, 0), pair=(5, 6)),
        ])]
        vx.types = [Integer("integer"), Enum("state", ["idle", "'a'"]),
                    Record("pair", [("x", Integer("integer")), ("y", SubtypeRef("small", "integer"))]),
                    UArray("bvu", 1, Bit("bit")), Access("ptr", Integer("integer"))]
        vx.debug_lines = [("p1", 3, "top.vhd", 1), ("p2", 1, "top.vhd", 0), (0x20000, 70000, "top.vhd", 0)]
        vx.start1 = ["p1"]
        vx.start2 = [("p2", "inst")]
        data = vx.build()
        ids = {t: i for i, t in vx.identifiers.items()}
        self.assertEqual(ids["top"], 300)
        self.assertEqual([ids[n] for n in ("clk", "bit", "v", "bv")], [1000, 1001, 1002, 1003])
        self.assertEqual(ids["top.vhd"], 7)
        clk, vec, inst = vx.symbols["clk"], vx.symbols["vec"], vx.symbols["inst"]
        p1, p2 = vx.symbols["p1"], vx.symbols["p2"]
        bit = w32(3) + w32(1001) + w32(0)
        hier = (b"B" + w32(300)
                + b"S" + w32(1000) + w32(0) + w32(clk + 1) + w32(0) + b"\x03" + w32(0) + w32(0) + bit
                + b"L" + w32(1002) + w32(0) + w32(vec + 1) + w32(0) + b"\x0b" + b"\x00" + w32(7) + w32(0)
                + w32(5) + w32(6) + w32(0) + w32(0)
                + w32(14) + w32(1003) + w32(0) + w32(1) + w32(0) + w32(0) + w32(7) + bit
                + b"E" + b"D")
        idents = data[vx.layout["identifiers"]:vx.layout["load_end"]]
        self.assertTrue(idents.endswith(hier))
        self.assertEqual(idents[:8], w32(6) + w32(len(vx.identifiers)))
        self.assertIn(w32(300) + b"top\0", idents)

        integer = w32(1) + w32(ids["integer"]) + w32(0)
        types = (integer
                 + w32(12) + w32(ids["state"]) + w32(0) + w32(ids["idle"]) + w32(134 + ord("a")) + w32(0)
                 + w32(13) + w32(ids["pair"]) + w32(0) + w32(ids["x"]) + integer
                 + w32(ids["y"]) + w32(11) + w32(ids["small"]) + w32(0) + w32(ids["integer"]) + w32(0)
                 + w32(15) + w32(ids["bvu"]) + w32(0) + w32(1) + bit
                 + w32(16) + w32(ids["ptr"]) + w32(0) + integer
                 + bytes(12))
        self.assertEqual(data[vx.layout["type_tables"]:vx.layout["kernel_end"]], w32(3) + types)

        self.assertEqual((p1, p2), (0x100, 0x101))
        f = 7
        debug = (w32(2) + w32(3)
                 + b"\xfe\x00\x01" + b"\x03" + bytes([f]) + b"\x01"
                 + b"\x01" + b"\xff" + w32(-2) + b"\x00" + b"\x00"
                 + b"\xff" + w32(0x20000 - p2) + b"\xff" + w32(69999) + b"\x00" + b"\x00")
        self.assertEqual(data[vx.layout["debug_lines"]:vx.layout["type_tables"]], debug)
        self.assertEqual(data[vx.layout["starts"]:],
                         w32(p1) + w32(0xFFFFFFFE) + w32(p2) + w32(inst) + w32(0xFFFFFFFF))


class Variants(unittest.TestCase):
    def test_broken_variants(self):
        good = Vx(asm=".text\nret\n").build()
        vx = Vx(asm=".text\nret\n")
        vx.signature = bytes.fromhex("8a4b311aeb04")
        self.assertEqual(vx.build(), good[:5] + b"\x04" + good[6:])
        vx = Vx(asm=".text\nret\n")
        vx.insert["load_end"] = w32(9)
        data = vx.build()
        self.assertEqual(data[vx.layout["load_end"] - 4:vx.layout["load_end"]], w32(9))
        self.assertEqual(len(data), len(good) + 4)
        vx = Vx(asm=".text\nret\n")
        vx.truncate = ("code_image", 20)
        data = vx.build()
        self.assertEqual(len(data), vx.layout["code_image"] + 20)
        vx = Vx()
        vx.extra_imports = [(4, 27)]
        data = vx.build()
        self.assertEqual(data[vx.layout["imports"]:vx.layout["identifiers"]], w32(4) + w32(4) + w32(27) + w32(0))

    def test_command_line(self):
        with tempfile.TemporaryDirectory() as d:
            desc = os.path.join(d, "f.py")
            with open(desc, "w") as f:
                f.write('vx = Vx(asm=".text\\nentry: ret\\n", header="cli")\nvx.start1 = ["entry"]\n')
            out = os.path.join(d, "f.vx")
            tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "vxbuild.py")
            subprocess.run([sys.executable, tool, desc, "-o", out, "--truncate", "header+2",
                            "--signature", "0102"], check=True)
            with open(out, "rb") as f:
                self.assertEqual(f.read(), b"\x01\x02cl")
            proc = subprocess.run([sys.executable, tool, "--inc"], capture_output=True, text=True, check=True)
            self.assertIn(".equ HDR_SIZE, 0xec", proc.stdout)


if __name__ == "__main__":
    unittest.main()
