"""Design files of entities and architectures: progress lines, duplicate and
end-name checks, undefined entities, syntax errors with recovery to the next
unit, context clauses, and the object file of an error-free run."""
import os

from e2e import Case

BANNER = "Tarn VHDL Analyzer Version 4.0\nBuild Jul 25 2001.\n\n"
NO_TEMPS = ["$$code$$*", "$$temp*"]

ENTITY = "entity e is\nend e;\n"
ARCH = "architecture a of e is\nbegin\nend a;\n"


def compiled(name):
    return f"{name} compiled successfully\n"


def failed(errors):
    return f" \n{errors} error(s)\n"


def ok(name, source, stdout, file="w.vhd", run=None, **kw):
    return Case(name, run=run or ["tarnc", file], files={file: source},
                stdout=BANNER + stdout + compiled(file), exit=0,
                present=[file[:-4] + ".an"], absent=NO_TEMPS, **kw)


def bad(name, source, stdout, errors=1, file="w.vhd", run=None, **kw):
    return Case(name, run=run or ["tarnc", file], files={file: source},
                stdout=BANNER + stdout + failed(errors), exit=1,
                absent=[file[:-4] + ".an"] + NO_TEMPS, **kw)


def code_section_ends_the_file(d):
    data = open(os.path.join(d, "w.an"), "rb").read()
    assert data.endswith(bytes.fromhex("1d000000")), data[-8:].hex()
    # Entity record: 25, tag 0 and the entity's object id, its statement
    # list (-1); the architecture record 26 likewise.
    entity = bytes.fromhex("19000000 00000000")
    arch = bytes.fromhex("1a000000 00000000")
    assert entity in data and arch in data, data.hex()
    assert data.index(entity) < data.index(arch)


