/* A small acceleration library for the kernel's tests: an inverter fed by
   the port "a", and a buffer after it whose output feeds the record "y",
   which stands for a VHDL signal (the test sets its signal node).
   Delays in library counts: the inverter 2000 to '1' and 3000 to '0', the
   buffer 1000 either way. */
#include <stddef.h>
#include <stdint.h>

#include "kernel/vital/ax_abi.h"

enum { LOGIC_0 = 2, LOGIC_1 = 3, LOGIC_X = 1 };

uint32_t lib_now;
double time_factor;
uint32_t checks_off;
uint32_t evaluations;

int init_ax_lib(double factor, uint32_t off, ax_report report) {
    (void)report;
    time_factor = factor;
    checks_off = off;
    return 0;
}

/* The input pin takes a scheduled value that is due. */
static uint8_t input_value(struct ax_pin* pin) {
    if (pin->scheduled_time != AX_NO_TIME && pin->scheduled_time <= lib_now) {
        pin->value = pin->scheduled_value;
        pin->scheduled_time = AX_NO_TIME;
    }
    return pin->value;
}

static void drive(struct ax_pin* out, uint8_t value) {
    out->flags = 0;
    if (out->value == value) return;
    out->value = value;
    out->changed_time = lib_now;
    out->flags = AX_PIN_CHANGED;
}

static uint32_t invert(struct ax_pin* pins, uint32_t b, uint32_t a) {
    (void)b;
    (void)a;
    uint8_t in = input_value(&pins[1]) & 3;
    drive(&pins[0], in == LOGIC_0 ? LOGIC_1 : in == LOGIC_1 ? LOGIC_0 : LOGIC_X);
    ++evaluations;
    return AX_NO_TIME;
}

static uint32_t buffer(struct ax_pin* pins, uint32_t b, uint32_t a) {
    (void)b;
    (void)a;
    drive(&pins[0], input_value(&pins[1]));
    ++evaluations;
    return AX_NO_TIME;
}

/* A gate record and its fanout table. */
struct gate_with_fanout {
    struct ax_gate gate;
    uint32_t fanout[3];
};

static struct ax_pin y_pins[1] = {{0, 0, 0, 0, AX_NO_TIME, 0, 0}};
static const uint32_t y_delays[2] = {0, 0};
struct gate_with_fanout y = {{NULL, 0, y_pins, y_delays, 0, 0, NULL, 0, NULL, NULL}, {0}};

static struct ax_pin buf_pins[2] = {{0, 0, 0, 0, AX_NO_TIME, 0, 0}, {0, 0, 0, 0, AX_NO_TIME, 0, 0}};
static const uint32_t buf_delays[2] = {1000, 1000};
struct gate_with_fanout buf = {{buffer, 0, buf_pins, buf_delays, 0, 1, NULL, 0, NULL, NULL},
                               {2, (uint32_t)(uintptr_t)&y, 0}};

static struct ax_pin inv_pins[2] = {{0, 0, 0, 0, AX_NO_TIME, 0, 0}, {0, 0, 0, 0, AX_NO_TIME, 0, 0}};
static const uint32_t inv_delays[2] = {2000, 3000};
struct gate_with_fanout inv = {{invert, 0, inv_pins, inv_delays, 0, 1, NULL, 0, NULL, NULL},
                               {2, (uint32_t)(uintptr_t)&buf, 0}};

/* The port "a": its one pin is set by the design. */
struct ax_pin a_pins[1] = {{0, 0, 0, 0, AX_NO_TIME, 0, 0}};
struct gate_with_fanout port_a = {{NULL, 0, a_pins, NULL, 0, 1, NULL, 0, NULL, NULL},
                                  {2, (uint32_t)(uintptr_t)&inv, 0}};
