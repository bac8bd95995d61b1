// Free lists of the kernel's small records, refilled a block at a time;
// records go back to their list and blocks are never returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The kernel's allocator (runtime.h); fatal "S0004 : Out of memory" on failure.
void* sim_alloc(uint32_t size);

// `Link` is the record's pointer field that chains the free list.
template <class T, size_t PerBlock, T* T::*Link>
class RecordPool {
public:
    // A zero-filled record.
    T* take() {
        T* r = take_uncleared();
        std::memset(static_cast<void*>(r), 0, sizeof(T));
        return r;
    }

    // A record as it was given back, for a caller that sets every field.
    T* take_uncleared() {
        if (!free_) refill();
        T* r = free_;
        free_ = r->*Link;
        return r;
    }

    void give(T* r) {
        r->*Link = free_;
        free_ = r;
    }

private:
    // Out of line: once per block of records (the kernel's hot path takes in
    // what it calls, noinline aside).
    [[gnu::noinline, gnu::cold]] void refill() {
        // sim_alloc ends the operation with "S0004 : Out of memory" on failure.
        T* block = static_cast<T*>(sim_alloc(sizeof(T) * PerBlock));
        for (size_t i = 0; i + 1 < PerBlock; ++i) block[i].*Link = &block[i + 1];
        block[PerBlock - 1].*Link = free_;
        free_ = block;
    }

    T* free_ = nullptr;
};

// The bucket of an address in a table of 2^bits buckets. The multiplier
// spreads signals that lie a byte apart as well as those a record apart:
// a key of low address bits alone would put neighbours of a wider stride
// into one bucket, one of high bits neighbours of a narrow one.
inline uint32_t address_bucket(const void* address, unsigned bits) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)) * 2654435761u >> (32 - bits);
}
