#!/usr/bin/env python3
"""Designs of the graphical simulator's tests: each is a .vx built from i386
assembly with the test-side builder and the VHDL source it stands for, with
debug lines into that source (the source window and the "near file(line)"
messages read them).  The code of each design lies on pages of its own.

    counter      clk toggles every 50 ns through the procedure toggle,
                 `counting` counts its rising edges into count and `monitor`
                 reports "count = N" (note, line 31) at initialisation and
                 for every new count: count is 1 at 100 ns, 3 at 300 ns.
                 After loading, the next statement is the clock's call
                 toggle(clk) (line 19, at 50 ns); Step Into stops in toggle
                 at line 12, the next ones at 18 (the clock's wait), 23, 24
                 and 25 (counting).
    busy_loop    `ticker` reports "tick" (line 10) every 10 ns; at 50 ns
                 `spinner` runs a loop without a wait (line 18).
    init_hang    `first` and `second` report "first started" and "second
                 started" and wait; `third` reports "third started" (line
                 23) and runs a loop (line 24) before its first wait, during
                 initialisation.
    null_access  at 50 ns `reader` reads through a null access value
                 (line 14); the batch programs end on the signal.
    console_echo every 10 ns READLINE from std_input (line 15) and WRITELINE
                 of "echo: " and the line to std_output (line 22); an empty
                 line makes it report "done" (line 17) and wait for ever.
    linked_call  at 20 ns calls the foreign function twice_of, bound with
                 "linked:twice_of" (line 17): "S0033 : twice_of symbol not
                 linked".
    oscillation  from 10 ns on `ping` inverts a and `pong` copies a to b,
                 each woken by the other's event, all with zero delay:
                 every delta cycle resumes a process.  After `deltas` rounds
                 (default 5,000,000: about ten seconds under qemu-i386) ping
                 reports "settled" (line 18), still at 10 ns.
    composite    a record signal r (count, an integer 5, and flags, the bit
                 vector "1011") and a 2 x 3 integer matrix m ((10, 11, 12),
                 (20, 21, 22)); at 100 ns `update` sets r.count to 6.

busy_loop and init_hang take `iterations`: None loops for ever, a number
makes the loop end after that many rounds (and the process go on to its
wait), for batch tests that must end.

    designs.py DIR [NAME ...]     writes NAME.vx and NAME.vhd into DIR
                                  (every design when no name is given)

From Python, files(name, **options) gives {"NAME.vx": builder, "NAME.vhd":
text} in the form of the end-to-end tables' case files, and write(dir,
name, **options) writes the two files.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "vxbuild"))
import vxbuild  # noqa: E402
from vxbuild import Block, Signal, Bit, CArray, Integer, Record  # noqa: E402

MACROS = open(os.path.join(HERE, "..", "kernel", "fixtures", "design_macros.s")).read()

# Statement kinds of debug line entries.
PLAIN, BODY, RETURN, PROLOGUE, CALL, GROUP, ALTERNATIVE, GROUP_END, LOOP_START, LOOP_END = \
    0, 1, 2, 5, 6, 11, 12, 13, 14, 15

# Macros of the designs below, after the fixtures' macros.
DESIGN_MACROS = r"""
# The resume cell of a process and its thunk, in the section .cells: the
# kernel writes the cell, so it gets a page apart from the other code.
.macro RESUME_CELL cell
.section .cells, "awx", @progbits
\cell:  .long 0
        mov eax, dword ptr [\cell]
        jmp vx_code_18
.text
.endm

.macro SET_CELL cell
        mov eax, dword ptr [vx_data_1]
        mov dword ptr [eax+PROC_RESUME_CELL], offset \cell
.endm

# signal_assignment with zero delay of `size` bytes at the address in eax
# to the signal whose value is at ecx and flag byte at edx.
.macro DELTA_ASSIGN size
        PLAIN_ASSIGNMENT_ARGUMENTS
        push eax
        push edx
        push ecx
        push \size
        push 0x10002
        call dword ptr [image+SVC_SIGNAL_ASSIGNMENT]
        add esp, 20
.endm

