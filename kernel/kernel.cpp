/*
 * Defines the one kernel object that the inline accessor kernel() returns.
 */
#include "kernel/kernel.h"

Kernel kernel_instance;
