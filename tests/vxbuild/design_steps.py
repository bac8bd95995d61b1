"""Straight-line designs for the simulator tests: one process that runs a
list of service calls at initialisation and then waits for ever.  The steps
print their results through TEXTIO (WRITE to a line, WRITELINE to
std_output), so tests compare the simulator's standard output.

    d = Steps()
    d.write(TEXTIO["integer"], 42, width=5)
    d.writeline()
    data = d.build()
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from vxbuild import Vx  # noqa: E402

MACROS = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "kernel", "fixtures",
                           "design_macros.s")).read()

# Kinds of textio_read and textio_write.
TEXTIO = {"bit": 0, "bit_vector": 1, "boolean": 2, "character": 3, "integer": 4, "real": 5, "string": 6,
          "time": 7}
GOOD = 256            # textio_read: a GOOD place is given
STD_OUTPUT = 1
UNITS = {"fs": 1, "ps": 10**3, "ns": 10**6, "us": 10**9, "ms": 10**12, "sec": 10**15, "min": 60 * 10**15,
         "hr": 3600 * 10**15}


def quote(text):
    return text.replace("\\", "\\\\").replace('"', '\\"')


class Steps:
    def __init__(self, header="steps"):
        self.header = header
        self.data = ["out_line: .long 0", "in_line: .long 0", "scratch: .space 64"]
        self.code = []
        self.count = 0
        self.types = None

    # data ------------------------------------------------------------------
    def label(self, prefix="d"):
        self.count += 1
        return f"{prefix}{self.count}"

    def datum(self, directive):
        """A data item; its address as an operand."""
        name = self.label()
        self.data += [".align 4", f"{name}: {directive}"]
        return f"offset {name}"

    @staticmethod
    def word(operand):
        """The word at an address operand ("offset name")."""
        return f"dword ptr [{operand.split()[-1]}]"

    def real(self, value):
        return self.datum(f".float {value!r}")

    def time(self, fs):
        return self.datum(f".quad {fs}")

    def string(self, text):
        """A string value (data, direction, low, high, length)."""
        name = self.label("s")
        self.data.append(f'STRING {name}, "{quote(text)}"')
        return f"offset {name}"

    def vector(self, elements, ascending=1, low=0):
        """A vector of one-byte elements as (data, direction, low, high, length)."""
        name = self.label("v")
        body = ", ".join(str(e) for e in elements) if elements else "0"
        self.data += [f"{name}_e: .byte {body}", ".align 4",
                      f"{name}: .long {name}_e, {ascending}, {low}, {low + len(elements) - 1}, {len(elements)}"]
        return f"offset {name}"

    def bits(self, text):
        return self.vector([int(c) for c in text])

    # code ------------------------------------------------------------------
    def asm(self, *lines):
        self.code += lines

    def call(self, target, *args):
        """A cdecl call of a header service ("SVC_...") or a code import (a number)."""
        for a in reversed(args):
            self.code.append(f"push {a}")
        if isinstance(target, int):
            self.code.append(f"call vx_code_{target}")
        else:
            self.code.append(f"call dword ptr [image+{target}]")
        if args:
            self.code.append(f"add esp, {4 * len(args)}")

    def write(self, kind, value, just=0, width=0, extra=0):
        self.call("SVC_TEXTIO_WRITE", kind, "offset out_line", value, just, width, extra)

    def text(self, text):
        if text:
            self.write(TEXTIO["string"], self.string(text))

    def writeline(self, file=STD_OUTPUT, line="out_line"):
        self.call("SVC_TEXTIO_WRITELINE", file, f"offset {line}")

    def say(self, text):
        """A whole line of text."""
        self.text(text)
        self.writeline()

    def write_eax(self, kind="integer"):
        self.write(TEXTIO[kind], "eax")

    def write_rest(self, line="in_line"):
        """The characters left in a line, between brackets."""
        self.text("[")
        self.write(TEXTIO["string"], f"dword ptr [{line}]")
        self.text("]")

    def print_array(self):
        """Prints the array value whose address is in eax as "low high length
        bits" (one-byte elements), or "null"."""
        view, skip, done = self.label("view"), self.label("nn"), self.label("na")
        self.data += [".align 4", f"{view}: .long 0, 0, 0, 0, 0"]
        self.asm("test eax, eax", f"jnz {skip}")
        self.say("null")
        self.asm(f"jmp {done}", f"{skip}:")
        for src, dst in ((0, 0), (8, 4), (12, 8), (16, 12), (20, 16)):
            self.asm(f"mov ecx, dword ptr [eax+{src}]", f"mov dword ptr [{view}+{dst}], ecx")
        for off in (8, 12, 16):
            self.write(TEXTIO["integer"], f"dword ptr [{view}+{off}]")
            self.text(" ")
        self.write(TEXTIO["bit_vector"], f"offset {view}")
        self.writeline()
        self.asm(f"{done}:")

    # building ----------------------------------------------------------------
    def vx(self):
        # The code starts on a page of its own: under an emulator, writes to
        # a page that holds translated code are slow.
        asm = MACROS + "\n".join(self.data) + "\n.balign 4096\n.text\nmain:\n        BEGIN_CODE\n" + \
            "\n".join("        " + c for c in self.code) + "\n        WAIT main, no_list\n        END_CODE\n"
        vx = Vx(asm=asm, header=self.header)
        vx.types = self.types
        vx.start1 = ["main"]
        return vx

    def build(self):
        return self.vx().build()

