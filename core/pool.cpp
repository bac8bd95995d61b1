// The pool's blocks, reclaimed runs and collector.
#include "core/pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/context.h"
#include "core/memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TARN_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TARN_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TARN_POISON(p, n) ((void)(p), (void)(n))
#define TARN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Reading every word of writable memory includes bytes the address
// sanitizer keeps poisoned; the scan only compares them.
#define TARN_SCANS_RAW_MEMORY __attribute__((no_sanitize_address, noinline))

namespace tarn {

namespace {

// Fresh anonymous pages: zero-filled, and touched only when used.
void* map_zeroed(std::size_t size, bool huge_pages) {
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) out_of_memory();
    // Large pages where the system offers them: far fewer faults.
    if (huge_pages) ::madvise(base, size, MADV_HUGEPAGE);
    return base;
}

std::size_t bitmap_bytes(std::size_t block_size) {
    std::size_t bits = block_size / pool_granule;
    return (bits + 63) / 64 * sizeof(std::uint64_t);
}

pool_block new_block(std::size_t size) {
    auto* base = static_cast<unsigned char*>(map_zeroed(size, true));
    auto* starts = static_cast<std::uint64_t*>(map_zeroed(bitmap_bytes(size), false));
    return pool_block{base, size, 0, starts};
}

}  // namespace

// ---------------------------------------------------------------- ChunkSource

ChunkSource::~ChunkSource() {
    for (pool_block& b : blocks_) {
        ::munmap(b.base, b.size);
        ::munmap(b.starts, bitmap_bytes(b.size));
    }
}

pool_chunk ChunkSource::take(std::size_t size) {
    constexpr std::size_t align = 16;
    constexpr std::size_t largest_block = std::size_t{1} << 24;
    size = (size + align - 1) & ~(align - 1);
    if (size > block_size_ / 4) {
        // A large request gets pages of its own.
        blocks_.push_back(new_block(size));
        pool_block& b = blocks_.back();
        b.used = size;
        return pool_chunk{b.base, size, 0, b.base, b.starts};
    }
    if (size > left_) {
        blocks_.push_back(new_block(block_size_));
        current_ = blocks_.size() - 1;
        next_ = blocks_.back().base;
        left_ = block_size_;
        // Each block doubles the last, so that a large design takes few.
        block_size_ = std::min(block_size_ * 2, largest_block);
    }
    pool_block& b = blocks_[current_];
    unsigned char* start = next_;
    next_ += size;
    left_ -= size;
    b.used = static_cast<std::size_t>(next_ - b.base);
    return pool_chunk{start, size, 0, b.base, b.starts};
}

std::vector<pool_block>& ChunkSource::blocks() { return blocks_; }

// ---------------------------------------------------------------- reclaimed runs

namespace {

// The header a run keeps in its first bytes until it is cut from. The link
// is stored inverted: it is no address, so the collector does not follow
// it from a run some stale word still points to.
struct run_header {
    std::uintptr_t inverted_next;
    std::uint32_t size;
    std::uint32_t block;
};
// Shorter runs would cost more to find and cut than they hold.
constexpr std::size_t least_run = 64;
static_assert(least_run >= sizeof(run_header));

}  // namespace

void pool_unpoison(void* memory, std::size_t size) { TARN_UNPOISON(memory, size); }

void leave_chunk(const pool_chunk& chunk) {
    std::size_t rest = (chunk.used + pool_granule - 1) & ~(pool_granule - 1);
    if (chunk.base && rest < chunk.size) mark_record_start(chunk, chunk.base + rest);
}

