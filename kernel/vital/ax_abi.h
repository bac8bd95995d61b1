/* Records shared by the kernel and the VITAL acceleration libraries
   ("axl<n>.so"), which are built in C: pins, gates and the exports the
   kernel looks up.  The one source of these layouts for both sides. */
#ifndef KERNEL_VITAL_AX_ABI_H
#define KERNEL_VITAL_AX_ABI_H

#include <stdint.h>

/* Library times: 32-bit counts; all ones for none. */
#define AX_NO_TIME 0xffffffffu
/* Pin flag: the pin changed in its gate's last evaluation. */
#define AX_PIN_CHANGED 2u

struct ax_pin {
    uint8_t value; /* std_logic position; the low two bits count */
    uint8_t scheduled_value;
    uint8_t unused_2;
    uint8_t flags;           /* AX_PIN_CHANGED */
    uint32_t scheduled_time; /* of the scheduled value; AX_NO_TIME for none */
    uint32_t unused_8;
    uint32_t changed_time; /* of the last change */
};

/* Evaluates a gate: (its pins, argument word b, argument word a); returns
   the library time of its next evaluation, or AX_NO_TIME. */
typedef uint32_t (*ax_evaluate)(struct ax_pin* pins, uint32_t b, uint32_t a);

/* A gate, or a port that feeds a VHDL signal's changes to gates.  The
   fanout table follows the record: for each output pin a count c of words,
   then c / 2 pairs (target gate, target input pin index). */
struct ax_gate {
    ax_evaluate evaluate;
    uint32_t argument_a;
    struct ax_pin* pins;    /* outputs first, then inputs */
    const uint32_t* delays; /* per input: delay to '1', delay to '0' */
    uint32_t argument_b;
    uint32_t outputs;
    void* signal_node;        /* the VHDL signal the gate drives, or null */
    uint32_t scheduled_time;  /* written by the kernel */
    struct ax_gate* previous; /* the kernel's gate lists */
    struct ax_gate* next;
};

/* The library's exports: the library time the kernel keeps, and the
   initialisation (time factor, timing checks off, the VITAL report
   routine (severity, text)). */
#define AX_LIB_NOW "lib_now"
#define AX_INIT_LIB "init_ax_lib"
typedef void (*ax_report)(int severity, const char* text);
typedef int (*ax_init_lib)(double time_factor, uint32_t checks_off, ax_report report);

#endif