# Writes the decimal text of eax (not negative) at edi; edi ends after it.
.macro DECIMAL
        mov ecx, 10
        xor esi, esi
1:      xor edx, edx
        div ecx
        add dl, '0'
        push edx
        inc esi
        test eax, eax
        jnz 1b
2:      pop eax
        mov byte ptr [edi], al
        inc edi
        dec esi
        jnz 2b
.endm
"""


class Design:
    """A design: its VHDL text, its assembly and the description of the
    image; `lines` are (label, line, kind) debug entries into NAME.vhd in
    address order."""

    def __init__(self, name, vhdl, asm, lines, starts, hierarchy=(), header=None):
        self.name, self.vhdl, self.asm = name, vhdl, asm
        self.lines, self.starts, self.hierarchy = lines, starts, list(hierarchy)
        self.header = header or name

    @property
    def source(self):
        return self.name + ".vhd"

    def vx(self):
        vx = vxbuild.Vx(asm=MACROS + DESIGN_MACROS + self.asm, header=self.header)
        vx.own_code_pages = True
        vx.hierarchy = self.hierarchy
        vx.types = []
        vx.debug_lines = [(label, line, self.source, kind) for label, line, kind in self.lines]
        vx.start1 = list(self.starts)
        return vx

    def build(self):
        return self.vx().build()

    def files(self):
        return {self.name + ".vx": self.build, self.source: self.vhdl}


def numbered(text):
    """VHDL text from lines written with their numbers ("12 text")."""
    out = []
    for n, line in enumerate(text.strip("\n").split("\n"), 1):
        number, _, rest = line.partition(" ")
        if int(number) != n:
            raise ValueError(f"line {n} is numbered {number}")
        out.append(rest.rstrip() + "\n" if rest.strip() else "\n")
    return "".join(out)


# ------------------------------------------------------------------ counter

COUNTER_VHDL = numbered("""
1 -- A counter: the clock toggles clk through a procedure every 50 ns,
2 -- counting counts its rising edges and monitor reports every count.
3 entity counter is
4 end counter;
5
6 architecture behaviour of counter is
7   signal clk : bit := '0';
8   signal count : integer := 0;
9
10   procedure toggle(signal s : inout bit) is
11   begin
12     s <= not s;
13   end toggle;
14
15 begin
16   clock : process
17   begin
18     wait for 50 ns;
19     toggle(clk);
20   end process;
21
22   counting : process (clk)
23   begin
24     if clk = '1' then
25       count <= count + 1;
26     end if;
27   end process;
28
29   monitor : process (count)
30   begin
31     report "count = " & integer'image(count);
32   end process;
33 end behaviour;
""")

COUNTER_ASM = r"""
STRING file, "counter.vhd:"
clk:         .byte 0
clk_flags:   .byte 0
count_flags: .byte 0
.align 4
count:       .long 0
count_value: .long 0
toggle_value: .long 0
clk_sens:    .long clk, 0
count_sens:  .long count, 0
message_chars: .space 32
.align 4
message:     .long message_chars, 1, 1, 0, 0

        RESUME_CELL clock_cell
        RESUME_CELL counting_cell
        RESUME_CELL monitor_cell

.text
# procedure toggle(signal s : inout bit): [ebp+8] the value, [ebp+12] the flags
toggle: BEGIN_CODE
toggle_begin:
        mov eax, dword ptr [ebp+8]
        movzx ecx, byte ptr [eax]
        xor ecx, 1
        mov dword ptr [toggle_value], ecx
        mov eax, offset toggle_value
        mov ecx, dword ptr [ebp+8]
        mov edx, dword ptr [ebp+12]
        DELTA_ASSIGN 1
toggle_s:
        END_CODE
        .fill 8, 1, 0x90
toggle_end:

# clock: resumed after "wait for 50 ns" at the call
clock_resume:
        BEGIN_CODE
        push offset clk_flags
        push offset clk
        call toggle
clock_call:
        add esp, 8
        WAIT clock_resume, no_list, 50000000, 0
        END_CODE
clock_wait:

# counting: the body, run at the start and after each event on clk
counting_body:
        BEGIN_CODE
