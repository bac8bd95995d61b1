"""TEXTIO, VHDL files, the arithmetic imports and the array operations under
orvtcl. Each design runs its steps at initialisation and prints through
WRITE and WRITELINE to std_output."""
import os
import struct
import sys

from e2e import Case

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "vxbuild"))
from design_steps import GOOD, TEXTIO, UNITS, Steps  # noqa: E402
from vxbuild import Bit, CArray, File, Integer, NamedRef, Record, Time, UArray  # noqa: E402

RUN = ["orvtcl", "-q", "D.vx"]
T = TEXTIO

# ---------------------------------------------------------------- WRITE
# (kind, value, justification (1 left), width, digits or unit, text)
REAL, TIME = "real", "time"
WRITES = [
    ("integer", 42, 0, 0, 0, "42"),
    ("integer", -7, 0, 5, 0, "   -7"),
    ("integer", 42, 1, 5, 0, "42   "),
    ("integer", -2147483648, 0, 0, 0, "-2147483648"),
    (REAL, 100.0, 0, 0, 0, "1E+02"),
    (REAL, 1.5, 0, 0, 0, "1.5E+00"),
    (REAL, -0.125, 0, 0, 0, "-1.25E-01"),
    (REAL, 1.5, 0, 10, 0, "   1.5E+00"),
    (REAL, 1.5, 1, 10, 0, "1.5E+00   "),
    (REAL, 100.0, 0, 8, 2, "  100.00"),
    (REAL, 3.25, 1, 9, 3, "3.250    "),
    (REAL, 2.5, 0, 0, 1, "2.5"),
    (TIME, 1500 * UNITS["ps"], 0, 0, "ns", "1.5 ns"),
    (TIME, 1500 * UNITS["ps"], 1, 10, "ns", "1.5 ns    "),
    (TIME, 1500 * UNITS["ps"], 0, 10, "ns", "    1.5 ns"),
    (TIME, 1500 * UNITS["ps"], 1, 4, "ns", "1.5 ns"),
    (TIME, 6, 0, 0, "fs", "6 fs"),
    (TIME, 5 * UNITS["ps"], 0, 0, "ps", "5 ps"),
    (TIME, 4 * UNITS["us"], 0, 0, "us", "4 us"),
    (TIME, 3 * UNITS["ms"], 0, 0, "ms", "3 ms"),
    (TIME, 2 * UNITS["sec"], 0, 0, "sec", "2 sec"),
    (TIME, 90 * UNITS["sec"], 0, 0, "min", "1.5 min"),
    (TIME, 2 * UNITS["hr"], 0, 0, "hr", "2 hr"),
    (TIME, 123456789, 0, 0, "ns", "123.457 ns"),
    ("boolean", 1, 0, 0, 0, "TRUE"),
    ("boolean", 0, 1, 7, 0, "FALSE  "),
    ("character", ord("x"), 0, 3, 0, "  x"),
    ("bit", 1, 0, 0, 0, "1"),
    ("bit", 0, 0, 3, 0, "  0"),
    ("string", "hello", 0, 0, 0, "hello"),
    ("string", "hello", 0, 8, 0, "   hello"),
    ("string", "hello", 1, 8, 0, "hello   "),
    ("string", "", 0, 2, 0, "  "),
    ("bit_vector", "1011", 0, 0, 0, "1011"),
    ("bit_vector", "01", 1, 4, 0, "01  "),
    # Texts longer than 1023 characters are cut to 1023.
    ("string", "ab" * 700, 0, 0, 0, ("ab" * 700)[:1023]),
    ("integer", 5, 0, 5000, 0, " " * 1023),
    ("integer", 5, 1, 5000, 0, "5" + " " * 1022),
]


def write_value(d, kind, value, extra):
    if kind == REAL:
        return d.real(value), extra
    if kind == TIME:
        return d.time(value), d.time(UNITS[extra])
    if kind == "string":
        return d.string(value), 0
    if kind == "bit_vector":
        return d.bits(value), 0
    return value, extra


def writes():
    d = Steps("writes")
    for kind, value, just, width, extra, _ in WRITES:
        operand, extra_operand = write_value(d, kind, value, extra)
        d.text("[")
        d.write(T[kind], operand, just, width, extra_operand)
        d.text("]")
        d.writeline()
    # Two WRITEs append to one line; a WRITELINE of a null line is empty.
    d.write(T["integer"], 1)
    d.write(T["integer"], 2)
    d.writeline()
    d.writeline()
    return d.build()


# WRITELINE writes at most 1023 characters of a line.
WRITTEN = "".join(f"[{text}]"[:1023] + "\n" for *_, text in WRITES) + "12\n\n"

