"""Command line, start-up and empty design files of the analyzer."""
import os
import struct

from e2e import Case

BANNER = "Tarn VHDL Analyzer Version 4.0\nBuild Jul 25 2001.\n\n"
USAGE = "usage: tarnc [options] <source> [output]\n"
INVALID = BANNER + "Invalid option.\n"
NO_TEMPS = ["$$code$$*", "$$temp*"]


def ok(name):
    return BANNER + f"{name} compiled successfully\n"


def read_object(path):
    """Header bytes, stored source path and name table {id: text} of an object file."""
    data = open(path, "rb").read()
    end = data.index(b"\0", 7)
    source = data[7:end].decode("latin-1")
    pos = end + 1
    (count,) = struct.unpack_from("<i", data, pos)
    pos += 4
    names = {}
    for _ in range(count):
        (ident,) = struct.unpack_from("<i", data, pos)
        stop = data.index(b"\0", pos + 4)
        names[ident] = data[pos + 4:stop].decode("latin-1")
        pos = stop + 1
    return data, source, names


def object_file(obj, source, lang=0x5D, names=None):
    """Check: `obj` has the header of the mode, stores the absolute path of
    `source`, holds the given name-table entries and ends the code section
    with the tag 29."""
    def check(d):
        data, stored, table = read_object(os.path.join(d, obj))
        head = bytes([0x0D, 0xA3, 0x04, 0x42, 0xD7, 0x09, lang])
        assert data[:7] == head, f"header {data[:7].hex(' ')}"
        assert stored == os.path.join(d, source), f"stored source path {stored}"
        assert data[-4:] == bytes([0x1D, 0, 0, 0]), f"last bytes {data[-4:].hex(' ')}"
        assert table.get(289) == "standard", "name table lacks standard (289)"
        for ident, text in (names or {}).items():
            assert table.get(ident) == text, f"name {ident} is {table.get(ident)!r}, not {text!r}"
    return check


def unchanged(name, content):
    def check(d):
        assert open(os.path.join(d, name), "rb").read() == content, f"{name} was changed"
    return check


LONG_DIR = "/".join(["d" * 200] * 7)
COMMENTS = "-- A design file that holds only comments.\n\n   -- indented\n--"

