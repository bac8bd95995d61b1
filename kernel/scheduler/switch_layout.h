/* Layout of the process switch's state (SwitchState in processes.h), shared
   by the switch's assembly (process_switch.S) and the kernel's C++. */
#ifndef KERNEL_SWITCH_LAYOUT_H
#define KERNEL_SWITCH_LAYOUT_H

#define SW_FRAME_BASE 0    /* the kernel frame base: the frame of the switch */
#define SW_SERVICE_FRAME 4 /* frame of the service that saves a stack */
#define SW_CONTINUATION 8  /* the continuation being run */
#define SW_KERNEL_STACK 12 /* address of the kernel stack word (import 24) */
#define SW_REGISTERS 16    /* register save area: eax ebx ecx edx esi edi */
#define SW_REG_EAX (SW_REGISTERS + 0)
#define SW_REG_EBX (SW_REGISTERS + 4)
#define SW_REG_ECX (SW_REGISTERS + 8)
#define SW_REG_EDX (SW_REGISTERS + 12)
#define SW_REG_ESI (SW_REGISTERS + 16)
#define SW_REG_EDI (SW_REGISTERS + 20)
#define SW_SIZE 40

/* Bytes between the kernel stack word and the kernel frame base: the
   switch's own frame, which a resumed stack never overwrites. */
#define SW_KERNEL_FRAME 24

#endif
