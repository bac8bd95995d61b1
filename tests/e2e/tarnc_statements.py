"""Processes, sequential and concurrent statements, assignments, procedure
calls, function calls, conversions and allocators: their diagnostics, and
the statement records of the code section.

The code-section golden is printed by tests/tools/objdump.py with object ids
renumbered in order of appearance (so that unrelated changes of node
numbering do not touch it); set TARN_UPDATE_GOLDEN=1 to rewrite it after a
reviewed change.
"""
import os
import re
import sys

from e2e import Case

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))
import objdump  # noqa: E402

BANNER = "Tarn VHDL Analyzer Version 4.0\nBuild Jul 25 2001.\n\n"
NO_TEMPS = ["$$code$$*", "$$temp*"]
UNITS = "Compiling entity e\nCompiling architecture a of entity e\n"

MUX = """entity m is
  port (sel, a, b : in bit; y : out bit);
end m;

architecture rtl of m is
  signal t : bit;
begin
  t <= a when sel = '1' else b;
  y <= t after 1 ns;
  assert t = t report "never" severity note;
  process
    variable n : integer := 0;
  begin
    for i in 1 to 3 loop
      n := n + i;
    end loop;
    if n = 6 then
      n := 0;
    elsif n > 6 then
      n := 1;
    else
      null;
    end if;
    wait on t;
  end process;
end rtl;
"""

# Every statement record the analyzer writes for an architecture, in a form
# that compiles without errors.
RECORDS = """entity e is
  port (p : in bit; q : out bit);
end e;

architecture a of e is
  signal s, t : bit;
  type ip is access integer;
  signal sp : ip;
  type ft is file of integer;
  file f : ft;
begin
  s <= p, '0' after 2 ns when t = '1' else unaffected when p = '0' else '1';
  postponed t <= transport p after 1 ns;
  assert s = t report "differ" severity warning;
  assert true;
  deallocate(sp);
  postponed deallocate(l => sp);
  file_close(f);
  run : process (s, p)
    variable n : integer;
    variable r : real;
    variable x : ip;
  begin
    n := integer(r) + 1;
    r := real(n);
    x := new integer'(5);
    deallocate(x);
    q <= transport s, t after 1 ns;
    report "r";
    assert s = '1' report "x" severity note;
    outer : loop
      for i in 1 to 2 loop
        next when i = 1;
        exit outer when n > 2;
        n := n + i;
      end loop;
      while n < 10 loop
        n := n * 2;
        ;
      end loop;
    end loop outer;
    if s = '1' then
      null;
    elsif t = '1' then
      q <= '1';
    else
      q <= '0';
    end if;
  end process run;
  process
  begin
    wait;
    wait on s, t until s = t for 5 ns;
    wait until now > 1 ns;
  end process;
end a;
"""


def in_architecture(statements, decls=""):
    """Line 9 holds `statements`."""
    return ("entity e is\n  port (p : in bit; q : out bit);\nend e;\n\n"
            "architecture a of e is\n  signal s : bit;\n  constant c : bit := '0';\n"
            f"{decls}begin\n{statements}\nend a;\n")


def process(body, head="process"):
    return f"  {head} begin {body} wait; end process;"


def ok(name, source, stdout="", file="e.vhd", options=(), units=UNITS, **kw):
    return Case(name, run=["tarnc", *options, file], files={file: source},
                stdout=BANNER + units + stdout + f"{file} compiled successfully\n", exit=0,
                present=[file[:-4] + ".an"], absent=NO_TEMPS, **kw)


def errors(name, source, messages, warnings=0, file="e.vhd", options=(), units=UNITS, **kw):
    """`messages`: (line, text) pairs, printed as errors unless the text
    starts with "Warning " or is a detail line (starts with blanks)."""
    out = units
    counted = 0
    for line, text in messages:
        if text.startswith("    "):
            out += text + "\n"
        elif text.startswith("Warning "):
            out += f"{file[:-4]}.vhd({line}): {text}\n"
        else:
            out += f"{file[:-4]}.vhd({line}): Error {text}\n"
            counted += 1
    summary = f" \n{counted} error(s)\n" + (f"{warnings} warning(s)\n" if warnings else "")
    return Case(name, run=["tarnc", *options, file], files={file: source},
                stdout=BANNER + out + summary, exit=1,
                absent=[file[:-4] + ".an"] + NO_TEMPS, **kw)


def fatal(name, source, line, text):
    return Case(name, run=["tarnc", "e.vhd"], files={"e.vhd": source},
                stdout=BANNER + UNITS + f"e.vhd({line}): Error {text}\n"
                f"e.vhd({line}): Error Aborting compile\n",
                exit=1, absent=["e.an"] + NO_TEMPS)


def renumbered(text):
    """Object ids in order of first appearance: #1, #2, ..."""
    ids = {}

    def number(m):
        n = m.group(1)
        if n == "0":
            return "#0"
        return "#%d" % ids.setdefault(n, len(ids) + 1)
    return re.sub(r"#(\d+)", number, text)


def code_golden(obj, name):
    path = os.path.join(HERE, "golden", name)

    def check(d):
        text = objdump.dump_file(os.path.join(d, obj))
        text = renumbered(text[text.index("\ncode\n") + 1:])
        if os.environ.get("TARN_UPDATE_GOLDEN"):
            with open(path, "w") as f:
                f.write(text)
        with open(path) as f:
            want = f.read()
        assert text == want, "code section differs from " + name + ":\n" + \
            "".join(__import__("difflib").unified_diff(
                want.splitlines(True), text.splitlines(True), "golden", "actual"))
    return check


