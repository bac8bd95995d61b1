"""The TEXTIO benchmark design: read every line of a text file of mixed
fields (integer, real, time, a character, an 8-character string, an 8-bit
vector) with READLINE and READ, and write the fields back to another file
with WRITE and WRITELINE; as a simulation executable (made with the test
fixture builder) and as VHDL for a peer simulator."""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "vxbuild"))
from design_steps import TEXTIO, Steps  # noqa: E402

INPUT, OUTPUT = "bench_in.txt", "bench_out.txt"


def input_text(lines, seed=1):
    rng = random.Random(seed)
    letters = "abcdefghijklmnopqrstuvwxyz"
    out = []
    for _ in range(lines):
        bits = "".join(rng.choice("01") for _ in range(8))
        word = "".join(rng.choice(letters) for _ in range(8))
        out.append(f"{rng.randrange(-99999, 99999)} {rng.randrange(0, 100000) / 8} "
                   f"{rng.randrange(1, 1000)} ns {word} {bits}\n")
    return "".join(out)


def vx():
    d = Steps("textio bench")
    d.data += ["fin: .long 0", "fout: .long 0", "value_i: .long 0", "value_r: .long 0", "value_t: .quad 0",
               "value_c: .long 0"]
    for name, mode, var in ((INPUT, 1, "fin"), (OUTPUT, 2, "fout")):
        d.asm("push 0", f"push {mode}", f"push {d.string(name)}", "call dword ptr [image+SVC_DECLARE_VHDL_FILE]",
              "add esp, 12", f"mov dword ptr [{var}], eax")
    s = d.string("########")
    bv = d.bits("00000000")
    ns = d.time(1000000)
    d.asm("next_line:")
    d.call("SVC_VHDL_ENDFILE", "dword ptr [fin]")
    d.asm("test eax, eax", "jnz all_read")
    d.call("SVC_TEXTIO_READLINE", "dword ptr [fin]", "offset in_line")
    for kind, place in (("integer", "offset value_i"), ("real", "offset value_r"), ("time", "offset value_t"),
                        ("character", "offset value_c"), ("string", s), ("bit_vector", bv)):
        d.call("SVC_TEXTIO_READ", TEXTIO[kind], "offset in_line", place, 0)
    d.write(TEXTIO["integer"], "dword ptr [value_i]", 0, 8)
    d.write(TEXTIO["character"], 32)
    d.write(TEXTIO["real"], "offset value_r", 0, 0, 3)
    d.write(TEXTIO["character"], 32)
    d.write(TEXTIO["time"], "offset value_t", 0, 0, ns)
    d.write(TEXTIO["character"], 32)
    d.write(TEXTIO["string"], s)
    d.write(TEXTIO["character"], 32)
    d.write(TEXTIO["bit_vector"], bv)
    d.writeline("dword ptr [fout]")
    d.asm("jmp next_line", "all_read:")
    d.call("SVC_VHDL_FILE_CLOSE", "dword ptr [fout]")
    return d.build()


VHDL = f"""use std.textio.all;
entity top is end;
architecture bench of top is
begin
  process
    file fin : text open read_mode is "{INPUT}";
    file fout : text open write_mode is "{OUTPUT}";
    variable li, lo : line;
    variable i : integer;
    variable r : real;
    variable t : time;
    variable c : character;
    variable s : string(1 to 8);
    variable bv : bit_vector(7 downto 0);
  begin
    while not endfile(fin) loop
      readline(fin, li);
      read(li, i); read(li, r); read(li, t); read(li, c); read(li, s); read(li, bv);
      write(lo, i, right, 8); write(lo, ' ');
      write(lo, r, right, 0, 3); write(lo, ' ');
      write(lo, t, right, 0, ns); write(lo, ' ');
      write(lo, s); write(lo, ' '); write(lo, bv);
      writeline(fout, lo);
    end loop;
    file_close(fout);
    wait;
  end process;
end;
"""
