"""Scanner errors of the analyzer, with their lines.

Until the design-unit rules exist, a file holding no design unit is the
whole story: its first token is reported as not expected and everything up
to the end of the file is skipped (and scanned, so later scanner errors are
reported on their lines too).
"""
from e2e import Case

BANNER = "Tarn VHDL Analyzer Version 4.0\nBuild Jul 25 2001.\n\n"
NO_TEMPS = ["$$code$$*", "$$temp*"]


def skipped(line, token):
    """The report of a first token that starts no design unit."""
    return (f"x.vhd({line}): Error C0049 : Syntax error\n"
            f"    Not expecting [{token}] skipping input up to [END OF FILE].\n")


def failed(errors):
    return f" \n{errors} error(s)\n"


def aborted(line, message):
    return f"x.vhd({line}): Error {message}\nx.vhd({line}): Error Aborting compile\n"


def case(name, source, stdout, exit=1, run=None, **kw):
    absent = (["x.an"] if exit else []) + NO_TEMPS
    return Case(name, run=run or ["tarnc", "x.vhd"], files={"x.vhd": source},
                stdout=BANNER + stdout, exit=exit, absent=absent, **kw)


CASES = [
    # Based literals.
    case("base 0 is invalid", "0#1#", aborted(1, "C0143 : Invalid base")),
    case("base 1 is invalid", "\n\n1#0#\n", aborted(3, "C0143 : Invalid base")),
    case("base 17 is invalid", "17#1#", aborted(1, "C0143 : Invalid base")),
    case("based literal above 32 bits", "16#FFFF_FFFF#\n",
         "x.vhd(1): Error C0171 : Numeric literal out of range\n"
         + skipped(1, "INTEGER NUMBER") + failed(2)),
    case("based literal of many digits", "2#" + "1" * 40 + "#",
         "x.vhd(1): Error C0171 : Numeric literal out of range\n"
         + skipped(1, "INTEGER NUMBER") + failed(2)),
    case("largest based literal", "16#7FFF_FFFF#", skipped(1, "INTEGER NUMBER") + failed(1)),
    case("bad digits of based literals on their lines", "\n2#102#\n16#1G#\n2#1.2#\n",
         "x.vhd(2): Error C0132 : Invalid digit for base 2\n"
         "x.vhd(2): Error C0049 : Syntax error\n"
         "x.vhd(3): Error C0132 : Invalid digit for based literal, base 16\n"
         "x.vhd(4): Error C0132 : Invalid digit for based literal, base 2\n"
         "    Not expecting [INTEGER NUMBER] skipping input up to [END OF FILE].\n" + failed(4)),
    case("white space inside a based literal is a bad digit", "16#1 2#\n",
         "x.vhd(1): Error C0132 : Invalid digit for based literal, base 16\n"
         + skipped(1, "INTEGER NUMBER") + failed(2)),

    # Decimal literals.
    case("decimal literal above 32 bits", "2147483648",
         "x.vhd(1): Error C0171 : Numeric literal out of range\n"
         + skipped(1, "INTEGER NUMBER") + failed(2)),
    case("largest decimal literal", "2_147_483_647", skipped(1, "INTEGER NUMBER") + failed(1)),
    case("exponent above 32 bits", "1.5E2147483648",
         "x.vhd(1): Error C0171 : Numeric literal out of range\n"
         + skipped(1, "REAL NUMBER") + failed(2)),

    # Characters that start no token.
    case("hash sign", "# x", skipped(1, "UNKNOWN") + failed(1)),
    case("byte above 127", b"\xe9t\xe9\n", skipped(1, "UNKNOWN") + failed(1)),
    case("backslash in VHDL-87 mode", "\\abc\\", skipped(1, "UNKNOWN") + failed(1),
         run=["tarnc", "-87", "x.vhd"]),

    # Strings and extended identifiers.
    case("unterminated string after a token", 'a\n"abc\n\n',
         "x.vhd(1): Error C0049 : Syntax error\n"
         "x.vhd(4): Error C0133 : Error on line 1: Non-terminating string\n"
         "    Not expecting [NAME] skipping input up to [END OF FILE].\n" + failed(2)),
    case("unterminated string as the first token", '\n  "abc',
         "x.vhd(2): Error C0133 : Error on line 1: Non-terminating string\n"
         + skipped(2, "STRING") + failed(2)),
    case("unterminated bit string", 'X"12',
         "x.vhd(1): Error C0133 : Error on line 1: Non-terminating string\n"
         + skipped(1, "STRING") + failed(2)),
    case("unterminated extended identifier", "\\abc\nfoo\n",
         "x.vhd(1): Error C0147 : Unterminated extended identifier\n"
         + skipped(2, "NAME") + failed(2)),
    case("extended identifier of 1023 characters", "\\" + "a" * 1021 + "\\",
         skipped(1, "NAME") + failed(1)),
    case("extended identifier of 1024 characters", "\\" + "a" * 1022 + "\\",
         aborted(1, "C0200 : String too long")),
    case("very long extended identifier", "\\" + "b" * 100000,
         aborted(1, "C0200 : String too long")),
    case("identifier of 1023 characters", "x" * 1023, skipped(1, "NAME") + failed(1)),
    case("identifier of 1024 characters", "\n" + "x" * 1024, aborted(2, "C0200 : String too long")),
    case("string of 1023 characters", '"' + "s" * 1023 + '"', skipped(1, "STRING") + failed(1)),
    case("string of 1024 characters", '"' + "s" * 1024 + '"', aborted(1, "C0200 : String too long")),
    case("doubled quotation marks count once", '"' + '""' * 1023 + '"',
         skipped(1, "STRING") + failed(1)),

    # Comments, lines and the end of the file.
    case("control-Z inside a comment does not end the file", b"-- a\x1a b\nfoo\n",
         skipped(2, "NAME") + failed(1)),
    case("lines of a multi-line string are counted", '"ab\ncd"\n\n$',
         skipped(2, "STRING") + failed(1)),
    case("line limit of the debugging information", "--\n" * 70000,
         "x.vhd(70001): Warning C0149 : Source-level debugging limited to files less than "
         "65535 lines\n \n1 warning(s)\n", exit=0, present=["x.an"]),
]