# ---------------------------------------------------------------- READ
# (kind, line, how the value prints, printed result): the digits of a real,
# the unit of a time, the initial value of a character, string or vector.
# A failed READ leaves the value as it was (0 for the other kinds).
READS = [
    ("integer", "  -12abc", None, "-12|TRUE|abc"),
    ("integer", "+7", None, "7|TRUE|"),
    ("integer", "abc", None, "0|FALSE|abc"),
    ("integer", "99999999999", None, "0|FALSE|99999999999"),
    ("real", "1.5e3 x", 1, "1500.0|TRUE| x"),
    ("real", "-.25", 2, "-0.25|TRUE|"),
    ("real", "e5", 2, "0.00|FALSE|e5"),
    ("boolean", "TRUEX", None, "TRUE|TRUE|X"),
    ("boolean", " false", None, "FALSE|TRUE|"),
    ("boolean", "maybe", None, "FALSE|FALSE|maybe"),
    ("character", " x", "#", " |TRUE|x"),
    ("character", "", "#", "#|FALSE|"),
    ("bit", " 1x", None, "1|TRUE|x"),
    ("bit", "2", None, "0|FALSE|2"),
    ("bit_vector", " 1011 9", "0000", "1011|TRUE| 9"),
    ("bit_vector", "101", "0000", "0000|FALSE|101"),
    ("string", "abcdef", "###", "abc|TRUE|def"),
    ("string", "abc", "#####", "abc  |FALSE|abc"),
    ("time", "10 ns rest", "ns", "10 ns|TRUE| rest"),
    ("time", "1.5 us", "ns", "1500 ns|TRUE|"),
    ("time", "5 NS", "ns", "5 ns|TRUE|"),
    ("time", "ns", "ns", "1 ns|TRUE|"),
    ("time", "min", "sec", "60 sec|TRUE|"),
    ("time", "5 xyz", "ns", "0 ns|FALSE|5 xyz"),
    ("time", "abc", "ns", "0 ns|FALSE|abc"),
]


def reads():
    d = Steps("reads")
    d.asm("push 0", "push 1", f"push {d.string('in.txt')}",
          "call dword ptr [image+SVC_DECLARE_VHDL_FILE]", "add esp, 12", "mov dword ptr [infile], eax")
    d.data.append("infile: .long 0\ngood: .long 0")
    for kind, _, show, _ in READS:
        first = ord(show) if kind == "character" else 0
        d.asm(f"mov dword ptr [scratch], {first}", "mov dword ptr [scratch+4], 0")
        place, value = "offset scratch", "dword ptr [scratch]"
        if kind in ("string", "bit_vector"):
            place = value = d.string(show) if kind == "string" else d.bits(show)
        d.call("SVC_TEXTIO_READLINE", "dword ptr [infile]", "offset in_line")
        d.call("SVC_TEXTIO_READ", T[kind] | GOOD, "offset in_line", place, "offset good")
        if kind == "real":
            d.write(T["real"], "offset scratch", 0, 0, show)
        elif kind == "time":
            d.write(T["time"], "offset scratch", 0, 0, d.time(UNITS[show]))
        else:
            d.write(T[kind], value)
        d.text("|")
        d.write(T["boolean"], "dword ptr [good]")
        d.text("|")
        d.write(T["string"], "dword ptr [in_line]")
        d.writeline()
    # A line of 1500 characters comes in pieces of 1023 and 477; past the
    # end READLINE gives empty lines and ENDFILE is true.
    for _ in range(3):
        d.call("SVC_VHDL_ENDFILE", "dword ptr [infile]")
        d.write(T["boolean"], "eax")
        d.text(" ")
        d.call("SVC_TEXTIO_READLINE", "dword ptr [infile]", "offset in_line")
        d.asm("mov eax, dword ptr [in_line]", "mov eax, dword ptr [eax+16]")
        d.write(T["integer"], "eax")
        d.writeline()
    d.call("SVC_TEXTIO_READLINE", "dword ptr [infile]", "offset in_line")
    d.call("SVC_VHDL_ENDFILE", "dword ptr [infile]")
    d.write(T["boolean"], "eax")
    d.text(" [")
    d.write(T["string"], "dword ptr [in_line]")
    d.text("]")
    d.writeline()
    # A READ of a null line fails.
    d.asm("mov dword ptr [in_line], 0")
    d.call("SVC_TEXTIO_READ", T["integer"] | GOOD, "offset in_line", "offset scratch", "offset good")
    d.write(T["boolean"], "dword ptr [good]")
    d.writeline()
    return d.build()


READ_INPUT = "".join(line + "\n" for _, line, _, _ in READS) + "x" * 1500 + "\r\n"
READ_OUTPUT = "".join(text + "\n" for *_, text in READS) + "FALSE 1023\nFALSE 477\nTRUE 0\nTRUE []\nFALSE\n"


def console():
    """READLINE from std_input (file 0), then the shell reads the rest."""
    d = Steps("console")
    for _ in range(2):
        d.call("SVC_TEXTIO_READLINE", 0, "offset in_line")
        d.text("<")
        d.write(T["string"], "dword ptr [in_line]")
        d.text(">")
        d.writeline()
    return d.build()


def unopened():
    """READLINE and WRITELINE on numbers that name no open file."""
    d = Steps("unopened")
    d.call("SVC_TEXTIO_READLINE", 7, "offset in_line")
    d.text("x")
    d.writeline(7)
    d.asm("mov dword ptr [out_line], 0")
    d.say("after")
    return d.build()


