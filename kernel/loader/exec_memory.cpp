// Executable memory: code images, callback thunks and breakpoint trampolines
// run from here, never from malloc memory.
#include <sys/mman.h>

#include <cstdio>

#include "kernel/front_end.h"
#include "kernel/runtime.h"
#include "kernel/vx_abi.h"

namespace {
// Each mapping starts with its length; the block handed out follows it.
// A block of a page or more (a code image) starts a page of its own, so that
// the image's own layout decides which of its pages hold code and which
// hold the data the kernel writes: under an emulator a write into a page of
// translated code throws that page's translations away.
constexpr uint32_t kPrefix = 16;
constexpr uint32_t kPage = vx::IMAGE_PAGE_SIZE;
static_assert(vx::IMAGE_MAP_OFFSET == kPage, "a code image starts a page of its own");

uint32_t prefix_for(uint32_t size) { return size >= kPage ? vx::IMAGE_MAP_OFFSET : kPrefix; }
}  // namespace

void* exec_alloc(uint32_t size) {
    kernel().runtime.allocated_bytes += size;
    const uint32_t prefix = prefix_for(size);
    if (size > UINT32_MAX - prefix) {
        printf("(%d) ", static_cast<int>(size));
        fatal_error("S0004 : Out of memory");
    }
    size_t length = size_t(size) + prefix;
    void* map = mmap(nullptr, length, PROT_READ | PROT_WRITE | PROT_EXEC,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) {
        printf("(%d) ", static_cast<int>(size));
        fatal_error("S0004 : Out of memory");
    }
    *static_cast<size_t*>(map) = length;
    return static_cast<char*>(map) + prefix;
}

void exec_free(void* block) {
    if (!block) return;
    // Only the blocks of a page or more are page-aligned.
    const bool paged = (reinterpret_cast<uintptr_t>(block) & (kPage - 1)) == 0;
    char* map = static_cast<char*>(block) - (paged ? kPage : kPrefix);
    munmap(map, *reinterpret_cast<size_t*>(map));
}
