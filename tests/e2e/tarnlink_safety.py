"""What a run of the elaborator may change: the image replaces its output
only after an error-free run, keeping the older file's mode and links; an
output that names a file the run reads is refused before anything is
written; a failed write is an error; inputs must be regular files and option
values in range. One row per command line; in every refused or failed row
each file of the directory (the inputs and the older image) is byte for byte
what it was, and no temporary file remains."""
import hashlib
import os
import stat

from e2e import Case

BANNER = "Quenlake VHDL Tarn Version 4.0\nBuild Jul 25 2001.\n\n"
NO_TEMPS = ["*.img.*", "*.an.*", "*.lib.*", "*.vhd.*", "*.sdf.*"]
OLDER = b"an older image\n"

PKG = "package p is\n  function f(x : bit) return bit;\nend p;\n"
BODY = "package body p is\n  function f(x : bit) return bit is\n  begin\n    return not x;\n  end;\nend p;\n"
ENT = ("use work.p.all;\nentity e is\nend e;\n\narchitecture a of e is\n  signal s : bit;\nbegin\n"
       "  process\n  begin\n    s <= f(s) after 1 ns;\n    wait for 1 ns;\n  end process;\nend a;\n")
# A cell whose INSTANCE names nothing: read, and nothing annotated.
SDF = '(DELAYFILE (SDFVERSION "3.0") (DESIGN "e") (CELL (CELLTYPE "x") (INSTANCE)))\n'
FILES = {"p.vhd": PKG, "pb.vhd": BODY, "e.vhd": ENT, "t.sdf": SDF, "out.img": OLDER}
# The package and its body analysed apart into one library, then the design.
ANALYZE = [["tarnc", "-Owork.lib", f] for f in ("p.vhd", "pb.vhd", "e.vhd")]
LOADS = "Design elaboration:\nloading e.an\nloading {D}/p.an\nloading {D}/pb.an\n"


def refused_output(name):
    return BANNER + f"Error C0145 : Can not create output file {name}: the run reads it.\n"


def refused_while_loading(name, loaded):
    return (BANNER + "Design elaboration:\n" + "".join(f"loading {o}\n" for o in loaded) +
            f"Error C0145 : Can not create output file {name}: the run reads it.\n"
            "Error Aborting compile.\n")


def aborted(message):
    return BANNER + LOADS + f"Error {message}.\nError Aborting compile.\n"


def invalid_option():
    return BANNER + "Error C0189 : Invalid option.\n"


SNAPSHOTS = {}


def digests(d):
    found = {}
    for root, _, names in os.walk(d):
        for n in names:
            path = os.path.join(root, n)
            if os.path.isfile(path) and not stat.S_ISFIFO(os.stat(path).st_mode):
                found[os.path.relpath(path, d)] = hashlib.sha256(open(path, "rb").read()).hexdigest()
    return found


def snapshot(d):
    """Last setup step: the bytes of every file before the run."""
    SNAPSHOTS[d] = digests(d)


def nothing_changed(d):
    before, after = SNAPSHOTS.pop(d), digests(d)
    changed = sorted(n for n in set(before) | set(after) if before.get(n) != after.get(n))
    assert not changed, f"changed, made or removed: {changed}"


def symlink(target, name):
    return lambda d: os.symlink(target, os.path.join(d, name))


def hard_link(target, name):
    return lambda d: os.link(os.path.join(d, target), os.path.join(d, name))


def chmod(name, mode):
    return lambda d: os.chmod(os.path.join(d, name), mode)


def fifo(name):
    return lambda d: os.mkfifo(os.path.join(d, name))


def new_image(name="out.img", mode=None, link=None):
    """Check: `name` holds a complete image (ends with the code section's end
    word 29), with `mode`, reached through the symbolic link `link`."""
    def check(d):
        path = os.path.join(d, name)
        data = open(path, "rb").read()
        assert data != OLDER and data.endswith((29).to_bytes(4, "little")), data[-16:]
        if mode is not None:
            assert stat.S_IMODE(os.stat(path).st_mode) == mode, oct(os.stat(path).st_mode)
        if link:
            assert os.path.islink(os.path.join(d, link)), f"{link} is no link any more"
            assert os.path.realpath(os.path.join(d, link)) == os.path.realpath(path)
    return check


def kept(name, args, stdout, setup=(), timeout=30, file_size_limit=None):
    """A run that fails: status 1, every file as it was, no temporary."""
    return Case(name, run=["tarnlink"] + args, files=FILES, setup=ANALYZE + list(setup) + [snapshot],
                stdout=stdout, exit=1, absent=NO_TEMPS, check=nothing_changed, timeout=timeout,
                file_size_limit=file_size_limit)