CASES = [
    Case("WRITE of every kind, justified and in widths", run=RUN, files={"D.vx": writes}, stdout=WRITTEN),
    Case("READ of every kind, good and malformed, and READLINE past the end", run=RUN,
         files={"D.vx": reads, "in.txt": READ_INPUT}, stdout=READ_OUTPUT),
    Case("READLINE from std_input shares the shell's input", run=RUN, files={"D.vx": console},
         stdin="first line\nsecond\nputs [get_time]\n", stdout="<first line>\n<second>\n0 fs\n"),
    Case("READLINE from std_input at the end of the input is empty", run=RUN, files={"D.vx": console},
         stdin="only\n", stdout="<only>\n<>\n"),
    Case("lines of unopened files are reported and nothing halts", run=RUN, files={"D.vx": unopened},
         stdout="Error S0017 : Attempt to read an unopened file.\n"
                "Error S0017 : Attempt write to an unopened file.\nafter\n"),
]

# ---------------------------------------------------------------- binary files
# A record of an integer a, a bit vector b (0 to 3) and a time c; in memory
# the fields lie in the descriptor's field-list order: c, b, a.
REC_TYPES = [
    Record("rec", [("a", Integer("integer")), ("b", CArray("bv4", [(1, 0, 3)], Bit("bit"))), ("c", Time("time"))]),
    File("rec_file", NamedRef("rec")),
]


def print_record(d, place):
    d.write(T["integer"], f"dword ptr [{place}+12]")
    d.text(" ")
    d.write(T["bit_vector"], f"offset {place}_bits")
    d.text(" ")
    d.write(T["time"], f"offset {place}", 0, 0, d.time(UNITS["ps"]))
    d.writeline()


def open_file(d, name, kind, type_name="rec_file"):
    """declare_vhdl_file; the number goes to eax and is printed."""
    d.asm(f"push {d.string(type_name) if type_name else 0}", f"push {kind}", f"push {d.string(name)}",
          "call dword ptr [image+SVC_DECLARE_VHDL_FILE]", "add esp, 12", "mov dword ptr [fnum], eax")
    d.text("file ")
    d.write(T["integer"], "dword ptr [fnum]")
    d.writeline()


def binary():
    d = Steps("binary")
    d.types = REC_TYPES
    d.data += ["fnum: .long 0",
               "rec1: .quad 1500000", ".byte 1, 0, 1, 1", ".long 42",
               "rec2: .quad 7000", ".byte 0, 0, 0, 1", ".long -5",
               "buf: .space 16",
               "buf_bits: .long buf+8, 1, 0, 3, 4"]
    open_file(d, "data.bin", 2)
    d.call("SVC_VHDL_WRITE", "dword ptr [fnum]", "offset rec1")
    d.call("SVC_VHDL_WRITE", "dword ptr [fnum]", "offset rec2")
    d.call("SVC_VHDL_FILE_CLOSE", "dword ptr [fnum]")
    d.call("SVC_VHDL_READ", "dword ptr [fnum]", "offset buf")
    d.call("SVC_VHDL_FILE_OPEN", "dword ptr [fnum]", d.string("data.bin"), 0)
    for _ in range(2):
        d.call("SVC_VHDL_ENDFILE", "dword ptr [fnum]")
        d.write(T["boolean"], "eax")
        d.writeline()
        d.call("SVC_VHDL_READ", "dword ptr [fnum]", "offset buf")
        print_record(d, "buf")
        d.text("equal to the first: ")
        d.call(17, 16, "offset buf", 16, "offset rec1", 16, 1)
        d.write(T["boolean"], "eax")
        d.writeline()
    d.call("SVC_VHDL_ENDFILE", "dword ptr [fnum]")
    d.write(T["boolean"], "eax")
    d.writeline()
    d.call("SVC_VHDL_READ", 99, "offset buf")
    d.call("SVC_VHDL_READ", "dword ptr [fnum]", "offset buf")
    d.say("after the halt")
    return d.build()


BINARY_OUTPUT = ("file 3\nError S0016 : Invalid file descriptor (Read).\n"
                 "FALSE\n42 1011 1500 ps\nequal to the first: TRUE\n"
                 "FALSE\n-5 0001 7 ps\nequal to the first: FALSE\nTRUE\n"
                 "Error S0016 : Invalid file descriptor (Read).\n"
                 "Error S0010 : Read operation past end of data.bin file.\nafter the halt\nHalted.\n")


def foreign_header():
    """Opens a file whose type header describes an integer as a file of records."""
    d = Steps("foreign")
    d.types = REC_TYPES
    d.data.append("fnum: .long 0")
    open_file(d, "ints.bin", 1)
    return d.build()


