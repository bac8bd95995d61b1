"""Kernel benchmark designs, as simulation executables (built with the test
fixture builder from i386 assembly) and as VHDL for a peer simulator.

  delta N   N processes each toggle their own signal in every delta, 100
            deltas in a row, then wait 1 ns (zero-delay assignments)
  clock N   N processes each toggle their own signal every 5 ns
            (s <= not s after 5 ns; wait on s)
  ring N    N processes pass one event around a ring, one hop per ns
  fanout N  one clock toggling every 5 ns and N processes waiting on it
  idle N    N signals, each with a process waiting on it; every 100th
            toggles every 5 ns, the others never change
  sweep N   one process schedules transactions on N signals at 1, 2, ...
            N ns ahead (each time later than the one before), then waits
            N ns

Every toggle is one event; every resumption one process switch.  The
signals are top.s0 .. top.s<N-1> of the design hierarchy, so that they can
be watched, traced and given event callbacks.

The processes of a design share their bodies, as the processes of a
generate statement do in compiled code: each starts from the second start
list with instance data naming its signal, its sensitivity list (and its
counter).  delta-own and clock-own give every process a body of its own
instead, and so do their VHDL counterparts: N process statements, each
with a text of its own, where the other designs use a generate statement
(whose processes the peer compiles once).  Under an emulator own bodies
cost more as N grows, for both simulators: the emulator's cache of jump
targets holds less of the code.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "vxbuild"))
import vxbuild  # noqa: E402

MACROS = open(os.path.join(HERE, "..", "tests", "kernel", "fixtures", "design_macros.s")).read()
NS = 1000000
DELTAS = 100
PERIOD = 5  # ns between toggles of the clock, fanout and idle designs
IDLE_SPACING = 100  # one signal in this many toggles in the idle design
# Code starts on a page of its own, away from the signals and the image
# header that the kernel writes: under an emulator a write into a page of
# translated code throws the translation away.
CODE = ".balign 4096\n.text\n"


def _hierarchy(vx, n):
    vx.hierarchy = [vxbuild.Block("top", [vxbuild.Signal(f"s{i}", vxbuild.Bit("bit"), place=f"s{i}", kind_code=3)
                                          for i in range(n)])]


def _signals(n):
    out = []
    for i in range(n):
        out.append(f"s{i}: .byte 0\nf{i}: .byte 0\n")
    out.append(".align 4\n")
    for i in range(n):
        out.append(f"l{i}: .long s{i}, 0\n")
    return out


def _toggle(i, period_ns):
    """A process p<i> toggling s<i> every period and waiting on it."""
    return f"""
p{i}:
        BEGIN_CODE
        movzx ebx, byte ptr [s{i}]
        xor ebx, 1
        SCHEDULE s{i}, f{i}, {period_ns * NS}
        WAIT p{i}, l{i}
        END_CODE
"""


def _instances(n, words):
    """Instance data of process i: the words given by `words(i)`."""
    return [".align 4\n"] + [f"inst{i}: .long {', '.join(words(i))}\n" for i in range(n)]


# The shared body's instance data: signal, flag byte, sensitivity list, counter.
SIGNAL, FLAGS, LIST, COUNT = 0, 4, 8, 12


def _shared_schedule(period_ns):
    """Schedules the toggled value of the instance's signal after the
    period (esi: the instance data)."""
    return f"""
        mov eax, dword ptr [esi+{SIGNAL}]
        movzx ebx, byte ptr [eax]
        xor ebx, 1
        push 1
        call vx_code_16
        add esp, 4
        mov dword ptr [eax+TRANS_TIME], {period_ns * NS}
        mov dword ptr [eax+TRANS_TIME+4], 0
        mov dword ptr [eax+TRANS_REPEAT], 0
        mov dword ptr [eax+TRANS_REPEAT+4], 0
        mov dword ptr [eax+TRANS_FLAGS], 0x10000
        mov dword ptr [eax+TRANS_VALUE_SIZE], 1
        mov ecx, dword ptr [esi+{SIGNAL}]
        mov dword ptr [eax+TRANS_TARGET], ecx
        mov ecx, dword ptr [esi+{FLAGS}]
        mov dword ptr [eax+TRANS_FLAG_PLACE], ecx
        mov dword ptr [eax+TRANS_ATTRIBUTE_PLACE], -1
        mov dword ptr [eax+TRANS_SECOND_SIGNAL], -1
        mov dword ptr [eax+TRANS_EVENT_LIST], offset no_list
        mov dword ptr [eax+TRANS_ACTIVE_LIST], offset no_list
        mov dword ptr [eax+TRANS_INLINE_VALUE], ebx
        push eax
        call dword ptr [image+SVC_SCHEDULE_TRANSACTION]
        add esp, 4
