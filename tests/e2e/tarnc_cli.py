"""Command line of the analyzer."""
from e2e import Case

BANNER = "Tarn VHDL Analyzer Version 4.0\nBuild Jul 25 2001.\n\n"

CASES = [
    Case("usage without arguments", run=["tarnc"],
         stdout="usage: tarnc [options] <source> [output]\n", exit=1),
]