def status():
    d = Steps("status")
    d.types = REC_TYPES
    d.data += ["fnum: .long 0", "status_word: .long 0"]
    open_file(d, "", 16 | 1, None)
    for name in ("missing.txt", "present.txt", "present.txt"):
        d.asm("mov dword ptr [status_word], 9")
        d.call("SVC_VHDL_FILE_OPEN_STATUS", "offset status_word", "dword ptr [fnum]", d.string(name), 0)
        d.text(name + " ")
        d.write(T["integer"], "dword ptr [status_word]")
        d.writeline()
    d.call("SVC_VHDL_FILE_OPEN", "dword ptr [fnum]", d.string("present.txt"), 0)
    d.call("SVC_TEXTIO_READLINE", "dword ptr [fnum]", "offset in_line")
    d.write(T["string"], "dword ptr [in_line]")
    d.writeline()
    d.call("SVC_VHDL_FILE_CLOSE", "dword ptr [fnum]")
    d.call("SVC_VHDL_FILE_CLOSE", 99)
    d.call("SVC_VHDL_FILE_OPEN_STATUS", "offset status_word", 99, d.string("present.txt"), 0)
    d.call("SVC_DESTROY_VHDL_FILE", 99)
    open_file(d, "out.txt", 2, None)
    d.text("written")
    d.writeline("dword ptr [fnum]")
    d.call("SVC_DESTROY_VHDL_FILE", "dword ptr [fnum]")
    d.write(T["integer"], "eax")
    d.writeline()
    d.call("SVC_VHDL_FILE_OPEN", 3, d.string("missing.txt"), 0)
    d.say("after the halt")
    return d.build()


STATUS_OUTPUT = ("file 3\nmissing.txt 2\npresent.txt 0\npresent.txt 1\n"
                 "Error S0028 : File already open (FILE_OPEN).\nhello\n"
                 "Error S0016 : Invalid file descriptor (FILE_CLOSE).\n"
                 "Error S0016 : Invalid file descriptor (FILE_OPEN).\n"
                 "Error S0016 : Invalid file descriptor (Close).\n"
                 "file 4\n1\n"
                 "Error S0005 : Could not open file {D}/missing.txt.\nafter the halt\nHalted.\n")


def unwritable():
    """A text file whose writes fail: reported when the buffer goes out."""
    d = Steps("unwritable")
    d.data.append("fnum: .long 0")
    open_file(d, "out.txt", 2, None)
    for _ in range(200):
        d.text("x" * 60)
        d.writeline("dword ptr [fnum]")
    d.say("done")
    return d.build()


# A record of an integer n and an integer vector v with run-time bounds; in
# memory v (data address and one bound entry) comes first, then n.
UREC_TYPES = [
    Record("urec", [("n", Integer("integer")), ("v", UArray("ivec", 1, Integer("integer")))]),
    File("urec_file", NamedRef("urec")),
]


def bounded_fields():
    """Records whose vectors hold 3 and 1 elements, read back into a record
    with room for 3: as many elements as both hold arrive, the object's
    bounds stay."""
    d = Steps("bounded")
    d.types = UREC_TYPES
    d.data += ["fnum: .long 0",
               "long_v: .long 10, 20, 30", "short_v: .long 5", "room: .long 0, 0, 0",
               "rec1: .long long_v, 1, 0, 2, 3, 7",
               "rec2: .long short_v, 1, 4, 4, 1, -1",
               "buf: .long room, 1, 0, 2, 3, 0"]
    open_file(d, "vectors.bin", 2, "urec_file")
    d.call("SVC_VHDL_WRITE", "dword ptr [fnum]", "offset rec1")
    d.call("SVC_VHDL_WRITE", "dword ptr [fnum]", "offset rec2")
    d.call("SVC_VHDL_FILE_CLOSE", "dword ptr [fnum]")
    d.call("SVC_VHDL_FILE_OPEN", "dword ptr [fnum]", d.string("vectors.bin"), 0)
    for _ in range(2):
        d.call("SVC_VHDL_READ", "dword ptr [fnum]", "offset buf")
        for place in ("buf+20", "room", "room+4", "room+8", "buf+8", "buf+12", "buf+16"):
            d.write(T["integer"], f"dword ptr [{place}]")
            d.text(" ")
        d.writeline()
    d.call("SVC_VHDL_ENDFILE", "dword ptr [fnum]")
    d.write(T["boolean"], "eax")
    d.writeline()
    return d.build()


CASES += [
    Case("records with vectors of run-time bounds round trip", run=RUN, files={"D.vx": bounded_fields},
         stdout="file 3\n7 10 20 30 0 2 3 \n-1 5 20 30 0 2 3 \nTRUE\n"),
    Case("binary records round trip, reads of closed files and past the end", run=RUN,
         files={"D.vx": binary}, stdout=BINARY_OUTPUT, exit=1),
    Case("a file whose type header differs is refused", run=RUN,
         files={"D.vx": foreign_header, "ints.bin": struct.pack("<Ii", 1, 5)},
         stdout="Error S0008 : File type does not agree with type of ints.bin.\nfile -1\nHalted.\n", exit=1),
    Case("FILE_OPEN with status, FILE_CLOSE and file numbers", run=RUN,
         files={"D.vx": status, "present.txt": "hello\n"}, stdout=STATUS_OUTPUT, exit=1,
         bytes={"out.txt": [(0, "77 72 69 74 74 65 6e 0a")]}),
    Case("text written by the design is flushed when the shell exits", run=RUN,
         files={"D.vx": unwritable}, stdin="puts [simfor 1ns]\n", stdout="file 3\ndone\n1 ns\n",
         bytes={"out.txt": [(-61, ("x" * 60).encode().hex() + "0a")]}),
    Case("a failed write is reported once and halts", run=RUN, files={"D.vx": unwritable}, file_size_limit=4096,
         stdout="file 3\nError S0009 : Could not write file out.txt.\ndone\nHalted.\n", exit=1),
]