bool take_reclaimed_chunk(std::size_t size, pool_chunk& chunk) {
    CoreContext& c = core();
    PoolCollector& pc = c.collector;
    while (pc.runs) {
        unsigned char* run = pc.runs;
        TARN_UNPOISON(run, sizeof(run_header));
        run_header h;
        std::memcpy(&h, run, sizeof h);
        pc.runs = reinterpret_cast<unsigned char*>(~h.inverted_next);
        if (pc.runs) __builtin_prefetch(pc.runs);
        pc.free_bytes -= h.size;
        if (h.size < size) {
            TARN_POISON(run, sizeof(run_header));
            continue;
        }
        const pool_block& b = c.chunk_source.blocks()[h.block];
        chunk = pool_chunk{run, h.size, 0, b.base, b.starts};
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- the collector

namespace {

struct address_range {
    std::uintptr_t low;
    std::uintptr_t high;
};

bool test_bit(const std::uint64_t* bits, std::size_t i) { return (bits[i / 64] >> (i % 64)) & 1; }
void set_bit(std::uint64_t* bits, std::size_t i) { bits[i / 64] |= std::uint64_t{1} << (i % 64); }

// Clears bits first .. last - 1.
void clear_bits(std::uint64_t* bits, std::size_t first, std::size_t last) {
    while (first < last) {
        std::size_t word = first / 64;
        std::size_t end = std::min(last, (word + 1) * 64);
        std::uint64_t span = end - first == 64 ? ~std::uint64_t{0}
                                              : ((std::uint64_t{1} << (end - first)) - 1) << (first % 64);
        bits[word] &= ~span;
        first = end;
    }
}

// The highest set bit at or below `i`; false when there is none.
bool find_start_at_or_below(const std::uint64_t* bits, std::size_t i, std::size_t& found) {
    std::size_t word = i / 64;
    unsigned shift = static_cast<unsigned>(63 - i % 64);
    std::uint64_t w = (bits[word] << shift) >> shift;  // bits 0 .. i % 64
    while (true) {
        if (w) {
            found = word * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(w));
            return true;
        }
        if (word == 0) return false;
        w = bits[--word];
    }
}

// One collection. Marking walks the blocks in the order they were made and
// each block upward, scanning the marked records it meets; a record marked
// behind the walk is scanned from a pending list. Addresses found are
// looked up in batches, their bits fetched ahead.
class Collection {
public:
    explicit Collection(CoreContext& c) : c_(c), blocks_(c.chunk_source.blocks()) {}

    void run();

private:
    CoreContext& c_;
    std::vector<pool_block>& blocks_;      // in the order they were made
    std::vector<std::size_t> by_address_;  // block indexes by base address
    std::vector<std::uint64_t*> marks_;    // mark bits, parallel to blocks_
    std::vector<address_range> skipped_;
    std::vector<address_range> roots_;
    std::vector<unsigned char*> pending_;
    std::uintptr_t lowest_ = 0;
    std::uintptr_t highest_ = 0;
    std::size_t last_block_ = 0;  // the block the last address fell in
    // The walk's place: records of earlier blocks, and of this block below
    // this granule, are behind it.
    std::size_t walk_block_ = 0;
    std::size_t walk_granule_ = 0;
    bool walking_ = false;
    bool walk_over_ = false;
    // Candidate addresses as block and granule, waiting for their bits.
    static constexpr std::size_t batch_capacity = 32;
    struct candidate {
        std::size_t block;
        std::size_t granule;
    };
    candidate batch_[batch_capacity];
    std::size_t batch_size_ = 0;

    bool read_writable_ranges();
    void prepare();
    void scan_roots();
    void mark_reachable();
    void sweep();
    void release();

    void scan_range(std::uintptr_t low, std::uintptr_t high);
    void consider(std::uintptr_t word);
    void flush_batch();
    void drain_pending();
    void scan_record(std::size_t block, std::size_t granule);
    bool find_block(std::uintptr_t address, std::size_t& block);
    std::size_t record_end(std::size_t block, std::size_t granule) const;
    std::uintptr_t base_of(std::size_t block) const {
        return reinterpret_cast<std::uintptr_t>(blocks_[block].base);
    }
};

// Every readable and writable mapping of the process: static data, heap,
// stacks. Mappings beyond any real data (a sanitizer's shadow) are left out.
// False when they cannot be read, or do not hold this function's own stack
// frame: nothing may be collected then.
bool Collection::read_writable_ranges() {
    constexpr std::uintptr_t largest_root = std::uintptr_t{1} << 36;
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps) return false;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long low = 0, high = 0;
        char perms[5] = {};
        if (std::sscanf(line, "%lx-%lx %4s", &low, &high, perms) != 3) continue;
        if (perms[0] != 'r' || perms[1] != 'w') continue;
        if (high - low > largest_root) continue;
        roots_.push_back({low, high});
    }
    std::fclose(maps);
    auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return std::any_of(roots_.begin(), roots_.end(),
                       [frame](const address_range& r) { return frame >= r.low && frame < r.high; });
}