CASES = [
    # Usage and options.
    Case("usage without arguments", run=["tarnc"], stdout=USAGE, exit=1),
    Case("usage after options only", run=["tarnc", "-87"], stdout=BANNER + USAGE, exit=1),
    Case("usage after several options", run=["tarnc", "-v", "-n", "-Lx"], stdout=BANNER + USAGE, exit=1),
] + [
    Case(f"invalid option {opt!r}", run=["tarnc", opt, "x.vhd"], files={"x.vhd": ""},
         stdout=INVALID, exit=1, absent=["x.an"] + NO_TEMPS)
    for opt in ["-q", "-", "-8", "-86", "-x87"]
] + [
    Case(f"option {opt!r} is accepted", run=["tarnc", opt, "a.vhd"], files={"a.vhd": ""},
         stdout=ok("a.vhd"), present=["a.an"], absent=NO_TEMPS)
    for opt in ["-noxilinx", "-n", "-nothing", "-v", "-vfoo", "-vlfoo", "-vl", "-Olib.lib", "-O",
                "-L", "-Lsomewhere"]
] + [
    Case("-87x is -87", run=["tarnc", "-87x", "a.vhd"], files={"a.vhd": ""},
         stdout=ok("a.vhd"), check=object_file("a.an", "a.vhd", lang=0x57)),
    Case("later -O overrides earlier", run=["tarnc", "-Ofirst.lib", "-O", "a.vhd"],
         files={"a.vhd": ""}, stdout=ok("a.vhd"), present=["a.an"]),
    Case("-vl given more than fifty times",
         run=["tarnc"] + [f"-vlname{i}" for i in range(80)] + ["a.vhd"], files={"a.vhd": ""},
         stdout=ok("a.vhd"),
         check=object_file("a.an", "a.vhd", names={501 + 16: "name0", 501 + 16 + 79: "name79",
                                                    501 + 16 + 80: "TOC"})),
    Case("argument after the source is the object file", run=["tarnc", "a.vhd", "-v"],
         files={"a.vhd": ""}, stdout=ok("a.vhd"), present=["-v"], absent=["a.an"]),
    Case("arguments after the object file are ignored", run=["tarnc", "a.vhd", "o.an", "-q", "x"],
         files={"a.vhd": ""}, stdout=ok("a.vhd"), present=["o.an"], absent=["a.an", "x"]),

    # Source and object file names.
    Case("missing source", run=["tarnc", "missing.vhd"],
         stdout=BANNER + "C0142 : Cannot open source file missing.vhd.\n", exit=1,
         absent=["missing.an"] + NO_TEMPS),
    Case("missing source gets the default extension", run=["tarnc", "missing"],
         stdout=BANNER + "C0142 : Cannot open source file missing.vhd.\n", exit=1),
    Case("a directory is no source", run=["tarnc", "dir.vhd"], files={"dir.vhd/": None},
         stdout=BANNER + "C0142 : Cannot open source file dir.vhd.\n", exit=1),
    Case("object file in a missing directory", run=["tarnc", "c.vhd", "nodir/out.an"],
         files={"c.vhd": ""}, stdout=BANNER + "C0145 : Cannot create object file {D}/nodir/out.an.\n",
         exit=1, absent=NO_TEMPS),
    Case("object file that is the source is refused", run=["tarnc", "top.vhd", "top.vhd"],
         files={"top.vhd": "-- keep me\n"},
         stdout=BANNER + "C0145 : Cannot create object file {D}/top.vhd.\n", exit=1,
         check=unchanged("top.vhd", b"-- keep me\n"), absent=NO_TEMPS),
    Case("object file that is the source by another path is refused",
         run=["tarnc", "top.vhd", "./sub/../top.vhd"], files={"top.vhd": "-- keep me\n", "sub/": None},
         stdout=BANNER + "C0145 : Cannot create object file {D}/top.vhd.\n", exit=1,
         check=unchanged("top.vhd", b"-- keep me\n")),
    Case("source typed without extension", run=["tarnc", "top"], files={"top.vhd": ""},
         stdout=ok("top"), check=object_file("top.an", "top.vhd")),
    Case("object file beside a source in a directory", run=["tarnc", "dir/top.vhd"],
         files={"dir/top.vhd": ""}, stdout=ok("dir/top.vhd"), absent=["top.an"],
         check=object_file("dir/top.an", "dir/top.vhd")),
    Case("explicit object file name", run=["tarnc", "a.vhd", "out/x.obj"],
         files={"a.vhd": "", "out/": None}, stdout=ok("a.vhd"), absent=["a.an"],
         check=object_file("out/x.obj", "a.vhd")),
    Case("source path is stored cleaned", run=["tarnc", "./sub/../a.vhd"],
         files={"a.vhd": "", "sub/": None}, stdout=ok("./sub/../a.vhd"),
         check=object_file("a.an", "a.vhd")),

    Case("paths longer than 1023 characters", run=["tarnc", LONG_DIR + "/a.vhd"],
         files={LONG_DIR + "/a.vhd": ""}, stdout=ok(LONG_DIR + "/a.vhd"), absent=NO_TEMPS,
         check=object_file(LONG_DIR + "/a.an", LONG_DIR + "/a.vhd")),

    # Empty and comment-only design files.
    Case("empty file", run=["tarnc", "empty.vhd"], files={"empty.vhd": ""},
         stdout=ok("empty.vhd"), absent=NO_TEMPS,
         bytes={"empty.an": [(0, "0D A3 04 42 D7 09 5D"), (-4, "1D 00 00 00")]},
         check=object_file("empty.an", "empty.vhd",
                           names={501: "FILE_OPEN_KIND", 516: "VITAL_LEVEL1", 517: "TOC",
                                  520: "ROC_V", 521: "empty"})),
    Case("empty file in VHDL-87 mode", run=["tarnc", "-87", "empty.vhd"], files={"empty.vhd": ""},
         stdout=ok("empty.vhd"), absent=NO_TEMPS, bytes={"empty.an": [(6, "57")]},
         check=object_file("empty.an", "empty.vhd", lang=0x57,
                           names={501: "VITAL_LEVEL0", 503: "TOC", 506: "ROC_V", 507: "empty"})),
    Case("comment-only file", run=["tarnc", "c.vhd"], files={"c.vhd": COMMENTS},
         stdout=ok("c.vhd"), absent=NO_TEMPS, check=object_file("c.an", "c.vhd")),
    Case("file ended by control-Z", run=["tarnc", "z.vhd"],
         files={"z.vhd": b"-- text\n\x1a entity garbage $$$\n"}, stdout=ok("z.vhd")),
    Case("working library and -vl names are entered after start-up",
         run=["tarnc", "-vlExtra", "-Odir/MyLib.lib", "a.vhd"], files={"a.vhd": "", "dir/": ""},
         stdout=ok("a.vhd"),
         check=object_file("a.an", "a.vhd", names={517: "Extra", 518: "TOC", 522: "MyLib",
                                                    523: "a"})),
    Case("old code files in the directory are left alone", run=["tarnc", "a.vhd"],
         files={"a.vhd": "", "$$code$$.an": "mine", "$$temp0.an": "mine too"},
         stdout=ok("a.vhd"),
         check=lambda d: (unchanged("$$code$$.an", b"mine")(d),
                          unchanged("$$temp0.an", b"mine too")(d))),

    # Errors of the analysis.
    Case("syntax error on the first line is reported", run=["tarnc", "f.vhd"],
         files={"f.vhd": "foo bar;\n"},
         stdout=BANNER + "f.vhd(1): Error C0049 : Syntax error\n"
                         "    Not expecting [NAME] skipping input up to [END OF FILE].\n"
                         " \n1 error(s)\n",
         exit=1, absent=["f.an"] + NO_TEMPS),
    Case("fatal error in the first token", run=["tarnc", "bad.vhd"],
         files={"bad.vhd": "-- the first token is bad\n0#1#\n"},
         stdout=BANNER + "bad.vhd(2): Error C0143 : Invalid base\n"
                         "bad.vhd(2): Error Aborting compile\n",
         exit=1, absent=["bad.an"] + NO_TEMPS),
    Case("fatal error leaves the object file made before", run=["tarnc", "bad.vhd"],
         files={"bad.vhd": "0#1#\n", "bad.an": "old"},
         stdout=BANNER + "bad.vhd(1): Error C0143 : Invalid base\n"
                         "bad.vhd(1): Error Aborting compile\n",
         exit=1, absent=NO_TEMPS, bytes={"bad.an": [(0, "6f 6c 64")]}),

    # The file search.
    Case("-L finds the source", run=["tarnc", "-Lnone;src", "c.vhd"], files={"src/c.vhd": ""},
         stdout=ok("c.vhd"), absent=["src/c.an"], check=object_file("c.an", "src/c.vhd")),
    Case("-L entry ending in a slash", run=["tarnc", "-Lsrc/", "c"], files={"src/c.vhd": ""},
         stdout=ok("c"), check=object_file("c.an", "src/c.vhd")),
    Case("-L with empty entries", run=["tarnc", "-L;;src;", "c.vhd"], files={"src/c.vhd": ""},
         stdout=ok("c.vhd"), check=object_file("c.an", "src/c.vhd")),
    Case("VHDLPATH finds the source", run=["tarnc", "c.vhd"], files={"src/c.vhd": ""},
         env={"VHDLPATH": "{D}/src"}, stdout=ok("c.vhd"), check=object_file("c.an", "src/c.vhd")),
    Case("-L takes the place of VHDLPATH", run=["tarnc", "-Lb", "c.vhd"],
         files={"a/c.vhd": "", "b/c.vhd": ""}, env={"VHDLPATH": "a"}, stdout=ok("c.vhd"),
         check=object_file("c.an", "b/c.vhd")),
    Case("the source as named comes before the search path", run=["tarnc", "-Lsrc", "c.vhd"],
         files={"c.vhd": "", "src/c.vhd": ""}, stdout=ok("c.vhd"), check=object_file("c.an", "c.vhd")),
    Case("empty -L searches nothing", run=["tarnc", "-L", "c.vhd"], files={"src/c.vhd": ""},
         env={"VHDLPATH": "src"}, stdout=BANNER + "C0142 : Cannot open source file c.vhd.\n", exit=1),
    Case("diagnostics name the source as found", run=["tarnc", "-Lsrc", "bad.vhd"],
         files={"src/bad.vhd": "\n0#1#\n"},
         stdout=BANNER + "src/bad.vhd(2): Error C0143 : Invalid base\n"
                         "src/bad.vhd(2): Error Aborting compile\n",
         exit=1, absent=["bad.an", "src/bad.an"] + NO_TEMPS),
]
