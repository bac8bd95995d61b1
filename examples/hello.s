# The processes of hello.vhd's top level hello(structure), written by hand
# for the kernel's calling conventions (docs/vx-abi.md), with the service
# macros of tests/kernel/fixtures/design_macros.s. The port signals of u1
# and u2 share their actuals' places.

s0:       .byte 0
s0_flags: .byte 0
s1:       .byte 0
s1_flags: .byte 0
s2:       .byte 0
s2_flags: .byte 0
.align 4
s0_sens:  .long s0, 0
s1_sens:  .long s1, 0
s2_sens:  .long s2, 0

.text
# u1 : inverter port map (a => s0, y => s1);   y <= not a;
u1_rtl:
        BEGIN_CODE
        movzx ebx, byte ptr [s0]
        xor ebx, 1
        DEFER s1, s1_flags
        WAIT u1_rtl, s0_sens
        END_CODE

# u2 : entity work.inverter(rtl) port map (s1, s2);   y <= not a;
u2_rtl:
        BEGIN_CODE
        movzx ebx, byte ptr [s1]
        xor ebx, 1
        DEFER s2, s2_flags
        WAIT u2_rtl, s1_sens
        END_CODE

# s0 <= not s2 after 5 ns;
ring:
        BEGIN_CODE
        movzx ebx, byte ptr [s2]
        xor ebx, 1
        SCHEDULE s0, s0_flags, 5000000
        WAIT ring, s2_sens
        END_CODE