counting_begin:
        cmp byte ptr [clk], 1
        jne counting_endif
counting_if:
        mov eax, dword ptr [count]
        inc eax
        mov dword ptr [count_value], eax
        mov eax, offset count_value
        mov ecx, offset count
        mov edx, offset count_flags
        DELTA_ASSIGN 4
counting_endif:
        WAIT counting_body, clk_sens
        END_CODE
counting_wait:

# monitor: the body, run at the start and after each event on count
monitor_body:
        BEGIN_CODE
monitor_begin:
        push esi
        push edi
        mov edi, offset message_chars
        mov dword ptr [edi], 0x6e756f63      # "coun"
        mov dword ptr [edi+4], 0x203d2074    # "t = "
        add edi, 8
        mov eax, dword ptr [count]
        DECIMAL
        sub edi, offset message_chars
        mov dword ptr [message+12], edi
        mov dword ptr [message+16], edi
        pop edi
        pop esi
        REPORT message, file, 0, -31
monitor_report:
        WAIT monitor_body, count_sens
        END_CODE
monitor_wait:

# The process starts (no debug lines).
clock_start:
        BEGIN_CODE
        SET_CELL clock_cell
        WAIT clock_resume, no_list, 50000000, 0
        END_CODE
counting_start:
        SET_CELL counting_cell
        jmp counting_body
monitor_start:
        SET_CELL monitor_cell
        jmp monitor_body
"""

COUNTER_LINES = [
    ("toggle_begin", 11, PROLOGUE), ("toggle_s", 12, PLAIN), ("toggle_end", 13, RETURN),
    ("clock_call", 19, CALL), ("clock_wait", 18, PLAIN),
    ("counting_begin", 23, BODY), ("counting_if", 24, GROUP), ("counting_if", 25, ALTERNATIVE),
    ("counting_endif", 25, PLAIN), ("counting_endif", 26, GROUP_END), ("counting_wait", 27, LOOP_END),
    ("monitor_begin", 30, BODY), ("monitor_report", 31, PLAIN), ("monitor_wait", 32, LOOP_END),
]


def counter():
    return Design("counter", COUNTER_VHDL, COUNTER_ASM, COUNTER_LINES,
                  ["clock_start", "counting_start", "monitor_start"],
                  [Block("counter", [Signal("clk", Bit("bit"), place="clk", kind_code=3),
                                     Signal("count", Integer("integer"), place="count", kind_code=1)])])


# ---------------------------------------------------------------- busy_loop

def _loop_head(iterations):
    """The VHDL loop line: for ever, or while n is below the bound."""
    return "loop" if iterations is None else f"while n < {iterations} loop"


def _bound_check(iterations, exit_label):
    """Assembly that leaves the loop at `exit_label` once n reached the bound."""
    if iterations is None:
        return ""
    return f"""        cmp dword ptr [n], {iterations}
        jge {exit_label}
"""


def busy_loop(iterations=None):
    vhdl = numbered(f"""
1 -- A process that loops without waiting: ticker reports every 10 ns,
2 -- spinner waits 50 ns and then runs its loop.
3 entity busy_loop is
4 end busy_loop;
5
6 architecture behaviour of busy_loop is
7 begin
8   ticker : process
9   begin
10     report "tick";
11     wait for 10 ns;
12   end process;
13
14   spinner : process
15     variable n : integer := 0;
16   begin
17     wait for 50 ns;
18     {_loop_head(iterations)}
19       n := n + 1;
20     end loop;
21   end process;
22 end behaviour;
""")
    asm = r"""
STRING file, "busy_loop.vhd:"
STRING msg_tick, "tick"
.align 4
n:      .long 0
        RESUME_CELL ticker_cell
        RESUME_CELL spinner_cell
.text
ticker_body:
        BEGIN_CODE
ticker_begin:
        REPORT msg_tick, file, 0, -10
ticker_report:
        WAIT ticker_body, no_list, 10000000, 0
        END_CODE
ticker_wait:

# spinner: resumed after "wait for 50 ns" at the loop
spinner_resume:
        BEGIN_CODE
spinner_test:
""" + _bound_check(iterations, "spinner_done") + r"""
spinner_loop:
        inc dword ptr [n]
        jmp spinner_test