# ---------------------------------------------------------------- arithmetic
INT_POWERS = [(2, 10, 1024), (2, 0, 1), (0, 0, 1), (7, 1, 7), (2, 31, -2147483648), (3, 31, 1264544299),
              (2, -1, 0), (-1, -3, 0), (65536, 2, 0), (-2, 3, -8)]
REAL_POWERS = [(2.0, -2, "0.2500"), (0.0, 3, "0.0000"), (0.0, 0, "1.0000"), (1.5, 2, "2.2500"),
               (-2.0, 3, "-8.0000"), (10.0, 1, "10.0000")]
# (operation, time in fs, factor or divisor, printed result in fs)
TIME_REALS = [
    ("*", 100 * UNITS["ns"], 1.5, "150000000"),
    ("*", 123456789, 1.0, "123456792"),
    ("*", 10, 0.25, "2"),
    ("/", 10 * UNITS["ns"], 4.0, "2500000"),
    ("/", 7, 2.0, "3"),
    ("/", 10 * UNITS["ns"], 0.0, "Error S0012 : Simulation halted: Time divided by zero.\n0"),
    ("*", 10 * UNITS["ns"], -2.0, "Error S0012 : Simulation halted: Time value out of range.\n0"),
    ("*", 10 * UNITS["ns"], 1e30, "Error S0012 : Simulation halted: Time value out of range.\n0"),
    ("*", 10 * UNITS["ns"], float("inf"), "Error S0012 : Simulation halted: Time value out of range.\n0"),
]
HALTS = "Error S0012 : Simulation halted: Time divided by zero.\n"
# (dividend, divisor, printed low and high words of the quotient)
TIME_DIVISIONS = [(10 * UNITS["ns"], 3 * UNITS["ns"], "3 0"), (5, 7, "0 0"), (2**40, 2**8, "0 1"),
                  (10, 0, HALTS + "0 0")]


def arithmetic():
    d = Steps("arithmetic")
    d.data.append("result: .quad 0")
    for base, exponent, _ in INT_POWERS:
        d.call(22, base, exponent)
        d.write(T["integer"], "eax")
        d.writeline()
    for base, exponent, _ in REAL_POWERS:
        d.call(23, d.word(d.real(base)), exponent)
        d.asm("fstp dword ptr [scratch]")
        d.write(T["real"], "offset scratch", 0, 0, 4)
        d.writeline()
    for op, fs, factor, _ in TIME_REALS:
        d.asm("mov dword ptr [result], 99")
        d.call(19 if op == "*" else 20, "offset result", d.time(fs), d.word(d.real(factor)))
        d.write(T["integer"], "dword ptr [result]")
        d.writeline()
    for a, b, _ in TIME_DIVISIONS:
        d.call(21, d.time(a), d.time(b))
        d.asm("mov dword ptr [result], eax", "mov dword ptr [result+4], edx")
        d.write(T["integer"], "dword ptr [result]")
        d.text(" ")
        d.write(T["integer"], "dword ptr [result+4]")
        d.writeline()
    return d.build()


ARITHMETIC_OUTPUT = "".join(f"{row[-1]}\n" for row in INT_POWERS + REAL_POWERS + TIME_REALS + TIME_DIVISIONS) + \
    "Halted.\n"

CASES += [
    Case("exponentiation and the time arithmetic", run=RUN, files={"D.vx": arithmetic},
         stdout=ARITHMETIC_OUTPUT, exit=1),
]

# ---------------------------------------------------------------- arrays


def array_value(d, bits, ascending=1, low=0, dims=1):
    """An array value of one-byte elements (dims > 1: that many dimensions
    of which the first holds the elements)."""
    name = d.label("a")
    body = ", ".join(bits) if bits else "0"
    extra = "".join(", 1, 0, 0, 1" for _ in range(dims - 1))
    d.data += [f"{name}_e: .byte {body}", ".align 4",
               f"{name}: .long {name}_e, {(1 << 8) | (dims + 1)}, {ascending}, {low}, {low + len(bits) - 1}, "
               f"{len(bits)}{extra}"]
    return f"offset {name}"


def concat(d, left, right):
    """concat_arrays of two operands: ("e", byte) elements or array operands."""
    words = []
    for op in (right, left):
        words.append("1" if op[0] == "e" else "0")
    for op in (right, left):
        words.append(str(op[1]) if op[0] == "e" else op[1].split()[-1])
    block = d.datum(".long " + ", ".join(words))
    d.call("SVC_CONCAT_ARRAYS", block)
    d.print_array()