"""


def _shared_wait(cont, list_operand, lo=-1, hi=-1):
    """WAIT with the sensitivity list taken from an operand."""
    return f"""
        mov eax, dword ptr [vx_data_1]
        mov dword ptr [eax+PROC_CONTINUATION], offset {cont}
        mov dword ptr [eax+PROC_WAKE_TIME], {lo}
        mov dword ptr [eax+PROC_WAKE_TIME+4], {hi}
        mov ecx, {list_operand}
        mov dword ptr [image+ARG_EVENT_LIST], ecx
        call dword ptr [image+SVC_WAIT_HEADER]
"""


def _shared_toggle(label, period_ns, cont=None):
    """A shared body that toggles the instance's signal after the period and
    waits on the instance's list, going on at `cont` (itself by default)."""
    return f"""
{label}:
        BEGIN_CODE
        push esi
        mov esi, dword ptr [vx_data_26]
{_shared_schedule(period_ns)}
{_shared_wait(cont or label, f"dword ptr [esi+{LIST}]")}
        pop esi
        END_CODE
"""


def _shared_waiter(label, cont=None):
    """A shared body that only waits on the instance's list."""
    return f"""
{label}:
        BEGIN_CODE
        push esi
        mov esi, dword ptr [vx_data_26]
{_shared_wait(cont or label, f"dword ptr [esi+{LIST}]")}
        pop esi
        END_CODE
"""


def _own_signals(n):
    """Instance i: signal i, its flag byte and its own list."""
    return _signals(n) + _instances(n, lambda i: [f"s{i}", f"f{i}", f"l{i}", "0"])


def clock_vx(n):
    asm = _own_signals(n) + [CODE, _shared_toggle("toggle", PERIOD)]
    vx = vxbuild.Vx(asm=MACROS + "".join(asm), header=f"clock {n}")
    _hierarchy(vx, n)
    vx.start2 = [("toggle", f"inst{i}") for i in range(n)]
    return vx.build()


def delta_vx(n):
    asm = _own_signals(n) + [CODE]
    asm.append(f"""
start:
        BEGIN_CODE
        WAIT run, no_list, {NS}, 0
        END_CODE
run:
        BEGIN_CODE
        push esi
        mov esi, dword ptr [vx_data_26]
        inc dword ptr [esi+{COUNT}]
        cmp dword ptr [esi+{COUNT}], {DELTAS}
        ja 1f
        mov eax, dword ptr [esi+{SIGNAL}]
        movzx ebx, byte ptr [eax]
        xor ebx, 1
        mov byte ptr [assign_value], bl
        PLAIN_ASSIGNMENT_ARGUMENTS
        push offset assign_value
        push dword ptr [esi+{FLAGS}]
        push dword ptr [esi+{SIGNAL}]
        push 1
        push 0x10002
        call dword ptr [image+SVC_SIGNAL_ASSIGNMENT]
        add esp, 20
{_shared_wait("run", f"dword ptr [esi+{LIST}]")}
        pop esi
        END_CODE
1:      mov dword ptr [esi+{COUNT}], 0
{_shared_wait("run", "offset no_list", NS, 0)}
        pop esi
        END_CODE
""")
    vx = vxbuild.Vx(asm=MACROS + "".join(asm), header=f"delta {n}")
    _hierarchy(vx, n)
    vx.start2 = [("start", f"inst{i}") for i in range(n)]
    return vx.build()


