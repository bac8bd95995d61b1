#!/usr/bin/env python3
"""Writes a VITAL netlist for an SDF file: one cell entity per CELLTYPE whose
generics are named and typed after the file's entries the way VITAL names
them (tpd_A_Z, tipd_A, tsetup_D_CLK_noedge_posedge, ...), and a top entity
that instantiates a component of each cell under the file's INSTANCE paths
(the elements before the last become block statements). A wildcard cell
gets WILDCARD_INSTANCES instances of its own.

Names that are no VHDL basic identifier (leading, trailing or double
underscores, other characters, reserved words) are written as extended
identifiers, so the netlist analyzes; the SDF file's plain names then name
nothing in it.

  sdf_netlist.py SDF-FILE OUTPUT.vhd      prints the top entity's name
"""
import re
import sys

WILDCARD_INSTANCES = 2

RESERVED = set("""abs access after alias all and architecture array assert attribute begin block
body buffer bus case component configuration constant disconnect downto else elsif end entity exit
file for function generate generic group guarded if impure in inertial inout is label library
linkage literal loop map mod nand new next nor not null of on open or others out package port
postponed procedure process pure range record register reject rem report return rol ror select
severity signal shared sla sll sra srl subtype then to transport type unaffected units until use
variable wait when while with xnor xor""".split())

TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:[^"\\]|\\.)*"|[()]|(?:\\.|[^\s()"])+', re.S)


def parse(text):
    """The SDF text as nested lists of atoms; comments dropped."""
    stack = [[]]
    for m in TOKEN.finditer(text):
        t = m.group(0)
        if t.startswith("//") or t.startswith("/*"):
            continue
        if t == "(":
            stack.append([])
        elif t == ")":
            if len(stack) > 1:
                done = stack.pop()
                stack[-1].append(done)
        else:
            stack[-1].append(t)
    while len(stack) > 1:
        done = stack.pop()
        stack[-1].append(done)
    return stack[0]


def keyword(item):
    return item[0].upper() if isinstance(item, list) and item and isinstance(item[0], str) else None


def unescape(text):
    return re.sub(r"\\(.)", r"\1", text)


def path_elements(text):
    """A hierarchical name split at unescaped dividers ('/' or '.'), unescaped."""
    return [unescape(p) for p in re.split(r"(?<!\\)[/.]", text) if p]


def split_index(text):
    """A port atom as (last name element, index or None); a range gives the larger bound."""
    m = re.match(r"^(.*?)\[\s*(\d+)\s*(?::\s*(\d+)\s*)?\]$", text)
    base, index = (m.group(1), max(int(m.group(2)), int(m.group(3) or 0))) if m else (text, None)
    elements = path_elements(base)
    return (elements[-1] if elements else base), index


EDGES = {"POSEDGE": "_posedge", "NEGEDGE": "_negedge", "0Z": "_0z", "Z1": "_z1", "1Z": "_1z",
         "Z0": "_z0"}


def port_spec(item):
    """A port written plainly or with an edge: (port atom, edge suffix or None)."""
    if isinstance(item, list) and len(item) == 2:
        edge = EDGES.get(item[0].upper(), "_" + item[0])
        return item[1], edge
    return item, None


UNARY = {"+": "_PL", "-": "_MI", "!": "_NT", "~": "_NTB", "&": "_ANB", "~&": "_NA", "|": "_ORB",
         "~|": "_NO", "^": "_XOB", "^~": "_XNB", "~^": "_XNB"}
BINARY = {"+": "_PL", "-": "_MI", "*": "_MU", "/": "_DI", "%": "_MOD", "==": "_EQ", "===": "_EQ3",
          "!=": "_NE", "!==": "_NE3", "&&": "_AN", "||": "_OR", "<": "_LT", "<=": "_LE",
          ">": "_GT", ">=": "_GE", "&": "_ANB", "|": "_ORB", "^": "_XOB", "^~": "_XNB",
          "~^": "_XNB", ">>": "_RS", "<<": "_LS"}


# Unary operators written against their operand ("~i1", "!en") come as one
# atom; longest first.
PREFIXES = ("~&", "~|", "~^", "^~", "!", "~", "&", "|", "^")


def split_unary(items):
    """The atoms of a condition with leading unary operators split off."""
    out = []
    for item in items:
        while isinstance(item, str) and not item.startswith("\\"):
            op = next((p for p in PREFIXES if item.startswith(p) and len(item) > len(p)
                       and not item[len(p):].startswith(("=", "&", "|"))), None)
            if not op:
                break
            out.append(op)
            item = item[len(op):]
        out.append(item)
    return out


def constant_suffix(atom):
    bit = re.search(r"'[bB]([01])$", atom)
    return "_" + bit.group(1) if bit else "_" + atom


def expression_suffix(items):
    """The suffix of a COND expression written as a flat list of operands and
    operators (parenthesized parts are sublists)."""
    out, expect_operand = "", True
    for item in split_unary(items):
        if isinstance(item, list):
            out += "_OP" + expression_suffix(item) + "_CP"
            expect_operand = False
        elif expect_operand and item in UNARY:
            out += UNARY[item]
        elif not expect_operand and item in BINARY:
            out += BINARY[item]
            expect_operand = True
        elif re.match(r"^[\d.]|^'", item):
            out += constant_suffix(item)
            expect_operand = False
        else:
            name, index = split_index(item)
            out += "_" + name + (f"_{index}" if index is not None else "")
            expect_operand = False
    return out


def tchk_port(item):
    """A timing-check port: (port atom, condition suffix or None, edge suffix)."""
    condition = None
    if keyword(item) == "COND":
        parts = item[1:]
        spec = parts[-1]
        node = split_unary(parts[:-1])
        if len(node) == 1:
            condition = "_" + split_index(node[0])[0]
        elif len(node) == 2:
            condition = {"!": "_NT", "~": "_NTB"}[node[0]] + "_" + split_index(node[1])[0]
        else:
            condition = "_" + split_index(node[0])[0] + BINARY[node[1]] + constant_suffix(node[2])
        item = spec
    port, edge = port_spec(item)
    return port, condition, edge or "_noedge"


class Cell:
    def __init__(self, name):
        self.name = name
        self.generics = {}   # name -> [values per element, array length or None]
        self.ports = {}      # name -> [is output, highest index or None]

    def port(self, atom, output=False):
        name, index = split_index(atom)
        entry = self.ports.setdefault(name, [False, None])
        entry[0] = entry[0] or output
        if index is not None:
            entry[1] = max(entry[1] or 0, index)
        return name, index

    def generic(self, name, values, indexed_port=None):
        entry = self.generics.setdefault(name, [1, None])
        entry[0] = max(entry[0], values)
        if indexed_port is not None:
            entry[1] = indexed_port

    def delay(self, entry):
        kind = keyword(entry)
        values = [v for v in entry if isinstance(v, list) and (not v or not isinstance(v[0], str)
                                                              or re.match(r"^[-+\d.:]", v[0]))]
        count = 1 if len(values) <= 1 else 2 if len(values) <= 2 else 6 if len(values) <= 6 else 12
        if kind in ("IOPATH", "COND"):
            cond = ""
            if kind == "COND":
                iopath = entry[-1]
                cond = expression_suffix([e for e in entry[1:-1] if not str(e).startswith('"')])
                entry = iopath
                values = [v for v in entry[3:] if isinstance(v, list)]
                count = 1 if len(values) <= 1 else 2 if len(values) <= 2 else 6 if len(values) <= 6 else 12
            source, edge = port_spec(entry[1])
            a, ai = self.port(source)
            z, zi = self.port(entry[2], output=True)
            name = f"tpd_{a}_{z}{cond}{edge or ''}"
            self.generic(name, count, self.array_port(a, ai, z, zi))
        elif kind == "PORT":
            a, ai = self.port(entry[1])
            self.generic(f"tipd_{a}", count, a if ai is not None else None)
        elif kind == "INTERCONNECT":
            a, ai = self.port(entry[2])
            self.generic(f"tipd_{a}", count, a if ai is not None else None)

    def array_port(self, a, ai, z, zi):
        return a if ai is not None else z if zi is not None else None

    def check(self, entry):
        kind = keyword(entry)
        prefix = {"SETUP": "tsetup", "HOLD": "thold", "SETUPHOLD": "tsetup", "RECOVERY": "trecovery",
                  "REMOVAL": "tremoval", "SKEW": "tskew", "WIDTH": "tpw", "PERIOD": "tperiod",
                  "NOCHANGE": "tncsetup"}.get(kind)
        if not prefix:
            return
        two = kind not in ("WIDTH", "PERIOD")
        ports = [tchk_port(p) for p in entry[1:3 if two else 2]]
        names = []
        for atom, _, _ in ports:
            names.append(self.port(atom))
        suffix = "".join("_" + n for n, _ in names)
        suffix += "".join(c for _, c, _ in ports if c) + "".join(e for _, _, e in ports)
        indexed = next((n for n, i in names if i is not None), None)
        self.generic(prefix + suffix, 1, indexed)
        if kind in ("SETUPHOLD", "NOCHANGE"):
            self.generic({"SETUPHOLD": "thold", "NOCHANGE": "tnchold"}[kind] + suffix, 1, indexed)


def vhdl_name(name):
    if re.match(r"^[A-Za-z](_?[A-Za-z0-9])*$", name) and name.lower() not in RESERVED:
        return name
    return "\\" + name.replace("\\", "\\\\") + "\\"


def vital_type(values, array):
    suffix = {1: "", 2: "01", 6: "01Z", 12: "01ZX"}[values]
    return f"VitalDelay{'Array' if array else ''}Type{suffix}"


def cell_entity(cell):
    generics = []
    for name, (values, array_port) in cell.generics.items():
        if array_port is None:
            generics.append(f"{vhdl_name(name)} : {vital_type(values, False)} := "
                            f"{'0 ns' if values == 1 else '(others => 0 ns)'}")
        else:
            high = cell.ports[array_port][1] or 0
            zero = "0 ns" if values == 1 else "(others => 0 ns)"
            generics.append(f"{vhdl_name(name)} : {vital_type(values, True)}({high} downto 0) := "
                            f"(others => {zero})")
    ports = []
    for name, (output, high) in cell.ports.items():
        kind = "std_ulogic" if high is None else f"std_logic_vector({high} downto 0)"
        default = "" if output else (" := 'U'" if high is None else " := (others => 'U')")
        ports.append(f"{vhdl_name(name)} : {'out' if output else 'in'} {kind}{default}")
    text = ""
    if generics:
        text += "  generic (" + ";\n           ".join(generics) + ");\n"
    if ports:
        text += "  port (" + ";\n        ".join(ports) + ");\n"
    return text


def netlist(sdf_text):
    """The VHDL text and the top entity's name."""
    tree = parse(sdf_text)
    delay_file = tree[0] if tree and isinstance(tree[0], list) else []
    design = next((unescape(i[1].strip('"')) for i in delay_file if keyword(i) == "DESIGN"
                   and len(i) > 1), "netlist")
    cells, instances, wildcards = {}, {}, []
    for item in delay_file:
        if keyword(item) != "CELL":
            continue
        celltype = next((i[1].strip('"') for i in item if keyword(i) == "CELLTYPE" and len(i) > 1), "")
        paths = [i[1:] for i in item if keyword(i) == "INSTANCE"]
        if not any(paths):
            continue                    # names nothing
        cell = cells.setdefault(celltype.lower(), Cell(celltype))
        for spec in item:
            if keyword(spec) == "DELAY":
                for deltype in spec[1:]:
                    if keyword(deltype) in ("ABSOLUTE", "INCREMENT"):
                        for entry in deltype[1:]:
                            cell.delay(entry)
            elif keyword(spec) == "TIMINGCHECK":
                for entry in spec[1:]:
                    cell.check(entry)
        for path in paths:
            if path == ["*"]:
                wildcards.append(cell)
            elif path:
                instances.setdefault(tuple(path_elements(path[0])), cell)
    for n, cell in enumerate(wildcards):
        for k in range(WILDCARD_INSTANCES):
            instances.setdefault((f"any{n}_{k}",), cell)
    if design.lower() in cells:
        design += "_top"
    context = "library ieee;\nuse ieee.std_logic_1164.all;\nuse ieee.vital_timing.all;\n"
    out = []
    for cell in cells.values():
        name = vhdl_name(cell.name)
        out.append(f"{context}entity {name} is\n{cell_entity(cell)}"
                   f"  attribute VITAL_LEVEL0 of {name} : entity is true;\nend {name};\n\n"
                   f"architecture vital of {name} is\nbegin\nend vital;\n\n")
    out.append(f"{context}entity {vhdl_name(design)} is\nend {vhdl_name(design)};\n\n"
               f"architecture structure of {vhdl_name(design)} is\n")
    for cell in cells.values():
        out.append(f"  component {vhdl_name(cell.name)}\n{cell_entity(cell)}  end component;\n")
    out.append("begin\n")
    out.extend(statements(instances, 1))
    out.append(f"end structure;\n")
    return "".join(out), vhdl_name(design)


def statements(instances, depth):
    """Instances by their paths: the first elements open blocks."""
    pad = "  " * depth
    out, blocks = [], {}
    for path, cell in instances.items():
        if len(path) == 1:
            out.append(f"{pad}{vhdl_name(path[0])} : {vhdl_name(cell.name)};\n")
        else:
            blocks.setdefault(path[0], {})[path[1:]] = cell
    for name, inner in blocks.items():
        out.append(f"{pad}{vhdl_name(name)} : block\n{pad}begin\n")
        out.extend(statements(inner, depth + 1))
        out.append(f"{pad}end block;\n")
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: sdf_netlist.py SDF-FILE OUTPUT.vhd")
    with open(sys.argv[1], encoding="latin-1") as f:
        text, top = netlist(f.read())
    with open(sys.argv[2], "w", encoding="latin-1") as f:
        f.write(text)
    print(top)


if __name__ == "__main__":
    main()