# (operator, amount, result) on the elements 1011
SHIFTS = [
    ("sll", 1, "0110"), ("srl", 1, "0101"), ("sla", 1, "0111"), ("sra", 1, "1101"),
    ("rol", 1, "0111"), ("ror", 1, "1101"), ("sll", 0, "1011"), ("rol", 0, "1011"),
    ("sll", 4, "0000"), ("srl", 9, "0000"), ("sla", 9, "1111"), ("sra", 4, "1111"),
    ("rol", 4, "1011"), ("rol", 5, "0111"), ("ror", 9, "1101"), ("ror", 2**31 - 1, "0111"),
    ("sll", -1, "0101"), ("rol", -1, "1101"), ("sra", -2, "1111"), ("srl", -2147483648, "0000"),
]
SHIFT_OPS = {"rol": 24, "ror": 25, "sll": 26, "srl": 27, "sla": 28, "sra": 29}
# (operator, left, right, element size, result)
COMPARES = [
    ("<", "ab", "abc", 1, 1), ("=", "ab", "abc", 1, 0), ("/=", "", "", 1, 0), ("=", "abc", "abc", 1, 1),
    (">", "abd", "abc", 1, 1), (">=", "b", "abc", 1, 1), ("<=", "abc", "ab", 1, 0), ("<", "\xff", "a", 1, 0),
    ("<", [-1], [1], 4, 1), (">", [2, 0], [1, 9], 4, 1), ("=", [7], [7, 0], 4, 0),
]
COMPARE_OPS = {"=": 16, "/=": 17, "<": 18, "<=": 19, ">": 20, ">=": 21}


def arrays():
    d = Steps("arrays")
    up = array_value(d, "010")
    down = array_value(d, "101", ascending=0, low=1)
    ones = array_value(d, "11", low=1)
    zeros = array_value(d, "00", low=5)
    concat(d, ("e", 1), ("e", 0))
    concat(d, ("a", up), ("e", 1))
    concat(d, ("e", 1), ("a", up))
    concat(d, ("a", down), ("e", 0))
    concat(d, ("e", 0), ("a", down))
    concat(d, ("a", ones), ("a", zeros))
    concat(d, ("a", down), ("a", ones))
    concat(d, ("a", array_value(d, "", low=1)), ("a", ones))
    two_d = array_value(d, "11", dims=2)
    concat(d, ("a", two_d), ("a", array_value(d, "", dims=2)))
    concat(d, ("a", two_d), ("a", array_value(d, "101", dims=2)))
    d.data.append("range: .long 0")
    d.call("SVC_RANGE_ARRAY", d.datum(".long 0, 3, 7, 5"))
    d.asm("mov dword ptr [range], eax")
    for off in (4, 8, 12, 16, 20):
        d.asm("mov ecx, dword ptr [range]")
        d.write(T["integer"], f"dword ptr [ecx+{off}]")
        d.text(" ")
    d.writeline()
    buf = d.bits("0000")
    source = d.bits("1011")
    for op, amount, _ in SHIFTS:
        d.call("SVC_ARRAY_SHIFT", SHIFT_OPS[op], d.word(buf), d.word(source), 4, amount)
        d.write(T["bit_vector"], buf)
        d.writeline()
    same = d.bits("1011")
    d.call("SVC_ARRAY_SHIFT", SHIFT_OPS["rol"], d.word(same), d.word(same), 4, 1)
    d.write(T["bit_vector"], same)
    d.writeline()
    for op, left, right, size, _ in COMPARES:
        def data(v):
            if isinstance(v, str):
                return d.datum(".byte " + (", ".join(str(ord(c)) for c in v) if v else "0"))
            return d.datum(".long " + ", ".join(str(x) for x in v))
        d.call(17, COMPARE_OPS[op], data(left), len(left), data(right), len(right), size)
        d.write(T["integer"], "eax")
        d.writeline()
    return d.build()


ARRAYS_OUTPUT = ("0 1 2 10\n0 3 4 0101\n-1 2 4 1010\n0 3 4 1010\n1 4 4 0101\n1 4 4 1100\n"
                 "-1 3 5 10111\n1 2 2 11\n"
                 "0 1 2 11\n"
                 "Error S0019 : Improper arguments to concatenation operator.\nnull\n"
                 "1026 0 3 7 5 \n" + "".join(f"{r}\n" for *_, r in SHIFTS) + "0111\n" +
                 "".join(f"{r}\n" for *_, r in COMPARES))

CASES += [
    Case("concatenation, ranges, shifts and rotates, and comparisons", run=RUN, files={"D.vx": arrays},
         stdout=ARRAYS_OUTPUT),
]

# ---------------------------------------------------------------- new values and attributes
from vxbuild import Enum, Real  # noqa: E402