CASES = [
    ok("entity and architecture", ENTITY + "\n" + ARCH,
       "Compiling entity e\nCompiling architecture a of entity e\n",
       check=code_section_ends_the_file),
    bad("missing semicolon recovers at the next unit",
        "entity e is\nend e\n\n" + ARCH,
        "Compiling entity e\n"
        "w.vhd(4): Error C0049 : Syntax error\n"
        "    Expecting [;] skipping input up to [architecture].\n"
        "Compiling architecture a of entity e\n"),
    bad("duplicate entity", ENTITY + "\n" + ENTITY,
        "Compiling entity e\nCompiling entity e\n"
        "dup.vhd(4): Error C0039 : Duplicate definition of e.\n", file="dup.vhd"),
    bad("architecture closed with another name",
        ENTITY + "\narchitecture a of e is\nbegin\nend b;\n",
        "Compiling entity e\nCompiling architecture a of entity e\n"
        "w.vhd(6): Error C0056 : Simple name must be the design name\n"),
    bad("entity closed with another name", "entity e is\nend f;\n",
        "Compiling entity e\n"
        "w.vhd(2): Error C0056 : Simple name must be the name of the entity\n"),
    bad("architecture of an undefined entity", "architecture a of missing is\nbegin\nend a;\n",
        "x.vhd(1): Error C0044 : missing is an undefined entity\n"
        "Compiling architecture a of entity unknown\n", file="x.vhd"),
    bad("stray semicolon between units", ENTITY + ";\n" + ARCH,
        "Compiling entity e\n"
        "s.vhd(3): Error C0049 : Syntax error\n"
        "    Not expecting [;] skipping input up to [architecture].\n"
        "Compiling architecture a of entity e\n", file="s.vhd"),
    bad("architecture named like its entity",
        ENTITY + "architecture e of e is\nbegin\nend e;\n",
        "Compiling entity e\n"
        "w.vhd(3): Error C0039 : Error duplicate definition, architecture name must be "
        "different from the entity name\n"
        "Compiling architecture e of entity e\n"),
    bad("architecture of something that is no entity",
        ENTITY + "architecture a of standard is\nbegin\nend a;\n",
        "Compiling entity e\n"
        "w.vhd(3): Error C0061 : Expecting an entity name\n"
        "Compiling architecture a of entity unknown\n"),
    ok("names keep the spelling met first",
       "entity Counter is\nend COUNTER;\narchitecture RTL of counter is\nbegin\nend rtl;\n",
       "Compiling entity Counter\nCompiling architecture RTL of entity Counter\n"),
    ok("two architectures of one name for two entities",
       "entity e1 is end; entity e2 is end;\n"
       "architecture rtl of e1 is begin end;\narchitecture rtl of e2 is begin end;\n",
       "Compiling entity e1\nCompiling entity e2\n"
       "Compiling architecture rtl of entity e1\nCompiling architecture rtl of entity e2\n"),
    ok("closing words of VHDL-93",
       "entity e is\nend entity e;\narchitecture a of e is\nbegin\nend architecture a;\n",
       "Compiling entity e\nCompiling architecture a of entity e\n"),
    bad("closing word entity is not VHDL-87", "entity e is\nend entity e;\n",
        "Compiling entity e\n"
        "w.vhd(2): Error C0049 : Syntax error\n"
        "    Expecting [;] skipping input up to [entity].\n"
        "Compiling entity e\n"
        "w.vhd(2): Error C0039 : Duplicate definition of e.\n", errors=2,
        run=["tarnc", "-87", "w.vhd"]),
    ok("context clauses naming std and work",
       "library std, work;\nuse work.all;\nentity e is\nend e;\n",
       "Compiling entity e\n"),
    Case("a library that cannot be found ends the run",
         run=["tarnc", "w.vhd"], files={"w.vhd": "library ieee;\nentity e is\nend e;\n"},
         stdout=BANNER + "w.vhd(1): Error C0142 : Library file ieee could not be opened\n"
                "w.vhd(1): Error Aborting compile\n",
         exit=1, absent=["w.an"] + NO_TEMPS),
    ok("the working library of -O is also work",
       "library mylib;\nentity e is\nend e;\narchitecture a of work.e is\nbegin\nend a;\n"
       "architecture b of mylib.e is\nbegin\nend b;\n",
       "Compiling entity e\nCompiling architecture a of entity e\n"
       "Compiling architecture b of entity e\n",
       run=["tarnc", "-Omylib.lib", "w.vhd"]),
    bad("a unit of another library is not found",
        "entity e is\nend e;\narchitecture a of work.x is\nbegin\nend a;\n",
        "Compiling entity e\n"
        "w.vhd(3): Error C0044 : Undefined suffix in selected name: x\n"
        "w.vhd(3): Error C0061 : Expecting an entity name\n"
        "Compiling architecture a of entity unknown\n", errors=2),
    bad("group declarations are not supported",
        "entity e is\n  group g : t (a, b);\nend e;\n",
        "Compiling entity e\n"
        "w.vhd(2): Error C0227 : Deprecated feature unsupported : group\n"),
    bad("a token that starts no unit is skipped to the end",
        "begin\nend;\n",
        "w.vhd(1): Error C0049 : Syntax error\n"
        "    Not expecting [begin] skipping input up to [END OF FILE].\n"),
    Case("the TOC and ROC primitives warn about their ports",
         run=["tarnc", "w.vhd"],
         files={"w.vhd": "entity toc is\nend;\narchitecture toc_v of toc is\nbegin\nend;\n"},
         stdout=BANNER + "Compiling entity TOC\nCompiling architecture TOC_V of entity TOC\n"
                "w.vhd(4): Warning C0012 : Non-standard port map initialization detected "
                "(use -noxilinx to disable)\n \n1 warning(s)\n",
         present=["w.an"], absent=NO_TEMPS),
    ok("-noxilinx turns the TOC and ROC handling off",
       "entity roc is\nend;\narchitecture roc_v of roc is\nbegin\nend;\n",
       "Compiling entity ROC\nCompiling architecture ROC_V of entity ROC\n",
       run=["tarnc", "-noxilinx", "w.vhd"]),
]
