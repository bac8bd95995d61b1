"""Bad input to the batch simulator with Tk: one case of each kind of the
Tcl-only simulator's table, run through orvrun."""
import dataclasses

import orvtcl_bad_input as tcl_table

# One case for each fault mended: lengths, stimulus targets, long lines,
# negative durations, large stimulus files and regular files only.
NAMES = [
    "vector lengths past the 32-bit range are out of range",
    "stimulus files on records and times are refused",
    "the tail of a long comment is no event",
    "a negative duration is an error that runs nothing",
    "a large stimulus file on a 40-bit vector",
    "devices, pipes and directories as stimulus files",
]

# The Tk shell does not end at the end of its input: the script ends it.
CASES = [dataclasses.replace(c, run=["orvrun"] + c.run[1:], display=True, stdin=c.stdin + "exit\n")
         for c in tcl_table.CASES if c.name in NAMES]
assert len(CASES) == len(NAMES)