def values():
    d = Steps("values")
    d.types = [Enum("state", ["idle", "run", "stop"]), Integer("integer"), Time("time"), Real("real")]
    d.data.append("cell: .long 0")
    # new_array_value: a layout template filled with its initial value, a
    # null dimension, and a deep copy by a copy template.
    d.call("SVC_NEW_ARRAY_VALUE", d.datum(".long 1, 0x101, 1, 2, 5, 4, 0, 1\n.byte 1"), 1)
    d.asm("mov eax, dword ptr [eax]")
    d.print_array()
    d.call("SVC_NEW_ARRAY_VALUE", d.datum(".long 1, 0x101, 1, 5, 4, 7, 0, 1"), 0)
    d.asm("mov eax, dword ptr [eax]")
    d.print_array()
    up = array_value(d, "010")
    d.call("SVC_NEW_ARRAY_VALUE", d.datum(f".long {up.split()[-1]}, 1, 0x101, 0, 1"), 2)
    d.asm("mov eax, dword ptr [eax]")
    d.print_array()
    # nested_to_array: an array (0 to 1) of arrays (0 to 2) into a 2 x 3
    # array, the first dimension varying fastest.
    inner = [array_value(d, bits).split()[-1] for bits in ("101", "011")]
    outer = d.datum(f".long outer_e, {(4 << 8) | 2}, 1, 0, 1, 2\nouter_e: .long {inner[0]}, {inner[1]}")
    d.data.append("flat_view: .long 0, 1, 0, 5, 6")
    d.call("SVC_NESTED_TO_ARRAY", d.datum(f".long {outer.split()[-1]}, 1, {(1 << 8) | 2}, 1, 0, 1, 2, 1, 0, 2, 3, 0, 1"))
    d.asm("mov eax, dword ptr [eax]", "mov ecx, dword ptr [eax]", "mov dword ptr [flat_view], ecx")
    d.write(T["bit_vector"], "offset flat_view")
    d.writeline()
    # active_values: elements of 22 bytes (a 1-byte value, its copy, 20
    # bytes of signal information); the first and third are marked.
    marks = []
    for value, mark in ((1, 8), (1, 0), (0, 8)):
        marks.append(d.datum(f".byte {value}, {value}, {mark}\n.space 19").split()[-1])
    for mode, elements in ((0, marks), (2, marks[1:2])):
        d.call("SVC_ACTIVE_VALUES", d.datum(f".long {len(elements)}, {(mode << 16) | 22}, {', '.join(elements)}"))
        d.asm("test eax, eax", "jz 1f", "mov eax, dword ptr [eax]", "1:")
        d.print_array()
    # 'IMAGE and 'VALUE.
    for type_name, value in (("state", ".long 1"), ("state", ".long 7"), ("integer", ".long -5"),
                             ("time", ".quad 1500"), ("real", ".float 2.5")):
        d.call("SVC_IMAGE_OF", d.string(type_name), d.datum(value))
        d.write(T["string"], "eax")
        d.writeline()
    for type_name, text in (("state", "STOP"), ("state", "bogus"), ("integer", "42")):
        d.call("SVC_VALUE_OF_INT", d.string(type_name), d.string(text))
        d.write(T["integer"], "eax")
        d.writeline()
    for type_name, text in (("real", "2.5"), ("time", "10 ns")):
        d.call("SVC_VALUE_OF_REAL", d.string(type_name), d.string(text))
        d.asm("fstp dword ptr [scratch]")
        d.write(T["real"], "offset scratch")
        d.writeline()
    return d.build()


VALUES_OUTPUT = ("2 5 4 1111\n5 4 0 \n0 2 3 010\n100111\n0 1 2 11\nnull\n"
                 "run\n7\n-5\n1500 fs\n2.500000\n2\n3\n42\n2.5E+00\n1E+07\n")

CASES += [
    Case("new array values, nested arrays, active values, 'IMAGE and 'VALUE", run=RUN, files={"D.vx": values},
         stdout=VALUES_OUTPUT),
]

# ---------------------------------------------------------------- storage laid out by templates
INIT_NESTED, INIT_HEADERS, INIT_VALUES, INIT_FROM_ARENA, INIT_SIGNAL = 1, 2, 4, 16, 128


def init_object(d, space, flags, *templates):
    """init_array on fresh storage of `space` bytes; the storage's label."""
    storage = d.datum(f".space {space}").split()[-1]
    d.call("SVC_INIT_ARRAY", d.datum(f".long {storage}, " + ", ".join(templates)), flags)
    return storage


def show(d, *fields):
    """One line of integers: (base word address or None, offset, "b" for a
    byte) read through the word at the base, or at the offset itself."""
    for base, offset, width in fields:
        at = f"[{offset}]"
        if base:
            d.asm(f"mov ecx, dword ptr [{base}]")
            at = f"[ecx+{offset}]"
        d.asm(f"movzx eax, byte ptr {at}" if width == "b" else f"mov eax, dword ptr {at}")
        d.write_eax()
        d.text(" ")
    d.writeline()