void Collection::prepare() {
    auto skip = [this](const void* data, std::size_t bytes) {
        auto low = reinterpret_cast<std::uintptr_t>(data);
        skipped_.push_back({low, low + bytes});
    };
    skipped_.reserve(3 * blocks_.size() + 8);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const pool_block& b = blocks_[i];
        by_address_.push_back(i);
        marks_.push_back(static_cast<std::uint64_t*>(map_zeroed(bitmap_bytes(b.size), false)));
        skip(b.base, b.size);
        skip(b.starts, bitmap_bytes(b.size));
        skip(marks_.back(), bitmap_bytes(b.size));
    }
    std::sort(by_address_.begin(), by_address_.end(),
              [this](std::size_t a, std::size_t b) { return blocks_[a].base < blocks_[b].base; });
    lowest_ = base_of(by_address_.front());
    highest_ = base_of(by_address_.back()) + blocks_[by_address_.back()].size;
    // The pool's own bookkeeping names chunks and blocks, not records.
    skip(&c_.pool, sizeof c_.pool);
    skip(blocks_.data(), blocks_.capacity() * sizeof(pool_block));
    skip(roots_.data(), roots_.capacity() * sizeof(address_range));
    skip(skipped_.data(), skipped_.capacity() * sizeof(address_range));
    skip(&c_.chunk_source, sizeof c_.chunk_source);
    skip(&c_.collector, sizeof c_.collector);
    std::sort(skipped_.begin(), skipped_.end(),
              [](const address_range& a, const address_range& b) { return a.low < b.low; });
    pending_.reserve(1 << 12);
}

// The block holding `address` in its used part.
bool Collection::find_block(std::uintptr_t address, std::size_t& block) {
    const pool_block* b = &blocks_[last_block_];
    auto low = reinterpret_cast<std::uintptr_t>(b->base);
    if (address < low || address >= low + b->used) {
        auto it = std::upper_bound(by_address_.begin(), by_address_.end(), address,
                                   [this](std::uintptr_t a, std::size_t i) { return a < base_of(i); });
        if (it == by_address_.begin()) return false;
        last_block_ = *(it - 1);
        b = &blocks_[last_block_];
        low = reinterpret_cast<std::uintptr_t>(b->base);
        if (address >= low + b->used) return false;
    }
    block = last_block_;
    return true;
}

// The end (a granule index) of the record starting at `granule`: the next
// start or the block's used end.
std::size_t Collection::record_end(std::size_t block, std::size_t granule) const {
    const pool_block& b = blocks_[block];
    std::size_t limit = (b.used + pool_granule - 1) / pool_granule;
    std::size_t i = granule + 1;
    while (i < limit) {
        std::uint64_t w = b.starts[i / 64] >> (i % 64);
        if (w) return std::min(limit, i + static_cast<std::size_t>(__builtin_ctzll(w)));
        i = (i / 64 + 1) * 64;
    }
    return limit;
}

void Collection::consider(std::uintptr_t word) {
    if (word < lowest_ || word >= highest_) return;
    std::size_t block = 0;
    if (!find_block(word, block)) return;
    std::size_t granule = (word - base_of(block)) / pool_granule;
    // The bits are fetched now and read once a batch is full.
    __builtin_prefetch(&blocks_[block].starts[granule / 64]);
    __builtin_prefetch(&marks_[block][granule / 64]);
    batch_[batch_size_++] = {block, granule};
    if (batch_size_ == batch_capacity) flush_batch();
}

