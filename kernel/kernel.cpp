#include "kernel/kernel.h"

namespace {
Kernel the_kernel;
}

Kernel& kernel() { return the_kernel; }
