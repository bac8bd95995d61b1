#!/usr/bin/env python3
"""Builds simulation executables (.vx) for the simulator tests.

A fixture is i386 assembly (GNU as, Intel syntax) plus a description of the
identifier table, the design hierarchy, the type tables, the debug lines and
the process start lists.  The builder assembles the source with `as --32`,
reads the ELF32 relocatable object, lays out the image (data sections first,
beginning with the image header, then the code), turns absolute references to
image symbols into relocation records and references to the symbols
vx_code_N / vx_data_N into import fix-ups, and writes the records in the order
in which the simulators read them.  docs/vx-abi.md describes the format.

The assembly sees:
  - every constant of kernel/vx_abi.h as an .equ symbol (HDR_NOW, SVC_WAIT_ON,
    IMP_SUSPEND_PROCESS, ...),
  - the label `image` at offset 0 (the image header, HDR_SIZE bytes), so that
    services are called as `call dword ptr [image+SVC_WAIT_HEADER]`,
  - the section `.data` current after the header; switch to `.text` for code.

Use from Python:
    vx = Vx(asm=..., header="text")
    vx.hierarchy = [Block("top", [Signal("clk", Bit("bit"), place="clk_val")])]
    data = vx.build()

Use from the command line:
    vxbuild.py DESCRIPTION.py -o OUT.vx     (the description defines `vx`)
    vxbuild.py --inc                         (print the include file)

Broken variants for error tests: set `signature`, `insert` (segment -> bytes
written before it), `omit` (segments left out), `truncate` ((segment, delta):
the file ends delta bytes after the segment's start) or `extra_imports`
(raw (offset, id) pairs) on the Vx object, or use the matching options.
"""
import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile

SIGNATURE = bytes([0x8A, 0x4B, 0x31, 0x1A, 0xEB, 0x05])
ABI_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "kernel", "vx_abi.h")

# Segments of a built file, in file order.
SEGMENTS = ["signature", "header", "code_image", "relocations", "imports", "identifiers",
            "load_end", "debug_lines", "type_tables", "kernel_end", "starts", "end"]

R_386_32 = 1
R_386_PC32 = 2


class BuildError(Exception):
    pass


def abi_constants(path=ABI_HEADER):
    """The NAME = value constants of the kernel's ABI header, in file order."""
    consts = []
    with open(path) as f:
        for line in f:
            m = re.match(r"\s*([A-Z][A-Z0-9_]*)\s*=\s*(0x[0-9a-fA-F]+|\d+)\s*,", line)
            if m:
                consts.append((m.group(1), int(m.group(2), 0)))
    return consts


# The argument block of a signal assignment without delay, attribute place,
# second signal or continuation lists (the design defines `no_list`).
PLAIN_ASSIGNMENT_MACRO = """\
.macro PLAIN_ASSIGNMENT_ARGUMENTS
        mov dword ptr [image+ARG_DELAY], 0
        mov dword ptr [image+ARG_DELAY+4], 0
        mov dword ptr [image+ARG_ATTRIBUTE_PLACE], -1
        mov dword ptr [image+ARG_SECOND_SIGNAL], -1
        mov dword ptr [image+ARG_EVENT_LIST], offset no_list
        mov dword ptr [image+ARG_ACTIVE_LIST], offset no_list
.endm
"""


def include_text():
    return ("".join(f".equ {name}, {value:#x}\n" for name, value in abi_constants()) +
            PLAIN_ASSIGNMENT_MACRO)


CONSTS = dict(abi_constants())
DATA_IMPORTS = {CONSTS[n] for n in ("IMP_CURRENT_PROCESS", "IMP_DEFERRED_RECORD", "IMP_KERNEL_STACK",
                                    "IMP_RESUME_COPY_SIZE", "IMP_INSTANCE_DATA")}
ALL_IMPORTS = set(range(1, CONSTS["IMP_COUNT"] + 1))


def w32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def cstr(text):
    b = text.encode("latin-1") if isinstance(text, str) else bytes(text)
    if b"\0" in b:
        raise BuildError("text contains a NUL byte")
    return b + b"\0"


# ---------------------------------------------------------------- descriptors

class Type:
    """A type descriptor entry: kind, type id, sub id, flags (upper 24 bits)."""
    kind = None

    def __init__(self, tid, sub=0, flags=0):
        self.tid, self.sub, self.flags = tid, sub, flags

    def encode(self, vx):
        return w32((self.kind & 0xFF) | (self.flags << 8)) + w32(vx.id(self.tid)) + w32(self.sub) + self.body(vx)

    def body(self, vx):
        return b""


