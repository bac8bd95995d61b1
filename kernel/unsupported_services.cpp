// Kernel entries whose feature the kernel does not have.  Compiled code
// that calls one of the services ends the simulation with the fatal message
// "<feature> is not supported (<entry>)".  The other entries serve state
// that cannot exist without their feature and have nothing to do.
//
// Whoever implements one of these entries removes it from this file; its
// declaration stays where it is.
#include "kernel/front_end.h"
#include "kernel/loader/kernel_entries.h"
#include "kernel/runtime.h"
#include "kernel/services.h"

namespace {

// `missing` says what is not supported.
[[noreturn]] void unsupported(const char* missing, const char* entry) {
    fatal_errorf("%s (%s)", missing, entry);
}

constexpr char kArrays[] = "Array values are not supported";

}  // namespace

// ---- services of the image header

ORV_SERVICE_ENTRY void init_array(uint32_t*, uint32_t) { unsupported(kArrays, "init_array"); }
