// Executable memory: code images, callback thunks and breakpoint trampolines
// run from here, never from malloc memory.
#include <sys/mman.h>

#include <cstdio>

#include "kernel/front_end.h"
#include "kernel/runtime.h"
#include "kernel/vx_abi.h"

namespace {
// Each mapping starts with its length; the block handed out follows it, at
// the offset the fixture builder counts on to give code pages of its own.
constexpr uint32_t kPrefix = vx::IMAGE_MAP_OFFSET;
static_assert(kPrefix >= sizeof(size_t) && kPrefix % 16 == 0);
}  // namespace

void* exec_alloc(uint32_t size) {
    kernel().runtime.allocated_bytes += size;
    if (size > UINT32_MAX - kPrefix) {
        printf("(%d) ", static_cast<int>(size));
        fatal_error("S0004 : Out of memory");
    }
    size_t length = size_t(size) + kPrefix;
    void* map = mmap(nullptr, length, PROT_READ | PROT_WRITE | PROT_EXEC,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        printf("(%d) ", static_cast<int>(size));
        fatal_error("S0004 : Out of memory");
    }
    *static_cast<size_t*>(map) = length;
    return static_cast<char*>(map) + kPrefix;
}

void exec_free(void* block) {
    if (!block) return;
    char* map = static_cast<char*>(block) - kPrefix;
    munmap(map, *reinterpret_cast<size_t*>(map));
}