def _simple(kind_value, name):
    return type(name, (Type,), {"kind": kind_value})


Integer = _simple(1, "Integer")
Real = _simple(2, "Real")
Bit = _simple(3, "Bit")
Time = _simple(4, "Time")
String = _simple(5, "String")
Boolean = _simple(6, "Boolean")
Character = _simple(7, "Character")


class RawType(Type):
    """Any kind with literal body words (for valueless and unknown kinds)."""

    def __init__(self, kind, tid, sub=0, flags=0, words=()):
        super().__init__(tid, sub, flags)
        self.kind, self.words = kind, list(words)

    def body(self, vx):
        return b"".join(w32(w) for w in self.words)


class NamedRef(Type):
    kind = 10


class SubtypeRef(Type):
    kind = 11

    def __init__(self, tid, ref, sub=0, flags=0):
        super().__init__(tid, sub, flags)
        self.ref = ref

    def body(self, vx):
        return w32(vx.id(self.ref))


class Enum(Type):
    """Literals are ids, names, or character literals written "'c'"."""
    kind = 12

    def __init__(self, tid, literals, sub=0, flags=0):
        super().__init__(tid, sub, flags)
        self.literals = list(literals)

    def body(self, vx):
        return b"".join(w32(vx.id(lit)) for lit in self.literals) + w32(0)


class Record(Type):
    """Fields in stream order: (name, Type)."""
    kind = 13

    def __init__(self, tid, fields, sub=0, flags=0):
        super().__init__(tid, sub, flags)
        self.fields = list(fields)

    def body(self, vx):
        out = b""
        for name, t in self.fields:
            fid = vx.id(name)
            if fid == 0:
                raise BuildError("a record field needs a nonzero name id")
            out += w32(fid) + t.encode(vx)
        return out + w32(0)


class CArray(Type):
    """Constrained array: dims are (ascending, low, high) triples."""
    kind = 14

    def __init__(self, tid, dims, elem, sub=0, flags=0):
        super().__init__(tid, sub, flags)
        self.dims, self.elem = list(dims), elem

    def body(self, vx):
        out = w32(len(self.dims))
        for asc, low, high in self.dims:
            out += w32(asc) + w32(low) + w32(high)
        return out + self.elem.encode(vx)


class UArray(Type):
    kind = 15

    def __init__(self, tid, ndims, elem, sub=0, flags=0):
        super().__init__(tid, sub, flags)
        self.ndims, self.elem = ndims, elem

    def body(self, vx):
        return w32(self.ndims) + self.elem.encode(vx)


class Access(Type):
    kind = 16

    def __init__(self, tid, designated, sub=0, flags=0):
        super().__init__(tid, sub, flags)
        self.designated = designated

    def body(self, vx):
        return self.designated.encode(vx)


class File(Access):
    kind = 17


# ------------------------------------------------------------------ hierarchy

class Block:
    def __init__(self, name, children=()):
        self.name, self.children = name, list(children)

    def encode(self, vx):
        return b"B" + w32(vx.id(self.name)) + b"".join(c.encode(vx) for c in self.children) + b"E"


class Signal:
    """A signal record.  `place` and `second` are image labels or offsets
    (written counted from 1); `kind_code` fills flag bits 0-2 (2 real, 3 bit);
    `array` is (ascending, left, right); `pair` makes an 'L' record."""

    def __init__(self, name, type, place, kind_code=0, second=None, word_a=0, array=None,
                 pair=None, events=(), actives=(), extra_flags=0):
        self.name, self.type, self.place = name, type, place
        self.kind_code, self.second, self.word_a = kind_code, second, word_a
        self.array, self.pair, self.extra_flags = array, pair, extra_flags
        self.events, self.actives = list(events), list(actives)

    def encode(self, vx):
        flags = (self.kind_code & 7) | self.extra_flags
        if self.array is not None:
            flags |= 0x08
        out = (b"L" if self.pair is not None else b"S") + w32(vx.id(self.name)) + w32(self.word_a)
        out += w32(vx.offset(self.place) + 1)
        out += w32(0 if self.second is None else vx.offset(self.second) + 1)
        out += bytes([flags & 0xFF])
        if self.array is not None:
            asc, left, right = self.array
            out += bytes([asc & 0xFF]) + w32(left) + w32(right)
            if self.pair is not None:
                out += w32(self.pair[0]) + w32(self.pair[1])
        for lst in (self.events, self.actives):
            out += w32(len(lst)) + b"".join(w32(vx.offset(e)) for e in lst)
        return out + self.type.encode(vx)


class Raw:
    """Literal bytes inside the hierarchy stream."""

    def __init__(self, data):
        self.data = bytes(data)

    def encode(self, vx):
        return self.data