def delta_own_vx(n):
    asm = _signals(n)
    asm += [f"c{i}: .long 0\n" for i in range(n)]
    asm.append(CODE)
    for i in range(n):
        asm.append(f"""
start{i}:
        BEGIN_CODE
        WAIT run{i}, no_list, {NS}, 0
        END_CODE
run{i}:
        BEGIN_CODE
        inc dword ptr [c{i}]
        cmp dword ptr [c{i}], {DELTAS}
        ja 1f
        movzx ebx, byte ptr [s{i}]
        xor ebx, 1
        ASSIGN s{i}, f{i}, 0, 0, 0x10002
        WAIT run{i}, l{i}
        END_CODE
1:      mov dword ptr [c{i}], 0
        WAIT run{i}, no_list, {NS}, 0
        END_CODE
""")
    vx = vxbuild.Vx(asm=MACROS + "".join(asm), header=f"delta {n}")
    _hierarchy(vx, n)
    vx.start1 = [f"start{i}" for i in range(n)]
    return vx.build()


def clock_own_vx(n):
    asm = _signals(n) + [CODE] + [_toggle(i, PERIOD) for i in range(n)]
    vx = vxbuild.Vx(asm=MACROS + "".join(asm), header=f"clock {n}")
    _hierarchy(vx, n)
    vx.start1 = [f"p{i}" for i in range(n)]
    return vx.build()


def ring_vx(n):
    # Process i toggles s(i) 1 ns after s(i-1) changes; process 0 starts the
    # event.
    asm = _signals(n) + _instances(n, lambda i: [f"s{i}", f"f{i}", f"l{(i - 1) % n}", "0"])
    asm += [CODE, _shared_toggle("ring_start", 1, "ring_step"), _shared_waiter("ring_wait", "ring_step"),
            _shared_toggle("ring_step", 1)]
    vx = vxbuild.Vx(asm=MACROS + "".join(asm), header=f"ring {n}")
    _hierarchy(vx, n)
    vx.start2 = [("ring_start", "inst0")] + [("ring_wait", f"inst{i}") for i in range(1, n)]
    return vx.build()


def delta_vhdl(n):
    return f"""entity top is end entity;
architecture bench of top is
begin
  gen: for i in 0 to {n - 1} generate
    signal s : bit := '0';
  begin
    process
    begin
      wait for 1 ns;
      for k in 1 to {DELTAS} loop
        s <= not s;
        wait on s;
      end loop;
    end process;
  end generate;
end architecture;
"""


def clock_vhdl(n):
    return f"""entity top is end entity;
architecture bench of top is
begin
  gen: for i in 0 to {n - 1} generate
    signal s : bit := '0';
  begin
    process
    begin
      s <= not s after {PERIOD} ns;
      wait on s;
    end process;
  end generate;
end architecture;
"""


def _own_architecture(n, process):
    """An architecture with signals s0 .. s<N-1> and N process statements,
    each with a text of its own from `process(i)`: no generate, so that the
    peer compiles a body per process as ours runs one."""
    signals = "".join(f"  signal s{i} : bit := '0';\n" for i in range(n))
    processes = "".join(process(i) for i in range(n))
    return f"""entity top is end entity;
architecture bench of top is
{signals}begin
{processes}end architecture;
"""


def delta_own_vhdl(n):
    return _own_architecture(n, lambda i: f"""  p{i}: process
  begin
    wait for 1 ns;
    for k in 1 to {DELTAS} loop
      s{i} <= not s{i};
      wait on s{i};
    end loop;
  end process;
""")


def clock_own_vhdl(n):
    return _own_architecture(n, lambda i: f"""  p{i}: process
  begin
    s{i} <= not s{i} after {PERIOD} ns;
    wait on s{i};
  end process;
""")


def ring_vhdl(n):
    return f"""entity top is end entity;
architecture bench of top is
  signal s : bit_vector(0 to {n - 1}) := (others => '0');
begin
  first: process
  begin
    s(0) <= '1' after 1 ns;
    loop
      wait on s({n - 1});
      s(0) <= not s(0) after 1 ns;
    end loop;
  end process;
  gen: for i in 1 to {n - 1} generate
    process
    begin
      wait on s(i - 1);
      s(i) <= not s(i) after 1 ns;
    end process;
  end generate;
end architecture;
"""