void Collection::flush_batch() {
    for (std::size_t i = 0; i < batch_size_; ++i) {
        auto [block, granule] = batch_[i];
        std::size_t start = 0;
        if (!find_start_at_or_below(blocks_[block].starts, granule, start)) continue;
        std::uint64_t* marks = marks_[block];
        if (test_bit(marks, start)) continue;
        set_bit(marks, start);
        bool behind = walk_over_ || (walking_ && (block < walk_block_ ||
                                                  (block == walk_block_ && start < walk_granule_)));
        if (behind) {
            unsigned char* record = blocks_[block].base + start * pool_granule;
            // Scanned after those pending before it: its memory is on its way.
            __builtin_prefetch(record);
            pending_.push_back(record);
        }
    }
    batch_size_ = 0;
}

TARN_SCANS_RAW_MEMORY
void Collection::scan_range(std::uintptr_t low, std::uintptr_t high) {
    low = (low + sizeof(std::uintptr_t) - 1) & ~(sizeof(std::uintptr_t) - 1);
    for (std::uintptr_t p = low; p + sizeof(std::uintptr_t) <= high; p += sizeof(std::uintptr_t))
        consider(*reinterpret_cast<const std::uintptr_t*>(p));
}

void Collection::scan_record(std::size_t block, std::size_t granule) {
    std::uintptr_t start = base_of(block) + granule * pool_granule;
    scan_range(start, base_of(block) + record_end(block, granule) * pool_granule);
}

// Reads the roots without allocating: the mappings read from /proc stay as
// they were while they are scanned. Roots only mark.
TARN_SCANS_RAW_MEMORY
void Collection::scan_roots() {
    // Values held in callee-saved registers of the callers go to the stack.
    __builtin_unwind_init();
    for (const address_range& r : roots_) {
        std::uintptr_t low = r.low;
        for (const address_range& s : skipped_) {
            if (s.high <= low || s.low >= r.high) continue;
            if (s.low > low) scan_range(low, s.low);
            low = std::max(low, s.high);
        }
        if (low < r.high) scan_range(low, r.high);
    }
    flush_batch();
}

void Collection::drain_pending() {
    // First in, first out: records are scanned in the order they were found.
    std::size_t next = 0;
    while (true) {
        if (next == pending_.size()) {
            flush_batch();
            if (next == pending_.size()) break;
        }
        unsigned char* record = pending_[next++];
        std::size_t at = 0;
        find_block(reinterpret_cast<std::uintptr_t>(record), at);
        scan_record(at, static_cast<std::size_t>(record - blocks_[at].base) / pool_granule);
        if (next > 4096 && next * 2 > pending_.size()) {
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(next));
            next = 0;
        }
    }
    pending_.clear();
}

void Collection::mark_reachable() {
    walking_ = true;
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        const pool_block& b = blocks_[block];
        std::size_t words = (b.used / pool_granule + 63) / 64;
        const std::uint64_t* marks = marks_[block];
        for (std::size_t w = 0; w < words; ++w) {
            // Marks set meanwhile in this word are seen: it is read again
            // after every record.
            std::uint64_t seen = 0;
            while (true) {
                std::uint64_t bits = marks[w] & b.starts[w] & ~seen;
                if (!bits) break;
                unsigned low = static_cast<unsigned>(__builtin_ctzll(bits));
                seen |= (std::uint64_t{2} << low) - 1;
                walk_block_ = block;
                walk_granule_ = w * 64 + low;
                scan_record(block, walk_granule_);
                drain_pending();
            }
        }
    }
    // Candidates still waiting are behind the walk by now.
    walk_over_ = true;
    while (batch_size_ != 0 || !pending_.empty()) {
        flush_batch();
        drain_pending();
    }
    walking_ = false;
}

