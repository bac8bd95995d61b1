#!/usr/bin/env python3
"""Prints an object file (or a design image, with --image) as text.

Every byte is accounted for: the header, the source path, the name table,
the unit table, each declaration record up to the end tag 60, and the code
section up to the tag 29; anything left over, or a file that ends inside a
record, is an error. The dump is meant for golden tests and for reading.

  objdump.py FILE            dump to standard output
  objdump.py --image FILE    a design image (no header, no source path)

read_image(path) gives the parts of a design image that tests compare:
its name table, its unit table and its MARK records (see DesignImage).

Notation: #N is a reference to object id N (0: none); names are printed as
id"text" when the file's name table has the id, else as the bare id.
Code-stream names print as: #N local, @name/origin/unit/profile outside,
=kind:type:value an anonymous constant, and (21 ...), (22 ...) ... for the
composite forms; expressions as (op sign a b), leaves as [sign Name].
"""
import struct
import sys


class Truncated(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def int(self):
        if self.pos + 4 > len(self.data):
            raise Truncated(f"file ends inside an integer at {self.pos}")
        v = struct.unpack_from("<i", self.data, self.pos)[0]
        self.pos += 4
        return v

    def peek(self):
        save = self.pos
        v = self.int()
        self.pos = save
        return v

    def real(self):
        if self.pos + 8 > len(self.data):
            raise Truncated(f"file ends inside a real at {self.pos}")
        v = struct.unpack_from("<d", self.data, self.pos)[0]
        self.pos += 8
        return v

    def text(self):
        end = self.data.find(b"\0", self.pos)
        if end < 0:
            raise Truncated(f"file ends inside a text at {self.pos}")
        t = self.data[self.pos:end].decode("latin-1")
        self.pos = end + 1
        return t

    def at_end(self):
        return self.pos == len(self.data)


def real_text(v):
    return repr(v)


class Dumper:
    def __init__(self, data, image=False):
        self.r = Reader(data)
        self.image = image
        self.names = {}
        self.lines = []
        self.units = []        # (id, name, kind, flags, payload, origin, unit)
        self.marks = []        # (id, name, kind)
        self.times = []        # time values of value records: a real, or a list of reals

    def out(self, text, depth=0):
        self.lines.append("  " * depth + text)

    def nm(self, i):
        t = self.names.get(i)
        return f'{i}"{t}"' if t is not None else str(i)

    # ------------------------------------------------------------ code-stream forms
    def value(self, kind):
        r = self.r
        if kind == 0:
            return str(r.int())
        if kind in (1, 2):
            return real_text(r.real())
        if kind == 3:
            return repr(r.text())
        if kind in (4, 6):
            n = r.int()
            return "[" + ",".join(real_text(r.real()) for _ in range(n)) + "]"
        if kind == 5:
            n = r.int()
            return "[" + ",".join(str(r.int()) for _ in range(n)) + "]"
        return "-"

    def name(self):
        r = self.r
        tag = r.int()
        if tag == -1:
            return "-"
        if tag == 0:
            return f"#{r.int()}"
        if tag == 32:
            n, origin, unit, profile = r.int(), r.int(), r.int(), r.int()
            return f"@{self.nm(n)}/{self.nm(origin)}/{self.nm(unit)}/{profile}"
        if tag == 16:
            kind = r.int()
            typ = self.name()
            return f"={kind}:{typ}:{self.value(kind)}"
        if tag == 21:
            suffix = r.int()
            return f"(21 {self.nm(suffix) if suffix != -1 else 'all'} {self.name()})"
        if tag == 22:
            prefix = self.name()
            idx = []
            while r.peek() != -1:
                idx.append(self.expr())
            r.int()
            return f"(22 {prefix} {' '.join(idx)})"
        if tag == 23:
            return f"(23 {self.name()} {self.range()})"
        if tag == 24:
            return f"(24 {self.name()} {self.name()} {self.expr()})"
        if tag == 34:
            kind = r.int()
            formal = r.int()
            parts = [f"(34 k{kind}"]
            if formal != 0:
                parts.append(f"formal={self.nm(formal)} conv={self.name()}")
            else:
                parts.append("formal=-")
            if kind == 0:
                parts += [self.name(), self.name()]
            elif kind in (1, 2):
                parts += [self.expr(), self.name()]
            return " ".join(parts) + ")"
        if tag == 35:
            typ = self.name()
            elems = []
            while r.peek() != -1:
                e = self.expr()
                elems.append(f"{e}{self.choices()}")
            r.int()
            return f"(35 {typ} {' '.join(elems)})"
        if tag == 36:
            return f"(36 {self.name()} {self.names_list()})"
        raise ValueError(f"unknown name tag {tag} at {r.pos - 4}")

    def names_list(self):
        items = []
        while self.r.peek() != -1:
            items.append(self.name())
        self.r.int()
        return "{" + " ".join(items) + "}"

    def expr(self):
        r = self.r
        op = r.int()
        if op == -1:
            return "-"
        sign = r.int()
        if op == 0:
            return f"[{sign} {self.name()}]"
        return f"({op} {sign} {self.expr()} {self.expr()})"

    def range(self):
        r = self.r
        typ = self.name()
        direction = self.expr()
        kind = r.int()
        if kind == 0:
            bounds = f"{r.int()} {r.int()}"
        elif kind in (1, 2):
            bounds = f"{real_text(r.real())} {real_text(r.real())}"
        elif kind == 5:
            bounds = f"{real_text(r.real())} {real_text(r.real())} {self.expr()} {self.expr()}"
        elif kind == 7:
            bounds = f"{self.expr()} {self.expr()}"
        else:
            raise ValueError(f"unknown range kind {kind}")
        return f"<{typ} dir={direction} k{kind} {bounds}>"

    def choices(self):
        r = self.r
        items = []
        while True:
            k = r.int()
            if k == -1:
                break
            if k == 0:
                items.append(f"0:{self.name()}")
            elif k == 1:
                items.append(f"1:{self.range()}")
            elif k == 2:
                items.append(f"2:{self.expr()}")
            else:
                items.append(str(k))
        return "|" + ",".join(items) + "|"

    def waveform(self):
        r = self.r
        k = r.int()
        if k == -1:
            return "wave{}"
        elems = []
        while True:
            elems.append(f"{self.expr()} after {self.expr()}")
            k = r.int()
            if k != 5:
                break
        return "wave{" + "; ".join(elems) + "}"

    # ------------------------------------------------------------ statements
    def statements(self, depth):
        r = self.r
        while True:
            op = r.int()
            if op == -1:
                self.out("end", depth)
                return
            line = r.int()
            head = f"stmt {op} line={line & 0xFFFF}" + (f" file={line >> 16}" if line >> 16 else "")
            self.statement(op, head, depth)

    def statement(self, op, head, depth):
        r = self.r
        if op == 1:
            self.out(f"{head} wait on={self.names_list()} until={self.expr()} for={self.expr()}", depth)
        elif op == 2:
            self.out(f"{head} assert {self.expr()} report={self.expr()} severity={self.expr()}", depth)
        elif op == 3:
            self.out(f"{head} report {self.expr()} severity={self.expr()}", depth)
        elif op == 4:
            delay = r.int()
            self.out(f"{head} signal-assign delay={delay} reject={self.expr()} {self.waveform()} "
                     f"target={self.name()}", depth)
        elif op == 6:
            self.out(f"{head} variable-assign target={self.name()} value={self.expr()}", depth)
        elif op == 7:
            self.out(f"{head} call {self.name()} {self.names_list()}", depth)
        elif op == 8:
            self.out(f"{head} if {self.expr()}", depth)
            self.statements(depth + 1)
            while True:
                k = r.int()
                if k == -1:
                    break
                if k != 8:
                    raise ValueError(f"bad if part {k}")
                self.out(f"elsif {self.expr()}", depth)
                self.statements(depth + 1)
            self.out("end-if", depth)
        elif op == 9:
            self.out(f"{head} case {self.expr()} type={self.name()}", depth)
            while True:
                k = r.int()
                if k == -1:
                    break
                if k != 10:
                    raise ValueError(f"bad case alternative {k}")
                self.out(f"when {self.choices()}", depth)
                self.statements(depth + 1)
            self.out("end-case", depth)
        elif op in (11, 12):
            self.out(f"{head} {'next' if op == 11 else 'exit'} {self.name()} when={self.expr()}", depth)
        elif op == 13:
            self.out(f"{head} return type={self.name()} value={self.expr()}", depth)
        elif op == 14:
            self.out(f"{head} null", depth)
        elif op == 16:
            self.out(f"{head} process {self.name()} on={self.names_list()}", depth)
            self.statements(depth + 1)
        elif op in (17, 18):
            what = "loop" if op == 17 else "generate"
            self.out(f"{head} {what} {self.name()} cond={self.expr()} param={self.name()} "
                     f"range={self.name()}", depth)
            self.statements(depth + 1)
        elif op == 19:
            self.out(f"{head} block {self.name()} {self.name()}", depth)
            self.statements(depth + 1)
        elif op == 21:
            self.out(f"{head} subprogram-body {self.name()}", depth)
            self.statements(depth + 1)
        elif op == 23:
            delay = r.int()
            parts = [f"{head} conditional-assign delay={delay} reject={self.expr()}"]
            while True:
                k = r.int()
                if k == -1:
                    break
                parts.append(f"{self.waveform()} when {self.expr()}")
            parts.append(f"target={self.name()}")
            self.out(" ".join(parts), depth)
        elif op == 24:
            delay = r.int()
            parts = [f"{head} selected-assign delay={delay} reject={self.expr()} "
                     f"selector={self.expr()} type={self.name()}"]
            while True:
                k = r.int()
                if k == -1:
                    break
                parts.append(f"{self.waveform()} {self.choices()}")
            parts.append(f"target={self.name()}")
            self.out(" ".join(parts), depth)
        elif op == 30:
            self.out(f"{head} elaborator-30", depth)
        elif op == 31:
            self.out(f"{head} instance {self.name()} generics={self.names_list()} "
                     f"ports={self.names_list()}", depth)
        elif op == 34:
            self.out(f"{head} elaborator-34 {self.name()} {self.name()} {self.names_list()}", depth)
        elif op == 35:
            self.out(f"{head} instance-block {self.name()} {self.names_list()} {self.names_list()} "
                     f"{self.nm(r.int())}", depth)
        else:
            raise ValueError(f"unknown statement opcode {op} at {r.pos - 8}")

    # ------------------------------------------------------------ declaration records
    FIELDS = {
        2: "literals", 4: "base constraint resolution", 7: "constraint primary",
        8: "elements", 9: "designated", 10: "element", 11: "=dims element base indexes",
        12: "", 13: "subtype default", 15: "=class type value names", 17: "subtype default",
        18: "file_type open", 19: "subtype aliased", 20: "region generics ports",
        26: "region entity uses =bound", 27: "region generics ports last_architecture uses",
        28: "block_config", 29: "generics ports generic_map port_map region",
        30: "region", 31: "region uses body_uses", 37: "subtype default", 38: "=dims element base indexes",
        40: "region", 41: "region", 42: "region", 43: "region", 44: "component spec =line",
        45: "node next", 46: "=value node next", 49: "=value node next", 53: "region",
        54: "region", 56: "subtype default", 57: "package next",
        64: "node range nested region next",
    }

    def fields(self, spec):
        parts = []
        for f in spec.split():
            v = self.r.int()
            parts.append(f"{f[1:]}={v}" if f.startswith("=") else f"{f}=#{v}")
        return " ".join(parts)

    def record(self, tag):
        r = self.r
        ident = r.int()
        head = f"{tag:2d} #{ident}"
        if tag in self.FIELDS:
            text = self.fields(self.FIELDS[tag])
            self.out(f"{head} {text}".rstrip())
        elif tag in (3, 16, 39):
            kind = r.int()
            e, t = r.int(), r.int()
            if kind in (9, 10):
                n = r.int()
                val = "[" + ",".join(f"#{r.int()}" for _ in range(n)) + "]"
            else:
                start = r.pos
                val = self.value(kind)
                if kind in (1, 6):
                    end, r.pos = r.pos, start
                    self.times.append(r.real() if kind == 1 else [r.real() for _ in range(r.int())])
                    r.pos = end
            self.out(f"{head} value kind={kind} expr=#{e} type=#{t} {val}")
        elif tag in (5, 6):
            self.out(f"{head} unit value={real_text(r.real())} type=#{r.int()}")
        elif tag == 25:
            self.out(f"{head} {self.fields('region parameters result =profile =level')}")
        elif tag == 32:
            text = self.fields("entity architecture generic_map port_map component")
            labels = []
            while True:
                v = r.int()
                if v == 0:
                    break
                labels.append(self.nm(v))
            self.out(f"{head} {text} labels=[{','.join(labels)}]")
        elif tag == 34:
            kind = r.int()
            text = f"kind={kind} {self.fields('name formal type')}"
            if kind == 2:
                text += f" expr=#{r.int()}"
            self.out(f"{head} {text}")
        elif tag == 47:
            n, kind, flags, payload, unit, origin = (r.int() for _ in range(6))
            self.out(f"{head} symbol {self.nm(n)} kind={kind} flags=0x{flags & 0xFFFFFFFF:x} "
                     f"payload=#{payload} unit={self.nm(unit)} origin={self.nm(origin)}")
        elif tag == 48:
            kind = r.int()
            text = self.fields("type next direction")
            if kind == 0:
                bounds = f"{r.int()} {r.int()}"
            elif kind in (1, 2):
                bounds = f"{real_text(r.real())} {real_text(r.real())}"
            elif kind == 7:
                bounds = f"#{r.int()} #{r.int()}"
            else:
                bounds = ""
            self.out(f"{head} range k{kind} {text} {bounds}".rstrip())
        elif tag == 50:
            self.out(f"{head} formal {self.nm(r.int())}")
        elif tag == 51:
            n, kind = r.int(), r.int()
            self.marks.append((ident, n, kind))
            extra = f" profile={r.int()}" if kind == 25 else ""
            self.out(f"{head} mark {self.nm(n)} kind={kind}{extra}")
        elif tag == 55:
            self.out(f"{head} expr {self.expr()}")
        elif tag == 65:
            self.out(f"{head} name {self.name()}")
        else:
            raise ValueError(f"unknown record tag {tag} at {r.pos - 8}")

    # ------------------------------------------------------------ file
    def dump(self):
        r = self.r
        if not self.image:
            head = r.data[:7]
            if len(head) < 7:
                raise Truncated("file ends inside the header")
            r.pos = 7
            self.out(f"header {head[:6].hex(' ')} language {chr(head[6])}")
            self.out(f"source {r.text()}")
        n = r.int()
        entries = []
        for _ in range(n):
            i = r.int()
            t = r.text()
            entries.append((i, t))
            self.names[i] = t
        self.out(f"names {n}")
        for i, t in entries:
            self.out(f"{i} {t}", 1)
        u = r.int()
        self.out(f"units {u}")
        for _ in range(u):
            ident, n, kind, flags, payload, origin, unit = (r.int() for _ in range(7))
            self.units.append((ident, n, kind, flags, payload, origin, unit))
            self.out(f"#{ident} {self.nm(n)} kind={kind} flags=0x{flags & 0xFFFFFFFF:x} "
                     f"payload=#{payload} origin={self.nm(origin)} unit={self.nm(unit)}", 1)
        self.out("declarations")
        while True:
            tag = r.int()
            if tag == 60:
                break
            self.record(tag)
        self.out("end 60")
        self.out("code")
        while True:
            tag = r.int()
            if tag == 29:
                break
            if tag == 21:
                zero = r.int()
                self.out(f"subprogram-body {zero} {self.name()}")
                self.statements(1)
            elif tag == 22:
                self.out("package-end")
            elif tag in (25, 26):
                self.out(f"{'entity' if tag == 25 else 'architecture'} {self.name()}")
                self.statements(1)
            elif tag in (27, 28):
                self.out(f"{'package' if tag == 27 else 'package-body'} {self.name()}")
            else:
                raise ValueError(f"unknown unit code tag {tag} at {r.pos - 4}")
        self.out("end 29")
        if not r.at_end():
            raise ValueError(f"{len(r.data) - r.pos} bytes after the code section")
        return "\n".join(self.lines) + "\n"


class DesignImage:
    """A design image read to its end: every byte accounted for and the code
    section closed by the tag 29 (else the reader raises)."""

    def __init__(self, path):
        with open(path, "rb") as f:
            dumper = Dumper(f.read(), image=True)
        self.text = dumper.dump()
        self.names = dumper.names                       # id -> text
        self.units = [(dumper.names.get(u[1], str(u[1])), u[2]) for u in dumper.units]
        self.unit_records = dumper.units
        self.marks = [(dumper.names.get(n, str(n)), kind) for _, n, kind in dumper.marks]
        self.times = dumper.times

    def time_values(self):
        """The time values (femtoseconds) of the value records: a real for a
        time, a list of reals for an array of times."""
        return self.times

    def code(self):
        """The code section as dumped, from the tag 27 of the package on."""
        return self.text[self.text.index("\ncode\n") + 6:]

    def constants(self):
        """Named constants (kind 16) of the declaration records: name ->
        (value kind, value text)."""
        values = {}
        for line in self.text.splitlines():
            words = line.split()
            if words[:1] == ["16"] and len(words) > 3 and words[2] == "value":
                values[words[1]] = (int(words[3].split("=")[1]), " ".join(words[6:]))
        result = {}
        for line in self.text.splitlines():
            words = line.split()
            # Anonymous constants (symbol 126) have no name of their own.
            if words[:1] == ["47"] and "kind=16" in words and '"' in words[3]:
                name = words[3].split('"')[1]
                payload = next(w for w in words if w.startswith("payload="))[8:]
                if payload in values:
                    result[name] = values[payload]
        return result


def read_image(path):
    return DesignImage(path)


def dump_file(path, image=False):
    with open(path, "rb") as f:
        return Dumper(f.read(), image).dump()


def main():
    args = sys.argv[1:]
    image = False
    if args and args[0] == "--image":
        image = True
        args = args[1:]
    if len(args) != 1:
        sys.exit(__doc__)
    sys.stdout.write(dump_file(args[0], image))


if __name__ == "__main__":
    main()