spinner_step:
spinner_done:
        WAIT spinner_resume, no_list, 50000000, 0
        END_CODE
spinner_wait:

ticker_start:
        SET_CELL ticker_cell
        jmp ticker_body
spinner_start:
        BEGIN_CODE
        SET_CELL spinner_cell
        WAIT spinner_resume, no_list, 50000000, 0
        END_CODE
"""
    lines = [("ticker_begin", 9, BODY), ("ticker_report", 10, PLAIN), ("ticker_wait", 11, LOOP_END),
             ("spinner_loop", 18, LOOP_START), ("spinner_step", 19, PLAIN), ("spinner_step", 20, LOOP_END),
             ("spinner_wait", 17, PLAIN)]
    return Design("busy_loop", vhdl, asm, lines, ["ticker_start", "spinner_start"], [Block("busy_loop")])


# ---------------------------------------------------------------- init_hang

def init_hang(iterations=None):
    vhdl = numbered(f"""
1 -- The third process never reaches its first wait: first and second
2 -- report and wait, third reports and then runs its loop.
3 entity init_hang is
4 end init_hang;
5
6 architecture behaviour of init_hang is
7 begin
8   first : process
9   begin
10     report "first started";
11     wait;
12   end process;
13
14   second : process
15   begin
16     report "second started";
17     wait;
18   end process;
19
20   third : process
21     variable n : integer := 0;
22   begin
23     report "third started";
24     {_loop_head(iterations)}
25       n := n + 1;
26     end loop;
27     wait;
28   end process;
29 end behaviour;
""")
    asm = r"""
STRING file, "init_hang.vhd:"
STRING msg_first, "first started"
STRING msg_second, "second started"
STRING msg_third, "third started"
.align 4
n:      .long 0
.text
first_start:
        BEGIN_CODE
first_begin:
        REPORT msg_first, file, 0, -10
first_report:
        WAIT never, no_list
        END_CODE
first_wait:

second_start:
        BEGIN_CODE
second_begin:
        REPORT msg_second, file, 0, -16
second_report:
        WAIT never, no_list
        END_CODE
second_wait:

third_start:
        BEGIN_CODE
third_begin:
        REPORT msg_third, file, 0, -23
third_report:
third_test:
""" + _bound_check(iterations, "third_done") + r"""
third_loop:
        inc dword ptr [n]
        jmp third_test
third_step:
third_done:
        WAIT never, no_list
        END_CODE
third_wait:

never:  ret
"""
    lines = [("first_begin", 9, BODY), ("first_report", 10, PLAIN), ("first_wait", 11, PLAIN),
             ("second_begin", 15, BODY), ("second_report", 16, PLAIN), ("second_wait", 17, PLAIN),
             ("third_begin", 22, BODY), ("third_report", 23, PLAIN), ("third_loop", 24, LOOP_START),
             ("third_step", 25, PLAIN), ("third_step", 26, LOOP_END), ("third_wait", 27, PLAIN)]
    return Design("init_hang", vhdl, asm, lines, ["first_start", "second_start", "third_start"],
                  [Block("init_hang")])


# -------------------------------------------------------------- null_access

NULL_ACCESS_VHDL = numbered("""
1 -- A null access during a run: at 50 ns the reader reads through an
2 -- access value that was never allocated.
3 entity null_access is
4 end null_access;
5
6 architecture behaviour of null_access is
7   signal value : integer := 0;
8 begin
9   reader : process
10     type int_ptr is access integer;
11     variable p : int_ptr;
12   begin
13     wait for 50 ns;
14     value <= p.all;
15     wait;
16   end process;
17 end behaviour;
""")

NULL_ACCESS_ASM = r"""
.align 4
value:       .long 0
value_flags: .long 0
p:           .long 0
next_value:  .long 0
        RESUME_CELL reader_cell
.text
# reader: resumed after "wait for 50 ns" at the assignment
reader_resume:
        BEGIN_CODE
        mov eax, dword ptr [p]
        mov eax, dword ptr [eax]
        mov dword ptr [next_value], eax
        mov eax, offset next_value
        mov ecx, offset value
        mov edx, offset value_flags
        DELTA_ASSIGN 4