def fanout_vx(n):
    # s0 is the clock; the others exist for the hierarchy only.  Every
    # waiter's instance data names the clock's list.
    asm = _signals(max(n, 1)) + _instances(1, lambda i: ["s0", "f0", "l0", "0"])
    asm += [CODE, _shared_toggle("toggle", PERIOD), _shared_waiter("waiter")]
    vx = vxbuild.Vx(asm=MACROS + "".join(asm), header=f"fanout {n}")
    _hierarchy(vx, max(n, 1))
    vx.start2 = [("toggle", "inst0")] + [("waiter", "inst0")] * n
    return vx.build()


def idle_vx(n):
    asm = _own_signals(n) + [CODE, _shared_toggle("toggle", PERIOD), _shared_waiter("waiter")]
    vx = vxbuild.Vx(asm=MACROS + "".join(asm), header=f"idle {n}")
    _hierarchy(vx, n)
    vx.start2 = [("toggle" if i % IDLE_SPACING == 0 else "waiter", f"inst{i}") for i in range(n)]
    return vx.build()


def sweep_vx(n):
    asm = _signals(n) + [CODE, "sweep:\n        BEGIN_CODE\n"]
    for i in range(n):
        delay = (i + 1) * NS
        asm.append(f"""        movzx ebx, byte ptr [s{i}]
        xor ebx, 1
        SCHEDULE s{i}, f{i}, {delay & 0xffffffff}, {delay >> 32}, 0x10001
""")
    wait = n * NS
    asm.append(f"""        WAIT sweep, no_list, {wait & 0xffffffff}, {wait >> 32}
        END_CODE
""")
    vx = vxbuild.Vx(asm=MACROS + "".join(asm), header=f"sweep {n}")
    _hierarchy(vx, n)
    vx.start1 = ["sweep"]
    return vx.build()


def fanout_vhdl(n):
    return f"""entity top is end entity;
architecture bench of top is
  signal clk : bit := '0';
begin
  clock: process
  begin
    clk <= not clk after {PERIOD} ns;
    wait on clk;
  end process;
  gen: for i in 0 to {n - 1} generate
    process
    begin
      wait on clk;
    end process;
  end generate;
end architecture;
"""


def idle_vhdl(n):
    return f"""entity top is end entity;
architecture bench of top is
  signal s : bit_vector(0 to {n - 1}) := (others => '0');
begin
  gen: for i in 0 to {n - 1} generate
    toggles: if i mod {IDLE_SPACING} = 0 generate
      process
      begin
        s(i) <= not s(i) after {PERIOD} ns;
        wait on s(i);
      end process;
    end generate;
    waits: if i mod {IDLE_SPACING} /= 0 generate
      process
      begin
        wait on s(i);
      end process;
    end generate;
  end generate;
end architecture;
"""


def sweep_vhdl(n):
    return f"""entity top is end entity;
architecture bench of top is
  signal s : bit_vector(0 to {n - 1}) := (others => '0');
begin
  process
  begin
    for i in 0 to {n - 1} loop
      s(i) <= transport not s(i) after (i + 1) * 1 ns;
    end loop;
    wait for {n} ns;
  end process;
end architecture;
"""


# Events and process switches per simulated ns of each design with N.
def per_ns(design, n):
    design = design.removesuffix("-own")
    if design == "delta":
        return n * DELTAS, n * (DELTAS + 1)
    if design == "clock":
        return n / PERIOD, n / PERIOD
    if design == "fanout":
        return 1 / PERIOD, (n + 1) / PERIOD
    if design == "idle":
        toggling = (n + IDLE_SPACING - 1) // IDLE_SPACING
        return toggling / PERIOD, toggling / PERIOD
    if design == "sweep":
        return 1, 1 / n
    return 1, 1


DESIGNS = {"delta": (delta_vx, delta_vhdl), "clock": (clock_vx, clock_vhdl),
           "delta-own": (delta_own_vx, delta_own_vhdl), "clock-own": (clock_own_vx, clock_own_vhdl), "ring": (ring_vx, ring_vhdl),
           "fanout": (fanout_vx, fanout_vhdl), "idle": (idle_vx, idle_vhdl), "sweep": (sweep_vx, sweep_vhdl)}