// Neighbouring records nothing points to join into runs; each run keeps
// only its own start bit and goes to the end of the run list.
void Collection::sweep() {
    PoolCollector& pc = c_.collector;
    std::size_t kept = 0;
    run_header* last = nullptr;
    auto close_run = [&](std::size_t block, std::size_t first, std::size_t end) {
        pool_block& b = blocks_[block];
        std::size_t bytes = (end - first) * pool_granule;
        if (bytes < least_run) return;  // stays a free record till next time
        clear_bits(b.starts, first + 1, end);
        unsigned char* run = b.base + first * pool_granule;
        // Should a stale word keep the run, it keeps nothing else.
        TARN_UNPOISON(run, bytes);
        std::memset(run, 0, bytes);
        auto* h = reinterpret_cast<run_header*>(run);
        *h = run_header{~std::uintptr_t{0}, static_cast<std::uint32_t>(bytes),
                        static_cast<std::uint32_t>(block)};
        if (last)
            last->inverted_next = ~reinterpret_cast<std::uintptr_t>(run);
        else
            pc.runs = run;
        last = h;
        pc.free_bytes += bytes;
    };
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        pool_block& b = blocks_[block];
        std::size_t limit = (b.used + pool_granule - 1) / pool_granule;
        std::size_t words = (limit + 63) / 64;
        const std::uint64_t* marks = marks_[block];
        bool open = false;
        std::size_t first = 0, end = 0;
        // Each record ends where the next starts: the records are taken one
        // start late, the last at the block's used end.
        bool have = false;
        std::size_t start = 0;
        auto take = [&](std::size_t stop) {
            if (test_bit(marks, start)) {
                kept += (stop - start) * pool_granule;
                if (open) close_run(block, first, end);
                open = false;
                return;
            }
            if (!open) first = start;
            open = true;
            end = stop;
        };
        for (std::size_t w = 0; w < words; ++w) {
            for (std::uint64_t bits = b.starts[w]; bits; bits &= bits - 1) {
                std::size_t next = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
                if (next >= limit) break;
                if (have) take(next);
                start = next;
                have = true;
            }
        }
        if (have) take(limit);
        if (open) close_run(block, first, end);
    }
    pc.live_bytes = kept;
#if defined(__SANITIZE_ADDRESS__)
    for (unsigned char* run = pc.runs; run;) {
        auto* h = reinterpret_cast<run_header*>(run);
        unsigned char* next = reinterpret_cast<unsigned char*>(~h->inverted_next);
        TARN_POISON(run, h->size);
        run = next;
    }
#endif
}

void Collection::release() {
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        ::munmap(marks_[i], bitmap_bytes(blocks_[i].size));
}

void Collection::run() {
    PoolCollector& pc = c_.collector;
    // Records are cut from a fresh chunk after a collection: the last record
    // of the current chunk may be freed with the chunk's unused rest.
    leave_chunk(c_.pool);
    c_.pool = pool_chunk{};
    if (!read_writable_ranges()) {
        // Without the roots nothing is known to be free: the pool just grows.
        pc.budget = std::numeric_limits<std::size_t>::max();
        return;
    }
    // The runs are made anew; those not cut from are found free again.
    pc.runs = nullptr;
    pc.free_bytes = 0;
    prepare();
    scan_roots();
    mark_reachable();
    sweep();
    release();
    pc.fresh_bytes = 0;
    ++pc.collections;
}

}  // namespace

void collect_pool() {
    CoreContext& c = core();
    if (!c.pool_switch || c.chunk_source.blocks().empty()) return;
    Collection(c).run();
}

void collect_pool_when_due() {
    CoreContext& c = core();
    PoolCollector& pc = c.collector;
    std::size_t limit =
        std::max(pc.budget, pc.live_bytes + pc.live_bytes / 100 * pc.headroom_percent);
    if (pc.pool_bytes >= limit && pc.fresh_bytes >= pc.least_fresh) collect_pool();
}

}  // namespace tarn