def templates():
    d = Steps("templates")
    # A record (an integer, an array 0 to 3 of integers) in a fresh mini-heap
    # with its header filled and its initial values 7 and 9: the header
    # takes 24 bytes and the data follows it.
    rec = init_object(d, 8, INIT_NESTED | INIT_HEADERS | INIT_VALUES,
                      "3, 0, 4, 1, 0x401, 1, 0, 3, 4, 0, 4, 2",
                      "3, 4, 0, 4, 7, 4, 1, 0x401, 1, 0, 3, 4, 0, 4, 9, 2")
    d.asm(f"mov eax, dword ptr [{rec}+4]", "mov ecx, dword ptr [eax]", "sub ecx, eax",
          "mov dword ptr [scratch], ecx")
    show(d, (None, rec, "w"), (f"{rec}+4", 4, "w"), (f"{rec}+4", 12, "w"), (f"{rec}+4", 16, "w"),
         (f"{rec}+4", 20, "w"), (None, "scratch", "w"))
    d.asm(f"mov eax, dword ptr [{rec}+4]", "mov eax, dword ptr [eax]", "mov dword ptr [scratch], eax")
    show(d, *(("scratch", 4 * i, "w") for i in range(4)))
    # An array (1 to 2) of arrays (0 to 1) of bytes from the arena, each
    # element of each inner array starting as 3.
    nest = init_object(d, 4, INIT_NESTED | INIT_HEADERS | INIT_VALUES | INIT_FROM_ARENA,
                       "1, 0x401, 1, 1, 2, 2, 1, 0x101, 1, 0, 1, 2, 0, 1",
                       "1, 0x401, 1, 1, 2, 2, 1, 0x101, 1, 0, 1, 2, 0, 1, 3")
    d.asm(f"mov eax, dword ptr [{nest}]", "mov eax, dword ptr [eax]", "mov eax, dword ptr [eax+4]",
          "mov dword ptr [scratch], eax", "mov eax, dword ptr [eax]", "mov dword ptr [scratch+4], eax")
    show(d, (nest, 12, "w"), (nest, 16, "w"), (nest, 20, "w"), ("scratch", 12, "w"), ("scratch", 16, "w"),
         ("scratch", 20, "w"), ("scratch+4", 0, "b"), ("scratch+4", 1, "b"))
    # A signal array (0 to 2) of bits in place: its header after the first
    # word, a signal area marked 4 bytes in, elements of 22 bytes each
    # marked after the value and its copy; initial value 1; the data 48
    # bytes into the storage.
    sig = init_object(d, 120, INIT_HEADERS | INIT_SIGNAL | INIT_VALUES, "1, 0x1601, 1, 0, 2, 3, 0, 1",
                      "1, 0x1601, 1, 0, 2, 3, 0, 1, 1")
    d.asm(f"mov eax, dword ptr [{sig}]", f"sub eax, offset {sig}", "mov dword ptr [scratch], eax",
          f"mov eax, dword ptr [{sig}+4]", f"sub eax, offset {sig}", "mov dword ptr [scratch+4], eax")
    show(d, (None, "scratch", "w"), (sig, 12, "w"), (sig, 16, "w"), (sig, 20, "w"), (None, "scratch+4", "w"),
         (None, f"{sig}+32", "b"), *((None, f"{sig}+{48 + 22 * i + k}", "b") for i in range(3) for k in (0, 2)))
    # A signal record (a bit, an array 0 to 1 of bits) in place: the array's
    # header, signal area (marked first) and elements follow the fixed part.
    sr = init_object(d, 120, INIT_HEADERS | INIT_SIGNAL, "3, 0, 1, 1, 0x1601, 1, 0, 1, 2, 0, 1, 2")
    d.asm(f"mov eax, dword ptr [{sr}+22]", f"sub eax, offset {sr}", "mov dword ptr [scratch], eax")
    show(d, (None, f"{sr}+2", "b"), (None, "scratch", "w"), (f"{sr}+22", 20, "w"), (None, f"{sr}+50", "b"),
         (None, f"{sr}+72", "b"), (None, f"{sr}+94", "b"))
    return d.build()


TEMPLATES_OUTPUT = ("7 1026 0 3 4 24 \n9 9 9 9 \n1 2 2 0 1 2 3 3 \n"
                    "4 0 2 3 48 8 1 8 1 8 1 8 \n8 26 2 8 8 8 \n")


def bad_template(kind_word):
    def build():
        d = Steps("bad template")
        init_object(d, 8, INIT_VALUES, kind_word)
        d.say("not reached")
        return d.build()
    return build


CASES += [
    Case("objects laid out by templates: mini-heaps, in place as signals, initial values", run=RUN,
         files={"D.vx": templates}, stdout=TEMPLATES_OUTPUT),
    Case("an initial-value template of an unknown kind stops", run=RUN, files={"D.vx": bad_template("5")},
         stdout="S0001 : Internal error: init_array.\n", exit=1),
    Case("a record field of an unknown kind stops", run=RUN, files={"D.vx": bad_template("3, 4, 9, 2")},
         stdout="S0001 : Internal error: rec_init_record.\n", exit=1),
    Case("an array element of an unknown kind stops", run=RUN,
         files={"D.vx": bad_template("1, 0x101, 1, 0, 0, 1, 7")},
         stdout="S0001 : Internal error: rec_init_array.\n", exit=1),
]