CASES = [
    # ------------------------------------------------ outputs that name an input
    kept("the top object file as the output", ["e.an", "e.an", "e"], refused_output("e.an")),
    kept("the library index beside the top object as the output", ["work.lib", "e.an", "e"],
         refused_output("work.lib")),
    kept("an index that does not exist yet beside the top object as the output",
         ["new.lib", "e.an", "e"], refused_output("new.lib")),
    kept("the VHDL source of the top object as the output", ["e.vhd", "e.an", "e"],
         refused_output("e.vhd")),
    kept("the SDF file as the output", ["-sdf", "t.sdf", "t.sdf", "e.an", "e"],
         refused_output("t.sdf")),
    kept("the SDF file found along the search path as the output",
         ["-Lsdf", "-sdf", "u.sdf", "sdf/u.sdf", "e.an", "e"], refused_output("sdf/u.sdf"),
         setup=[lambda d: os.makedirs(os.path.join(d, "sdf")),
                lambda d: open(os.path.join(d, "sdf", "u.sdf"), "w").write(SDF)]),
    kept("a symbolic link to the top object as the output", ["link.img", "e.an", "e"],
         refused_output("link.img"), setup=[symlink("e.an", "link.img")]),
    kept("a hard link of the top object as the output", ["hard.img", "e.an", "e"],
         refused_output("hard.img"), setup=[hard_link("e.an", "hard.img")]),
    kept("the object of a used package as the output", ["p.an", "e.an", "e"],
         refused_while_loading("p.an", ["e.an"])),
    kept("the object of a package body analysed apart as the output", ["pb.an", "e.an", "e"],
         refused_while_loading("pb.an", ["e.an", "{D}/p.an"])),
    kept("the source of a package body analysed apart as the output", ["pb.vhd", "e.an", "e"],
         refused_while_loading("pb.vhd", ["e.an", "{D}/p.an"])),
    kept("a symbolic link to a package body's object as the output", ["body.img", "e.an", "e"],
         refused_while_loading("body.img", ["e.an", "{D}/p.an"]), setup=[symlink("pb.an", "body.img")]),

    # ------------------------------------------------ failed writes
    # The image is some 9 KB: the limit falls in its last part.
    kept("an image past the file-size limit is an error and leaves the older image",
         ["out.img", "e.an", "e"], aborted("C0144 : Error writing object file"),
         file_size_limit=8192 + 100),
    Case("an image past the file-size limit leaves no image", run=["tarnlink", "new.img", "e.an", "e"],
         files=FILES, setup=ANALYZE, stdout=BANNER + LOADS +
         "Error C0144 : Error writing object file.\nError Aborting compile.\n", exit=1,
         absent=["new.img"] + NO_TEMPS, file_size_limit=4096),

    # ------------------------------------------------ replacing the older image
    kept("a failed elaboration leaves the older image", ["out.img", "e.an", "nosuch"],
         BANNER + "Design elaboration:\nloading e.an\nError C0187 : The architecture was not found.\n"
         "There were errors, elaboration failed.\n"),
    Case("an older image is replaced whole and keeps its mode", run=["tarnlink", "out.img", "e.an", "e"],
         files=FILES, setup=ANALYZE + [chmod("out.img", 0o600)], stdout=BANNER + LOADS + "done\n",
         absent=NO_TEMPS, check=new_image(mode=0o600)),
    Case("an image written through a symbolic link keeps the link",
         run=["tarnlink", "link.img", "e.an", "e"], files=dict(FILES, **{"images/": ""}),
         setup=ANALYZE + [symlink("images/e.img", "link.img")], stdout=BANNER + LOADS + "done\n",
         absent=NO_TEMPS, check=new_image("images/e.img", link="link.img")),

    # ------------------------------------------------ inputs and option values
    kept("a device as the SDF file", ["-sdf", "/dev/zero", "out.img", "e.an", "e"],
         BANNER + LOADS + "Reading /dev/zero...\n\nError C0142 : Could not open SDF file.\n"
         "Error Aborting compile.\n", timeout=10),
    kept("a FIFO as the SDF file", ["-sdf", "pipe.sdf", "out.img", "e.an", "e"],
         BANNER + LOADS + "Reading pipe.sdf...\n\nError C0142 : Could not open SDF file.\n"
         "Error Aborting compile.\n", setup=[fifo("pipe.sdf")], timeout=10),
    kept("a directory as the SDF file", ["-sdf", ".", "out.img", "e.an", "e"],
         BANNER + LOADS + "Reading ....\n\nError C0142 : Could not open SDF file.\n"
         "Error Aborting compile.\n"),
    kept("a FIFO as the top object file", ["out.img", "pipe.an", "e"],
         BANNER + "Error C0142 : Can not open file pipe.an.\n", setup=[fifo("pipe.an")], timeout=10),
    kept("a negative level", ["-D-1", "out.img", "e.an", "e"], invalid_option()),
    kept("a level above 2", ["-D3", "out.img", "e.an", "e"], invalid_option()),
    kept("a level that is no number", ["-Dx", "out.img", "e.an", "e"], invalid_option()),
    kept("a level with no number", ["-D", "out.img", "e.an", "e"], invalid_option()),
    kept("a level with more digits", ["-D10", "out.img", "e.an", "e"], invalid_option()),
] + [
    Case(f"level {n} is accepted", run=["tarnlink", f"-D{n}", "out.img", "e.an", "e"], files=FILES,
         setup=ANALYZE, stdout=BANNER + LOADS + "done\n", absent=NO_TEMPS, check=new_image())
    for n in (0, 1, 2)
]
