/* The process switch: resuming compiled code on the kernel's stack,
   suspending a process that waits inside subprogram frames, and resuming
   it with its saved stack copied back and its frame chain rebased.
   The C++ half is in processes.cpp; the state's layout in switch_layout.h. */
#include "kernel/scheduler/switch_layout.h"

        .intel_syntax noprefix
        .text

/* void orv_switch_call(uint32_t continuation, SwitchState* sw)
   Notes its own frame as the kernel frame base and the stack pointer before
   the call as the kernel stack word, then calls the continuation with its
   address in eax. A suspended process comes back to orv_switch_return with
   the stack pointer at the kernel stack word and the frame pointer at the
   kernel frame base. The frame is fixed: SW_KERNEL_FRAME bytes. */
        .globl orv_switch_call
        .type orv_switch_call, @function
orv_switch_call:
        push ebp
        mov ebp, esp
        push ebx
        push esi
        push edi
        sub esp, 12
        mov ecx, [ebp+12]
        mov [ecx+SW_FRAME_BASE], ebp
        mov edx, [ecx+SW_KERNEL_STACK]
        mov [edx], esp
        mov eax, [ebp+8]
        call eax
        .globl orv_switch_return
        .type orv_switch_return, @function
orv_switch_return:
        add esp, 12
        pop edi
        pop esi
        pop ebx
        pop ebp
        ret
        .size orv_switch_call, .-orv_switch_call

/* suspend_process (import 14): leaves the design's frames up to the kernel
   frame base, puts the stack pointer back to the kernel stack word, stores
   the continuation into the resume cell and jumps to the exit address.
   The frame chain must climb from the current stack to the frame base. */
        .globl suspend_process
        .type suspend_process, @function
suspend_process:
        call orv_switch_state
        mov esi, eax
        mov ecx, [esi+SW_FRAME_BASE]
        cmp ebp, esp
        jb 2f
1:      cmp ebp, ecx
        je 3f
        ja 2f
        mov edx, [ebp]
        cmp edx, ebp
        jbe 2f
        mov ebp, edx
        jmp 1b
2:      and esp, -16
        call orv_suspend_fault
3:      mov edx, [esi+SW_KERNEL_STACK]
        mov edi, [edx]
        mov esp, edi
        and esp, -16
        call orv_suspend_finish
        mov esp, edi
        jmp eax
        .size suspend_process, .-suspend_process

/* resume_stub (import 18): entered from a resume cell's thunk with the
   real continuation in eax. Copies the saved stack (header 0x50 bytes at
   header 0x54) back below the kernel frame base, rebases its frame chain
   and jumps to the continuation with the saved frame pointer. */
        .globl resume_stub
        .type resume_stub, @function
resume_stub:
        mov esi, eax
        and esp, -16
        call orv_resume_base
        mov edi, eax
        lea esp, [edi-64]
        and esp, -16
        sub esp, 12
        push edi
        call orv_resume_copy
        mov esp, edi
        pop ebp
        mov eax, esi
        jmp eax
        .size resume_stub, .-resume_stub

/* wait_saving_stack (service 0xcc; the arguments of wait_on): a service
   frame of its own, whose address tells save_process_stack where the
   design's stack begins. */
        .globl wait_saving_stack
        .type wait_saving_stack, @function
wait_saving_stack:
        push ebp
        mov ebp, esp
        and esp, -16
        push dword ptr [ebp+16]
        push dword ptr [ebp+12]
        push dword ptr [ebp+8]
        push ebp
        call orv_wait_saving_stack
        mov esp, ebp
        pop ebp
        ret
        .size wait_saving_stack, .-wait_saving_stack

/* save_registers, restore_registers: the register save area; both keep
   every register as it was. */
        .globl save_registers
        .type save_registers, @function
save_registers:
        push edx
        push ecx
        push eax
        call orv_switch_state
        mov ecx, eax
        pop eax
        mov [ecx+SW_REG_EAX], eax
        pop eax
        mov [ecx+SW_REG_ECX], eax
        pop eax
        mov [ecx+SW_REG_EDX], eax
        mov [ecx+SW_REG_EBX], ebx
        mov [ecx+SW_REG_ESI], esi
        mov [ecx+SW_REG_EDI], edi
        mov eax, [ecx+SW_REG_EAX]
        mov edx, [ecx+SW_REG_EDX]
        mov ecx, [ecx+SW_REG_ECX]
        ret
        .size save_registers, .-save_registers

        .globl restore_registers
        .type restore_registers, @function
restore_registers:
        call orv_switch_state
        mov ecx, eax
        mov ebx, [ecx+SW_REG_EBX]
        mov esi, [ecx+SW_REG_ESI]
        mov edi, [ecx+SW_REG_EDI]
        mov eax, [ecx+SW_REG_EAX]
        mov edx, [ecx+SW_REG_EDX]
        mov ecx, [ecx+SW_REG_ECX]
        ret
        .size restore_registers, .-restore_registers

/* trap_BP: called by a breakpoint's patch in the running process. Saves the
   registers, lets orv_trap_breakpoint save the stack and note the stop
   (its own frame tells where), and suspends the process. */
        .globl trap_BP
        .type trap_BP, @function
trap_BP:
        call save_registers
        push ebp
        mov ebp, esp
        and esp, -16
        sub esp, 12
        push ebp
        call orv_trap_breakpoint
        mov esp, ebp
        pop ebp
        jmp suspend_process
        .size trap_BP, .-trap_BP

        .section .note.GNU-stack,"",@progbits