# ---------------------------------------------------------------- ELF reading

class Elf32:
    def __init__(self, data):
        if data[:4] != b"\x7fELF" or data[4] != 1 or data[5] != 1:
            raise BuildError("not a little-endian ELF32 object")
        self.data = data
        shoff, = struct.unpack_from("<I", data, 0x20)
        shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x2E)
        self.sections = []
        for i in range(shnum):
            f = struct.unpack_from("<10I", data, shoff + i * shentsize)
            self.sections.append(dict(name_off=f[0], type=f[1], flags=f[2], offset=f[4], size=f[5],
                                      link=f[6], info=f[7], align=f[8], entsize=f[9], index=i))
        strtab = self.sections[shstrndx]
        for s in self.sections:
            s["name"] = self._str(strtab, s["name_off"])
        self.symbols = []
        for s in self.sections:
            if s["type"] == 2:  # SHT_SYMTAB
                names = self.sections[s["link"]]
                for k in range(s["size"] // 16):
                    name, value, size, info, other, shndx = struct.unpack_from("<IIIBBH", data, s["offset"] + 16 * k)
                    self.symbols.append(dict(name=self._str(names, name), value=value, type=info & 0xF,
                                             shndx=shndx))

    def _str(self, sec, off):
        start = sec["offset"] + off
        return self.data[start:self.data.index(b"\0", start)].decode("latin-1")

    def contents(self, sec):
        if sec["type"] == 8:  # SHT_NOBITS
            return bytes(sec["size"])
        return self.data[sec["offset"]:sec["offset"] + sec["size"]]

    def relocations(self):
        for s in self.sections:
            if s["type"] == 9:  # SHT_REL
                for k in range(s["size"] // 8):
                    off, info = struct.unpack_from("<II", self.data, s["offset"] + 8 * k)
                    yield s["info"], off, info >> 8, info & 0xFF
            elif s["type"] == 4 and s["size"]:  # SHT_RELA
                raise BuildError("RELA relocations are not expected in an i386 object")


# ------------------------------------------------------------------- builder

class Vx:
    def __init__(self, asm="", header="", hierarchy=None, identifiers=None, types=None,
                 debug_lines=None, start1=None, start2=None):
        self.asm = asm
        self.header = header
        self.hierarchy = hierarchy or []
        self.identifiers = dict(identifiers or {})   # id -> text, entered as given
        self.types = types                 # None: no type-table record
        self.debug_lines = debug_lines     # None: no debug-line record; else (addr, line, file, kind)
        self.start1 = start1 or []         # entry labels
        self.start2 = start2               # None: list 1 ends both; else (entry, instance) pairs
        # Every code section starts on a page of its own once loaded, so that
        # data writes never share a page with code (an emulator retranslates
        # the code of a page written to).
        self.own_code_pages = False
        self.next_id = 1000
        self.names = {}
        # broken variants
        self.signature = SIGNATURE
        self.insert = {}                   # segment -> bytes written before it
        self.omit = set()
        self.truncate = None               # (segment, delta)
        self.extra_imports = []            # raw (offset, id) pairs
        self.extra_relocations = []        # raw offsets
        # results of assembling
        self.symbols = {}
        self.image = b""
        self.data_size = 0
        self.relocs = []
        self.imports = []
        self.layout = {}

    # identifiers -----------------------------------------------------------
    def ident(self, id_, text):
        self.identifiers[id_] = text
        self.names.setdefault(text, id_)
        return id_

    def id(self, name):
        """An identifier id: ints pass through, "'c'" is a character literal,
        other texts get a fresh id (from 1000) entered into the table."""
        if isinstance(name, int):
            return name
        if len(name) == 3 and name[0] == "'" and name[2] == "'":
            return 134 + ord(name[1])
        if name not in self.names:
            while self.next_id in self.identifiers:
                self.next_id += 1
            self.ident(self.next_id, name)
        return self.names[name]

    def offset(self, where):
        """Image offset of a label or a plain number."""
        if isinstance(where, int):
            return where
        if where not in self.symbols:
            raise BuildError(f"no label {where} in the image")
        return self.symbols[where]

    # assembling ------------------------------------------------------------
    def assemble(self):
        src = (".intel_syntax noprefix\n" + include_text() +
               ".data\nimage:\n.space HDR_SIZE\n" + self.asm + "\n")
        with tempfile.TemporaryDirectory() as d:
            s, o = os.path.join(d, "fixture.s"), os.path.join(d, "fixture.o")
            with open(s, "w") as f:
                f.write(src)
            proc = subprocess.run(["as", "--32", "-o", o, s], capture_output=True, text=True)
            if proc.returncode != 0:
                raise BuildError("assembler failed:\n" + proc.stderr)
            with open(o, "rb") as f:
                elf = Elf32(f.read())
        self.link(elf)

    def _code_padding(self, offset, align):
        """Bytes before a code section that starts at `offset`: up to `align`,
        or with own_code_pages to the next page boundary of the loaded image."""
        if not self.own_code_pages:
            return -offset % max(align, 1)
        return -(offset + CONSTS["IMAGE_MAP_OFFSET"]) % CONSTS["IMAGE_PAGE_SIZE"]

    def link(self, elf):
        alloc = [s for s in elf.sections if s["flags"] & 2 and s["size"] > 0]  # SHF_ALLOC
        for s in alloc:
            if s["name"].startswith(".note") or s["name"] == ".eh_frame":
                raise BuildError(f"section {s['name']} cannot go into an image")
        code = [s for s in alloc if s["flags"] & 4]                               # SHF_EXECINSTR
        data = [s for s in alloc if not s["flags"] & 4]
        data.sort(key=lambda s: (s["name"] != ".data", s["type"] == 8))       # .data (header) first
        base = {}
        image = bytearray()
        for group in (data, code):
            if group is code and code:
                image += bytes(self._code_padding(len(image), 16))
                self.data_size = len(image)
            for s in group:
                if group is code:
                    image += bytes(self._code_padding(len(image), s["align"]))
                else:
                    image += bytes(-len(image) % max(s["align"], 1))
                base[s["index"]] = len(image)
                image += elf.contents(s)
        if not code:
            self.data_size = len(image)
        symbols = {}
        for sym in elf.symbols:
            if sym["shndx"] in base and sym["type"] != 3 and sym["name"]:
                symbols[sym["name"]] = base[sym["shndx"]] + sym["value"]
        relocs, imports = [], []
        for target, off, symi, rtype in elf.relocations():
            if target not in base:
                continue  # relocations of sections outside the image (none expected)
            place = base[target] + off
            sym = elf.symbols[symi]
            addend = struct.unpack_from("<i", image, place)[0]
            m = re.fullmatch(r"vx_(code|data)_(\d+)", sym["name"])
            if sym["shndx"] == 0:  # undefined: must be an import
                if not m:
                    raise BuildError(f"undefined symbol {sym['name']}")
                kind, num = m.group(1), int(m.group(2))
                if num not in ALL_IMPORTS:
                    raise BuildError(f"no kernel import {num}")
                if (num in DATA_IMPORTS) != (kind == "data"):
                    raise BuildError(f"import {num} is a {'data' if num in DATA_IMPORTS else 'code'} import, "
                                     f"not {kind}")
                if rtype == R_386_PC32:
                    if kind == "data":
                        raise BuildError(f"data import {num} used as code")
                    if addend != -4:
                        raise BuildError(f"code import {num} needs a plain call or jump operand")
                    struct.pack_into("<i", image, place, 0)
                elif rtype == R_386_32:
                    if kind == "code":
                        raise BuildError(f"code import {num} used as data")
                else:
                    raise BuildError(f"relocation type {rtype} against {sym['name']}")
                imports.append((place, num))
                continue
            if m:
                raise BuildError(f"{sym['name']} is reserved for imports")
            if sym["shndx"] not in base:
                raise BuildError(f"reference to section {sym['shndx']} outside the image")
            target_off = base[sym["shndx"]] + sym["value"]
            if rtype == R_386_32:
                struct.pack_into("<I", image, place, (target_off + addend) & 0xFFFFFFFF)
                relocs.append(place)
            elif rtype == R_386_PC32:
                struct.pack_into("<I", image, place, (target_off + addend - place) & 0xFFFFFFFF)
            else:
                raise BuildError(f"relocation type {rtype} against {sym['name']}")
        for place, _ in imports:
            if place == 0:
                raise BuildError("a fix-up at offset 0 cannot be written")
        self.image, self.symbols = bytes(image), symbols
        self.relocs, self.imports = sorted(relocs), sorted(imports)

    # records ---------------------------------------------------------------
    def _debug_record(self):
        def num(v):
            v &= 0xFFFFFFFF
            if v < 0xFE:
                return bytes([v])
            if v <= 0xFFFF:
                return b"\xfe" + struct.pack("<H", v)
            return b"\xff" + w32(v)
        out = w32(len(self.debug_lines))
        addr = line = fid = 0
        for where, ln, file, kind in self.debug_lines:
            a, f = self.offset(where), self.id(file)
            out += num(a - addr) + num(ln - line) + num(f - fid) + bytes([kind & 0xFF])
            addr, line, fid = a, ln, f
        return out

    def _starts(self):
        out = b"".join(w32(self.offset(e)) for e in self.start1)
        if self.start2 is None:
            return out + w32(0xFFFFFFFF)
        out += w32(0xFFFFFFFE)
        out += b"".join(w32(self.offset(e)) + w32(self.offset(i)) for e, i in self.start2)
        return out + w32(0xFFFFFFFF)

    def segments(self):
        """The file as (segment name, bytes) pairs in file order."""
        self.assemble()
        # identifiers named in the description get their ids before the table is written
        hier = b"".join(n.encode(self) for n in self.hierarchy) + b"D"
        types = None
        if self.types is not None:
            types = b"".join(t.encode(self) for t in self.types) + w32(0) * 3
        debug = self._debug_record() if self.debug_lines is not None else None
        idents = w32(len(self.identifiers)) + b"".join(
            w32(i) + cstr(t) for i, t in sorted(self.identifiers.items()))
        imports = self.imports + list(self.extra_imports)
        relocs = self.relocs + list(self.extra_relocations)
        segs = [
            ("signature", bytes(self.signature)),
            ("header", cstr(self.header)),
            ("code_image", w32(5) + w32(self.data_size) + w32(len(self.image)) + self.image),
            ("relocations", w32(1) + b"".join(w32(r) for r in relocs) + w32(0) if relocs else b""),
            ("imports", w32(4) + b"".join(w32(o) + w32(i) for o, i in imports) + w32(0) if imports else b""),
            ("identifiers", w32(6) + idents + hier),
            ("load_end", w32(0)),
            ("debug_lines", w32(2) + debug if debug is not None else b""),
            ("type_tables", w32(3) + types if types is not None else b""),
            ("kernel_end", w32(0)),
            ("starts", self._starts()),
            ("end", b""),
        ]
        return segs

    def build(self):
        out = bytearray()
        self.layout = {}
        for name, data in self.segments():
            out += self.insert.get(name, b"")
            self.layout[name] = len(out)
            if name not in self.omit:
                out += data
        if self.truncate is not None:
            seg, delta = self.truncate
            out = out[:self.layout[seg] + delta]
        return bytes(out)


# ----------------------------------------------------------------------- CLI

def parse_segment_delta(text):
    m = re.fullmatch(r"(\w+)([+-]\d+)?", text)
    if not m or m.group(1) not in SEGMENTS:
        raise argparse.ArgumentTypeError(f"expected SEGMENT[+N], segments: {' '.join(SEGMENTS)}")
    return m.group(1), int(m.group(2) or 0)


def load_description(path):
    env = {k: v for k, v in globals().items() if not k.startswith("_")}
    env["__file__"] = path
    with open(path) as f:
        exec(compile(f.read(), path, "exec"), env)
    if not isinstance(env.get("vx"), Vx):
        raise BuildError(f"{path} does not define vx = Vx(...)")
    return env["vx"]


def main(argv=None):
    ap = argparse.ArgumentParser(description="Build a .vx test fixture.")
    ap.add_argument("description", nargs="?")
    ap.add_argument("-o", "--output")
    ap.add_argument("--inc", action="store_true", help="print the assembler include file")
    ap.add_argument("--signature", help="hex bytes written instead of the signature")
    ap.add_argument("--truncate", type=parse_segment_delta, metavar="SEGMENT[+N]")
    ap.add_argument("--omit", action="append", default=[], choices=SEGMENTS)
    ap.add_argument("--insert", action="append", default=[], metavar="SEGMENT=HEX")
    args = ap.parse_args(argv)
    if args.inc:
        sys.stdout.write(include_text())
        return 0
    if not args.description or not args.output:
        ap.error("a description and -o are needed")
    try:
        vx = load_description(args.description)
        if args.signature is not None:
            vx.signature = bytes.fromhex(args.signature)
        if args.truncate:
            vx.truncate = args.truncate
        vx.omit |= set(args.omit)
        for item in args.insert:
            seg, _, hexs = item.partition("=")
            if seg not in SEGMENTS:
                ap.error(f"unknown segment {seg}")
            vx.insert[seg] = vx.insert.get(seg, b"") + bytes.fromhex(hexs)
        data = vx.build()
    except BuildError as e:
        sys.stderr.write(f"vxbuild: {args.description}: {e}\n")
        return 1
    with open(args.output, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    # Descriptions that import modules built on this one get its classes.
    sys.modules.setdefault("vxbuild", sys.modules[__name__])
    sys.exit(main())