def deep(levels):
    body = "    if true then\n" * levels + "      null;\n" + "    end if;\n" * levels
    return ("entity e is\nend e;\narchitecture a of e is\nbegin\n  process\n  begin\n"
            + body + "    wait;\n  end process;\nend a;\n")


def deep_expression(levels):
    return ("entity e is\nend e;\narchitecture a of e is\n  constant c : integer := "
            + "(" * levels + "1" + ")" * levels + ";\nbegin\nend a;\n")


CASES = [
    # The main road: a multiplexer with a conditional assignment, a delayed
    # assignment, a concurrent assertion and a process.
    ok("conditional assignment, assertion and a process with loop, if and wait", MUX,
       units="Compiling entity m\nCompiling architecture rtl of entity m\n", file="mux.vhd",
       check=code_golden("mux.an", "statements_mux.dump")),
    ok("every statement record of an architecture matches its reviewed dump", RECORDS,
       check=code_golden("e.an", "statements_records.dump")),

    # Targets and assignments.
    errors("variable assignment to a signal",
           in_architecture(process("s := '1';")),
           [(9, "C0113 : Signal object is the target of a variable assignment statement")]),
    errors("signal assignment to a constant",
           in_architecture(process("c <= '1';")),
           [(9, "C0108 : Constant value can not be changed")]),
    errors("assignments that the target's object forbids",
           in_architecture(process("c := '1'; p <= '1'; v <= '1'; s <= null;"),
                           "  shared variable v : bit;\n"),
           [(10, "C0108 : Constant value can not be changed"),
            (10, "C0110 : Ports or formals of mode in may not be updated"),
            (10, "C0107 : Non-signal target in signal assignment"),
            (10, "C0112 : Only resolved signals may have null transactions")]),
    errors("out port read, after clause of another type",
           in_architecture(process("s <= q; s <= p after 2;")),
           [(9, "C0097 : Ports or formals of mode out can not be read"),
            (9, "C0106 : Expecting a time expression")]),
    errors("an undefined name where a statement begins is taken for a label",
           in_architecture(process("nothing := 1;")),
           [(9, "C0049 : Syntax error"), (9, "    Expecting [:] skipping input up to [;].")]),

    # Conditions, loops and their labels.
    errors("next outside a loop",
           in_architecture(process("next;")),
           [(9, "C0117 : Next statement must be in a loop body")]),
    errors("exit outside a loop, next of a loop that has ended, wrong closing label",
           in_architecture("  process begin\n    exit;\n    l : loop exit l; end loop l;\n"
                           "    next l;\n    k : loop null; end loop m;\n    wait;\n  end process;"),
           [(10, "C0119 : Exit statement must be in a loop body"),
            (12, "C0116 : Next statement must be in the body of the named loop"),
            (13, "C0056 : Simple name must repeat loop label")]),
    errors("if with an integer condition",
           in_architecture(process("if 1 then null; end if;")),
           [(9, "C0105 : Expecting a boolean expression")]),
    errors("report of an integer, wait for an integer",
           in_architecture(process("report 5; wait for 1;")),
           [(9, "C0050 : Type mismatch, expecting a string expression"),
            (9, "C0106 : Expecting a time expression")]),

    # Processes.
    errors("wait in a process with a sensitivity list",
           in_architecture("  process (s) begin wait for 1 ns; end process;"),
           [(9, "C0103 : A wait statement may only appear in processes with no sensitivity list")]),
    Case("process without sensitivity list and without wait warns",
         run=["tarnc", "e.vhd"], files={"e.vhd": in_architecture("  process begin s <= '1'; end process;")},
         stdout=BANNER + UNITS
         + "e.vhd(9): Warning C0002 : Process does not contain an implicit or explicit wait statement\n"
         " \n1 warning(s)\n", exit=0, present=["e.an"], absent=NO_TEMPS),
    errors("sensitivity list of a constant and an undefined name, closing names",
           in_architecture("  process (s, c) begin end process;\n"
                           "  process begin wait on s, nothing; end process p;\n"
                           "  l : process begin wait; end process k;"),
           [(9, "C0104 : Non-signal (c) identifier in sensitivity list"),
            (10, "C0044 : nothing is an undefined signal"),
            (10, "C0056 : Simple name must repeat process label"),
            (11, "C0056 : Simple name must repeat process label")]),

    # Concurrent assignments.
    errors("guarded assignment outside a guarded block, reject clause",
           in_architecture("  s <= guarded p;\n  s <= reject 2 ns inertial p;"),
           [(9, "C0126 : Containing block has no guard expression"),
            (10, "C0227 : Deprecated feature unsupported : reject")]),

    # Calls, conversions and allocators.
    errors("procedure call that resolves to nothing",
           in_architecture(process("deallocate(1.5);")),
           [(9, "C0114 : couldn't resolve subprogram deallocate [real]")]),
    errors("conversion between unrelated types, allocator of an unconstrained array",
           in_architecture(process("b := boolean(r); x := new bit_vector;",
                                   "process variable b : boolean; variable r : real;"
                                   " variable x : bv;"),
                           "  type bv is access bit_vector;\n"),
           [(10, "C0050 : Type mismatch"),
            (10, "C0102 : Array allocator type must be constrained")]),

    # VHDL-87: only loops carry labels, and there is no report statement.
    ok("labelled loop in VHDL-87",
       in_architecture(process("l : for i in 1 to 2 loop null; end loop l;")), options=["-87"]),

    # Bad input: nesting that real designs never reach is a fatal error.
    fatal("statements nested thousands deep", deep(3000), 1005,
          "C0200 : Statements or expressions nested too deeply"),
    fatal("expressions nested thousands deep", deep_expression(100000), 4,
          "C0200 : Statements or expressions nested too deeply"),
]