reader_assign:
        WAIT never, no_list
        END_CODE
reader_wait:

reader_start:
        BEGIN_CODE
        SET_CELL reader_cell
        WAIT reader_resume, no_list, 50000000, 0
        END_CODE
never:  ret
"""


def null_access():
    return Design("null_access", NULL_ACCESS_VHDL, NULL_ACCESS_ASM,
                  [("reader_assign", 14, PLAIN), ("reader_wait", 15, PLAIN)], ["reader_start"],
                  [Block("null_access", [Signal("value", Integer("integer"), place="value", kind_code=1)])])


# ------------------------------------------------------------- console_echo

CONSOLE_ECHO_VHDL = numbered("""
1 -- Echoes the lines typed on the console: every 10 ns READLINE from
2 -- std_input and WRITELINE of "echo: " and the line to std_output,
3 -- until an empty line.
4 use std.textio.all;
5
6 entity console_echo is
7 end console_echo;
8
9 architecture behaviour of console_echo is
10 begin
11   echo : process
12     variable l, o : line;
13   begin
14     wait for 10 ns;
15     readline(input, l);
16     if l'length = 0 then
17       report "done";
18       wait;
19     end if;
20     write(o, string'("echo: "));
21     write(o, l.all);
22     writeline(output, o);
23   end process;
24 end behaviour;
""")

CONSOLE_ECHO_ASM = r"""
STRING file, "console_echo.vhd:"
STRING msg_done, "done"
STRING echo_text, "echo: "
.align 4
in_line:  .long 0
out_line: .long 0
        RESUME_CELL echo_cell
.text
# echo: resumed after "wait for 10 ns" at the READLINE
echo_resume:
        BEGIN_CODE
        push offset in_line
        push 0
        call dword ptr [image+SVC_TEXTIO_READLINE]
        add esp, 8
echo_read:
        mov eax, dword ptr [in_line]
        cmp dword ptr [eax+16], 0
        jne echo_write
echo_if:
        REPORT msg_done, file, 0, -17
echo_report:
        WAIT never, no_list
        jmp echo_return
echo_forever:
echo_write:
        push 0
        push 0
        push 0
        push offset echo_text
        push offset out_line
        push 6
        call dword ptr [image+SVC_TEXTIO_WRITE]
        add esp, 24
echo_write1:
        push 0
        push 0
        push 0
        push dword ptr [in_line]
        push offset out_line
        push 6
        call dword ptr [image+SVC_TEXTIO_WRITE]
        add esp, 24
echo_write2:
        push offset out_line
        push 1
        call dword ptr [image+SVC_TEXTIO_WRITELINE]
        add esp, 8
echo_writeline:
        WAIT echo_resume, no_list, 10000000, 0
echo_return:
        END_CODE
echo_wait:

echo_start:
        BEGIN_CODE
        SET_CELL echo_cell
        WAIT echo_resume, no_list, 10000000, 0
        END_CODE
never:  ret
"""


def console_echo():
    lines = [("echo_read", 15, PLAIN), ("echo_if", 16, GROUP), ("echo_if", 17, ALTERNATIVE),
             ("echo_report", 17, PLAIN), ("echo_forever", 18, PLAIN), ("echo_forever", 19, GROUP_END),
             ("echo_write1", 20, PLAIN), ("echo_write2", 21, PLAIN), ("echo_writeline", 22, PLAIN),
             ("echo_wait", 14, PLAIN)]
    return Design("console_echo", CONSOLE_ECHO_VHDL, CONSOLE_ECHO_ASM, lines, ["echo_start"],
                  [Block("console_echo")])


# -------------------------------------------------------------- linked_call

LINKED_CALL_VHDL = numbered("""
1 -- A foreign function left to the link step: nothing links twice_of in,
2 -- so its first call, at 20 ns, stops the simulation.
3 entity linked_call is
4 end linked_call;
5
6 architecture behaviour of linked_call is
7   function twice_of(x : integer) return integer is
8   begin
9     return 2 * x;
10   end twice_of;
11   attribute foreign of twice_of : function is "linked:twice_of";
12   signal result : integer := 0;
13 begin
14   caller : process
15   begin
16     wait for 20 ns;
17     result <= twice_of(21);
18     wait;
19   end process;
20 end behaviour;
""")

LINKED_CALL_ASM = r"""
spec:   .ascii "linked:twice_of"
spec_end:
.align 4
result:       .long 0
result_flags: .long 0
next_result:  .long 0
        RESUME_CELL caller_cell
.text
# caller: resumed after "wait for 20 ns" at the call
caller_resume:
        BEGIN_CODE
        push offset spec
        push spec_end - spec
        call vx_code_4
        add esp, 8
        push 21
        call eax
        add esp, 4
        mov dword ptr [next_result], eax
        mov eax, offset next_result
        mov ecx, offset result
        mov edx, offset result_flags
        DELTA_ASSIGN 4
caller_assign:
        WAIT never, no_list
        END_CODE
caller_wait:

caller_start:
        BEGIN_CODE
        SET_CELL caller_cell
        WAIT caller_resume, no_list, 20000000, 0
        END_CODE
never:  ret
"""


def linked_call():
    return Design("linked_call", LINKED_CALL_VHDL, LINKED_CALL_ASM,
                  [("caller_assign", 17, PLAIN), ("caller_wait", 18, PLAIN)], ["caller_start"],
                  [Block("linked_call", [Signal("result", Integer("integer"), place="result", kind_code=1)])])


# -------------------------------------------------------------- oscillation

def oscillation(deltas=5000000):
    """`deltas` rounds of two delta cycles each."""
    vhdl = numbered(f"""
1 -- A zero-delay oscillation: from 10 ns on, ping inverts a and waits for
2 -- pong to copy it to b, {deltas} times, all within delta cycles.
3 entity oscillation is
4 end oscillation;
5
6 architecture behaviour of oscillation is
7   signal a, b : bit := '0';
8 begin
9   ping : process
10     variable n : integer := 0;
11   begin
12     wait for 10 ns;
13     while n < {deltas} loop
14       a <= not a;
15       wait on b;
16       n := n + 1;
17     end loop;
18     report "settled";
19     wait;
20   end process;
21
22   pong : process
23   begin
24     wait on a;
25     b <= a;
26   end process;
27 end behaviour;
""")
    asm = rf"""
STRING file, "oscillation.vhd:"
STRING msg_settled, "settled"
a:       .byte 0
a_flags: .byte 0
b:       .byte 0
b_flags: .byte 0
.align 4
n:       .long 0
next_a:  .long 0
next_b:  .long 0
a_sens:  .long a, 0
b_sens:  .long b, 0
        RESUME_CELL ping_cell
        RESUME_CELL pong_cell
.text
# ping: resumed after "wait for 10 ns" and after each "wait on b"
ping_resume:
        BEGIN_CODE
        inc dword ptr [n]
ping_count:
ping_test:
        cmp dword ptr [n], {deltas}
        jg ping_done
ping_loop:
        movzx eax, byte ptr [a]
        xor eax, 1
        mov dword ptr [next_a], eax
        mov eax, offset next_a
        mov ecx, offset a
        mov edx, offset a_flags
        DELTA_ASSIGN 1
ping_assign:
        WAIT ping_resume, b_sens
        END_CODE
ping_wait:
ping_done:
        REPORT msg_settled, file, 0, -18
ping_report:
        WAIT never, no_list
        END_CODE
ping_end:

# pong: resumed after "wait on a"
pong_resume:
        BEGIN_CODE
        movzx eax, byte ptr [a]
        mov dword ptr [next_b], eax
        mov eax, offset next_b
        mov ecx, offset b
        mov edx, offset b_flags
        DELTA_ASSIGN 1
pong_assign:
        WAIT pong_resume, a_sens
        END_CODE
pong_wait:

ping_start:
        BEGIN_CODE
        SET_CELL ping_cell
        mov dword ptr [n], 0
        WAIT ping_resume, no_list, 10000000, 0
        END_CODE
pong_start:
        BEGIN_CODE
        SET_CELL pong_cell
        WAIT pong_resume, a_sens
        END_CODE
never:  ret
"""
    lines = [("ping_count", 16, PLAIN), ("ping_test", 13, LOOP_START), ("ping_assign", 14, PLAIN),
             ("ping_wait", 15, LOOP_END), ("ping_report", 18, PLAIN), ("ping_end", 19, PLAIN),
             ("pong_assign", 25, PLAIN), ("pong_wait", 24, PLAIN)]
    bit = Bit("bit")
    return Design("oscillation", vhdl, asm, lines, ["ping_start", "pong_start"],
                  [Block("oscillation", [Signal("a", bit, place="a", kind_code=3),
                                         Signal("b", bit, place="b", kind_code=3)])])



# ---------------------------------------------------------------- composite

COMPOSITE_VHDL = numbered("""
1 -- Composite signals for the value inspector: a record of an integer and
2 -- a bit vector, and a 2 x 3 integer matrix.  At 100 ns update sets the
3 -- record's count to 6.
4 entity composite is
5 end composite;
6
7 architecture behaviour of composite is
8   type pair is record
9     count : integer;
10     flags : bit_vector(0 to 3);
11   end record;
12   type matrix is array (0 to 1, 0 to 2) of integer;
13   signal r : pair := (5, "1011");
14   signal m : matrix := ((10, 11, 12), (20, 21, 22));
15 begin
16   update : process
17   begin
18     wait for 100 ns;
19     r.count <= 6;
20     wait;
21   end process;
22 end behaviour;
""")

COMPOSITE_ASM = r"""
.align 4
r:           .long 5
             .byte 1, 0, 1, 1
r_flags:     .long 0
m:           .long 10, 11, 12, 20, 21, 22
six:         .long 6
        RESUME_CELL update_cell
.text
# update: resumed after "wait for 100 ns" at the assignment
update_resume:
        BEGIN_CODE
        mov eax, offset six
        mov ecx, offset r
        mov edx, offset r_flags
        DELTA_ASSIGN 4
update_assign:
        WAIT never, no_list
        END_CODE
update_wait:

update_start:
        BEGIN_CODE
        SET_CELL update_cell
        WAIT update_resume, no_list, 100000000, 0
        END_CODE
never:  ret
"""


def composite():
    integer = Integer("integer")
    # The kernel's field list runs against the stream's order.
    pair = Record("pair", [("flags", CArray("bit_vector4", [(1, 0, 3)], Bit("bit"))), ("count", integer)])
    matrix = CArray("matrix", [(1, 0, 1), (1, 0, 2)], integer)
    return Design("composite", COMPOSITE_VHDL, COMPOSITE_ASM,
                  [("update_assign", 19, PLAIN), ("update_wait", 20, PLAIN)], ["update_start"],
                  [Block("composite", [Signal("r", pair, place="r"), Signal("m", matrix, place="m")])])


DESIGNS = {"counter": counter, "busy_loop": busy_loop, "init_hang": init_hang, "null_access": null_access,
           "console_echo": console_echo, "linked_call": linked_call, "oscillation": oscillation,
           "composite": composite}


def design(name, **options):
    return DESIGNS[name](**options)


def files(name, **options):
    """NAME.vx (built when called) and NAME.vhd, as a case's files."""
    return design(name, **options).files()


def write(directory, name, **options):
    """Writes NAME.vx and NAME.vhd into `directory`; the path of NAME.vx."""
    for file_name, content in files(name, **options).items():
        data = content() if callable(content) else content
        mode = "wb" if isinstance(data, bytes) else "w"
        with open(os.path.join(directory, file_name), mode) as out:
            out.write(data)
    return os.path.join(directory, name + ".vx")


def main(argv):
    if not argv or argv[0].startswith("-"):
        sys.stderr.write(__doc__)
        return 2
    directory, names = argv[0], argv[1:] or list(DESIGNS)
    os.makedirs(directory, exist_ok=True)
    for name in names:
        if name not in DESIGNS:
            sys.stderr.write(f"designs.py: no design {name}; designs: {' '.join(DESIGNS)}\n")
            return 1
        write(directory, name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
