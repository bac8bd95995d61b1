"""Foreign subprogram calls under orvtcl: a call site bound to a routine of
a shared library on its first execution, and the resolver's errors."""
from e2e import Case
from vx_designs import process_design, vxbuild


def foreign(spec):
    """A process that runs one foreign call site twice: the routine named by
    `spec` gets 2.0 and its result times 10^6 goes to top.r; top.site shows
    the site's first byte after the first run."""
    integer = vxbuild.Integer("integer")
    return process_design(f"""
spec:   .ascii "{spec}"
spec_end:
.align 8
two:    .double 2.0
scale:  .long 1000000
r:      .long 0
first:  .long 0
site_byte: .long 0
.text
root:   push ebp
        mov ebp, esp
        push offset spec
        push spec_end - spec
site:   call vx_code_4
        add esp, 8
        push dword ptr [two+4]
        push dword ptr [two]
        call eax
        add esp, 8
        fimul dword ptr [scale]
        fistp dword ptr [r]
        pop ebp
        ret
p1:     BEGIN_CODE
        call root
        mov eax, dword ptr [r]
        mov dword ptr [first], eax
        movzx eax, byte ptr [site]
        mov dword ptr [site_byte], eax
        mov dword ptr [r], 0
        call root
        WAIT p1_end, no_list
        END_CODE
p1_end: ret
""", "foreign", hierarchy=[vxbuild.Block("top", [
        vxbuild.Signal("r", integer, place="r", kind_code=1),
        vxbuild.Signal("first", integer, place="first", kind_code=1),
        vxbuild.Signal("site", integer, place="site_byte", kind_code=1)])])


RUN = ["orvtcl", "-q", "D.vx"]
SHOW = "puts \"[value top.first] [value top.site] [value top.r]\"\n"

CASES = [
    # The site becomes "mov eax, routine" (B8 = 184): the second run of it
    # reaches the routine without the resolver.
    Case("a dll: call reaches the library routine and binds its site", run=RUN,
         files=foreign("dll:libm.so.6?sqrt"), stdin=SHOW, stdout="1414214 184 1414214\n"),
    Case("another routine of the same library", run=RUN,
         files=foreign("dll:libm.so.6?exp"), stdin=SHOW, stdout="7389056 184 7389056\n"),
    Case("a dll: specification without a question mark", run=RUN, files=foreign("dll:libm.so.6"),
         stdout="S0031 : Missing ? in foreign call specification dll:libm.so.6.\n", exit=1),
    Case("the protocol is matched with its case", run=RUN, files=foreign("DLL:libm.so.6?sqrt"),
         stdout="S0030 : Unknown foreign call protocol DLL:libm.so.6?sqrt.\n", exit=1),
    Case("a linked: routine is never linked in", run=RUN, files=foreign("linked:sqrt"),
         stdout="S0033 : sqrt symbol not linked.\n", exit=1),
    Case("a symbol the library lacks", run=RUN, files=foreign("dll:libm.so.6?no_such_routine"),
         stdout="S0033 : no_such_routine symbol not found in shared library libm.so.6.\n", exit=1),
    Case("a library that cannot be opened", run=RUN, files=foreign("dll:libnosuch.so?f"),
         stdout="libnosuch.so: cannot open shared object file: No such file or directory\n"
                "S0032 : cannot open shared library libnosuch.so.\n", exit=1),
]
