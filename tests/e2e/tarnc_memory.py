"""The analyzer's memory: collecting its records after every design unit
(TARNC_POOL_BUDGET=0) leaves every object file and library index
byte-identical, for the corpus designs over the IEEE packages and for a
large generated design."""
import filecmp
import os
import subprocess
import sys

from e2e import Case, corpus_cases, corpus_root
from tarnc_conformance import IEEE_FILES, SYNOPSYS_FILES, design_order

BANNER = "Tarn VHDL Analyzer Version 4.0\nBuild Jul 25 2001.\n\n"
CORPUS = os.path.join(corpus_root(), "designs")
GENERATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench",
                         "gen_structure_input.py")
EVERY_UNIT = {"TARNC_POOL_BUDGET": "0"}


def analyses(steps):
    """tarnc runs (argv, cwd relative to the variant directory) for the
    IEEE and Synopsys packages, then `steps` as (library, path)."""
    runs = [(["-Oieee/ieee.lib", "-Lieee", f + ".vhdl", "ieee/" + os.path.basename(f) + ".an"])
            for f in IEEE_FILES + SYNOPSYS_FILES]
    runs += [([f"-O{lib}.lib", "-Lieee", path, os.path.basename(path) + ".an"]) for lib, path in steps]
    return runs


def run_variant(bindir, d, variant, runs, env_extra):
    """Runs every analysis in d/work, then keeps its files as d/variant (the
    objects and indexes name the directory they were made in)."""
    where = os.path.join(d, "work")
    if os.path.isdir(os.path.join(d, variant)):
        os.rename(os.path.join(d, variant), where)
    os.makedirs(os.path.join(where, "ieee"), exist_ok=True)
    env = dict(os.environ, **env_extra)
    env.pop("VHDLPATH", None)
    for argv in runs:
        r = subprocess.run([os.path.join(bindir, "tarnc")] + argv, cwd=where, env=env,
                           stdout=subprocess.PIPE, text=True)
        assert r.returncode == 0, (variant, argv, r.stdout[-2000:])
    os.rename(where, os.path.join(d, variant))


def same_files(d):
    """Every file of plain/ is in collected/ with the same bytes."""
    plain, collected = os.path.join(d, "plain"), os.path.join(d, "collected")
    count = 0
    for root, _, files in os.walk(plain):
        for name in files:
            a = os.path.join(root, name)
            b = os.path.join(collected, os.path.relpath(a, plain))
            assert os.path.exists(b), f"missing {b}"
            assert filecmp.cmp(a, b, shallow=False), f"{os.path.relpath(a, plain)} differs"
            count += 1
    assert count > 0


def design_check(design):
    def check(d, bindir):
        runs = analyses(design_order(design, CORPUS))
        run_variant(bindir, d, "plain", runs, {})
        run_variant(bindir, d, "collected", runs, EVERY_UNIT)
        same_files(d)
    return check


def generated_check(d, bindir):
    source = os.path.join(d, "big.vhd")
    subprocess.run([sys.executable, GENERATOR, source, "30000"], check=True)
    runs = analyses([]) + [["-Lieee", source, "big.an"]]
    # The generated design alone is measured: the packages come first.
    run_variant(bindir, d, "plain", runs, {})
    run_variant(bindir, d, "collected", runs, EVERY_UNIT)
    same_files(d)


SMALL = "entity e is\nend e;\narchitecture a of e is\nbegin\nend a;\n"


def case(name, check, timeout=300):
    return Case(name, run=["tarnc", "e.vhd"], files={"e.vhd": SMALL}, env=EVERY_UNIT,
                stdout=BANNER + "Compiling entity e\nCompiling architecture a of entity e\ne.vhd compiled successfully\n",
                exit=0, check=check,
                timeout=timeout)


CASES = [case("a generated design collected after every unit: same objects",
              generated_check)]
CASES += corpus_cases(
    "corpus designs collected after every unit: same objects and indexes",
    lambda: [case(f"corpus design {design} collected after every unit: same objects and indexes",
                  design_check(design))
             for design in sorted(os.listdir(CORPUS))
             if os.path.exists(os.path.join(CORPUS, design, "order.txt"))])
