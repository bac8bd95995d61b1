// The image header of the loaded design as the kernel sees it: the current
// time, the wake reason and the argument words of the services.
#pragma once

#include <cstdint>
#include <cstring>

#include "kernel/kernel.h"
#include "kernel/vx_abi.h"

inline uint8_t* image_header() { return kernel().cycle.header; }

// The current simulation time (header offset 0).
inline sim_time& sim_now() {
    return *reinterpret_cast<sim_time*>(kernel().cycle.header + vx::HDR_NOW);
}

inline uint32_t header_word(uint32_t offset) {
    uint32_t w;
    std::memcpy(&w, kernel().cycle.header + offset, 4);
    return w;
}

// An unchanged word is not stored again: where the header shares a page
// with code, an emulator throws away the page's translations on every store.
inline void set_header_word(uint32_t offset, uint32_t w) {
    if (header_word(offset) != w) std::memcpy(kernel().cycle.header + offset, &w, 4);
}

template <class T>
inline T* header_pointer(uint32_t offset) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(header_word(offset)));
}
