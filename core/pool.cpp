// The pool's blocks, reclaimed runs and collector.
#include "core/pool.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "core/context.h"
#include "core/memory.h"
#include "core/stacked_thread.h"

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

// How the pages of a fresh mapping come in.
enum class fresh_pages {
    // Large pages where the system offers them, faulted in ahead of use
    // by the page toucher: the records.
    large,
    // All at once with the mapping: bitmaps, whose words are read before
    // they are written, which would cost two faults a page.
    at_once,
};

// Fresh anonymous pages, zero-filled.
void* map_zeroed(std::size_t size, fresh_pages pages) {
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | (pages == fresh_pages::at_once ? MAP_POPULATE : 0);
    void* base = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (base == MAP_FAILED) out_of_memory();
    // Large pages: far fewer faults.
    if (pages == fresh_pages::large) ::madvise(base, size, MADV_HUGEPAGE);
    return base;
}

std::size_t bitmap_bytes(std::size_t block_size) {
    std::size_t bits = block_size / pool_granule;
    return (bits + 63) / 64 * sizeof(std::uint64_t);
}

pool_block new_block(std::size_t size) {
    auto* base = static_cast<unsigned char*>(map_zeroed(size, fresh_pages::large));
    auto* starts = static_cast<std::uint64_t*>(map_zeroed(bitmap_bytes(size), fresh_pages::at_once));
    return pool_block{base, size, 0, starts};
}

}  // namespace

// ---------------------------------------------------------------- PageToucher

// The system zero-fills a page when it is first touched; that work is better
// done beside the analysis than in it.
class PageToucher {
public:
    PageToucher() = default;
    ~PageToucher();
    PageToucher(const PageToucher&) = delete;
    PageToucher& operator=(const PageToucher&) = delete;

    // Has the pages of `size` bytes at `base` faulted in soon.
    void touch(unsigned char* base, std::size_t size);

private:
    struct range {
        unsigned char* base;
        std::size_t size;
    };
    StackedThread thread_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<range> waiting_;
    bool stopping_ = false;
    bool unsupported_ = false;  // the system cannot fault pages in on request

    void serve();
};

PageToucher::~PageToucher() {
    if (!thread_.running()) return;
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void PageToucher::touch(unsigned char* base, std::size_t size) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (unsupported_) return;
        waiting_.push_back({base, size});
    }
    if (!thread_.running() && !thread_.start([this] { serve(); })) {
        // Without the thread the pages are faulted in where they are used.
        std::lock_guard<std::mutex> hold(lock_);
        unsupported_ = true;
        waiting_.clear();
        return;
    }
    wake_.notify_one();
}

void PageToucher::serve() {
    const auto page_size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::unique_lock<std::mutex> hold(lock_);
    while (true) {
        wake_.wait(hold, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        range r = waiting_.front();
        waiting_.erase(waiting_.begin());
        hold.unlock();
        // Faults the pages in without writing them: the analysis may be
        // writing them already. The call takes whole pages only.
        auto first = reinterpret_cast<std::uintptr_t>(r.base) & ~(page_size - 1);
        std::size_t size = r.size + (reinterpret_cast<std::uintptr_t>(r.base) - first);
        bool done = ::madvise(reinterpret_cast<void*>(first), size, MADV_POPULATE_WRITE) == 0;
        hold.lock();
        if (!done && errno == EINVAL) unsupported_ = true;
    }
}

// ---------------------------------------------------------------- ChunkSource

ChunkSource::ChunkSource() : toucher_(std::make_unique<PageToucher>()) {}

ChunkSource::~ChunkSource() {
    // No page is touched after its block is gone.
    toucher_.reset();
    for (pool_block& b : blocks_) {
        // The address sanitizer keeps the runs' poison past the unmapping,
        // for whatever is mapped there next.
        TARN_UNPOISON(b.base, b.size);
        ::munmap(b.base, b.size);
        ::munmap(b.starts, bitmap_bytes(b.size));
    }
}

pool_chunk ChunkSource::take(std::size_t size) {
    constexpr std::size_t align = 16;
    size = (size + align - 1) & ~(align - 1);
    std::size_t next_size = ahead_ != no_block ? blocks_[ahead_].size : block_size_;
    if (size > next_size / 4) {
        // A large request gets pages of its own.
        add_block(new_block(size));
        pool_block& b = blocks_.back();
        b.used = size;
        return pool_chunk{b.base, size, 0, b.base, b.starts};
    }
    taken_ += size;
    if (size > left_) start_next_block();
    pool_block& b = blocks_[current_];
    pool_chunk chunk{next_, size, 0, b.base, b.starts};
    next_ += size;
    left_ -= size;
    b.used = static_cast<std::size_t>(next_ - b.base);
    touch_ahead();
    // Last: making the next block may move the list of blocks.
    std::size_t wanted_lead = lead_now();
    if (left_ < std::max(next_block_lead, wanted_lead) &&
        (b.size >= prepared_block_least || wanted_lead > lead))
        prepare_next_block();
    return chunk;
}

// The next block is mapped, and its first pages faulted in, while the
// current one still has a little room: the first large page of a fresh
// block would otherwise be faulted in by the analysis itself, racing the
// toucher, a few milliseconds each on a busy machine. Small runs, whose
// blocks stay small, do without: the next block might never be used.
void ChunkSource::prepare_next_block() {
    constexpr std::size_t largest_block = std::size_t{1} << 24;
    if (ahead_ != no_block) return;
    add_block(new_block(block_size_));
    ahead_ = blocks_.size() - 1;
    // Each block doubles the last, so that a large design takes few.
    block_size_ = std::min(block_size_ * 2, largest_block);
    pool_block& b = blocks_[ahead_];
    std::size_t size = std::min(std::max(next_block_lead, lead_now()), b.size);
    toucher_->touch(b.base, size);
    ahead_touched_ = b.base + size;
}

// Chunks are cut from the next block on; the rest of the current one is left.
void ChunkSource::start_next_block() {
    prepare_next_block();
    current_ = ahead_;
    ahead_ = no_block;
    next_ = blocks_[current_].base;
    left_ = blocks_[current_].size;
    touched_ = ahead_touched_;
}

// Keeps the pages of the next megabyte or two past the chunks cut faulted
// in (a few more while the pool grows to its expected size): the next
// chunks find their pages ready, and little more is faulted in than is
// about to be used. Each request ends on a large page's boundary: the
// system faults a large page in whole.
void ChunkSource::touch_ahead() {
    constexpr std::uintptr_t large_page = std::uintptr_t{2} << 20;
    unsigned char* end = next_ + left_;
    touched_ = std::max(touched_, next_);
    std::size_t wanted = lead_now();
    while (touched_ < end && static_cast<std::size_t>(touched_ - next_) < wanted) {
        auto from = reinterpret_cast<std::uintptr_t>(touched_);
        std::uintptr_t to = std::min((from / large_page + 1) * large_page,
                                     reinterpret_cast<std::uintptr_t>(end));
        toucher_->touch(touched_, static_cast<std::size_t>(to - from));
        touched_ = reinterpret_cast<unsigned char*>(to);
    }
}

std::vector<pool_block>& ChunkSource::blocks() { return blocks_; }

// A block's base is the address of its first record. The list's own memory
// is no root, but a copy left behind in freed memory when it grows would be
// one, keeping every first record for good: the old copy is cleared.
void ChunkSource::add_block(const pool_block& block) {
    if (blocks_.size() == blocks_.capacity()) {
        std::vector<pool_block> grown;
        grown.reserve(std::max<std::size_t>(16, 2 * blocks_.capacity()));
        grown.assign(blocks_.begin(), blocks_.end());
        std::fill(blocks_.begin(), blocks_.end(), pool_block{});
        blocks_.swap(grown);
    }
    blocks_.push_back(block);
}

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

// Makes the runs of the next block swept the collector's runs; false when
// no block is left.
bool take_swept_runs(PoolCollector& pc);

}  // namespace

void pool_unpoison(void* memory, std::size_t size) { TARN_UNPOISON(memory, size); }

void leave_chunk(const pool_chunk& chunk) {
    std::size_t rest = (chunk.used + pool_granule - 1) & ~(pool_granule - 1);
    if (chunk.base && rest < chunk.size) mark_record_start(chunk, chunk.base + rest);
}

bool take_reclaimed_chunk(std::size_t size, pool_chunk& chunk) {
    CoreContext& c = core();
    PoolCollector& pc = c.collector;
    while (pc.runs || take_swept_runs(pc)) {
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
        // The sweep zero-filled the run but for its header.
        std::memset(run, 0, sizeof(run_header));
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

// The pool's blocks as the markers see them: read-only while marking, but
// for the mark bits, which markers set atomically. The blocks are walked in
// segments, which the markers take in turn.
struct MarkSpace {
    static constexpr std::size_t segment_granules = std::size_t{1} << 17;  // 1 MiB

    struct segment {
        std::size_t block;
        std::size_t first;  // granules of the block
        std::size_t end;
    };

    std::vector<pool_block>* blocks = nullptr;  // in the order they were made
    std::vector<std::size_t> by_address;        // block indexes by base address
    std::vector<std::uint64_t*> marks;          // a bit per record found, parallel to blocks
    std::uintptr_t lowest = 0;
    std::uintptr_t highest = 0;
    // For each slot of the span from lowest to highest, the place in
    // by_address of the last block starting at or below the slot's end:
    // where the search for an address in the slot begins. Empty when the
    // span is too wide for a table.
    static constexpr unsigned slot_shift = 18;
    std::vector<std::uint32_t> slot_last;
    std::vector<segment> segments;            // in the order of the blocks
    std::vector<std::size_t> first_segment;   // of each block
    // For each segment the granule its walk has reached: records below it
    // are left to whoever marks them, the rest to the walk.
    struct alignas(64) walk_place {  // a cache line each: written often
        std::atomic<std::size_t> granule;
    };
    std::unique_ptr<walk_place[]> reached;
    std::atomic<std::size_t> next_segment{0};

    std::uintptr_t base_of(std::size_t block) const {
        return reinterpret_cast<std::uintptr_t>((*blocks)[block].base);
    }
    void cut_segments();
    void fill_slots();
    // The place in by_address of the last block starting at or below
    // `address`, which must lie in the span; -1 when there is none.
    std::ptrdiff_t last_block_below(std::uintptr_t address) const;
};

void MarkSpace::fill_slots() {
    constexpr std::uintptr_t widest = std::uintptr_t{1} << 22;  // slots
    std::uintptr_t slots = ((highest - lowest) >> slot_shift) + 1;
    if (slots > widest) return;
    slot_last.resize(slots);
    std::size_t place = 0;
    for (std::uintptr_t i = 0; i < slots; ++i) {
        std::uintptr_t end = lowest + ((i + 1) << slot_shift) - 1;
        while (place + 1 < by_address.size() && base_of(by_address[place + 1]) <= end) ++place;
        slot_last[i] = static_cast<std::uint32_t>(place);
    }
}

std::ptrdiff_t MarkSpace::last_block_below(std::uintptr_t address) const {
    if (slot_last.empty()) {
        auto it = std::upper_bound(by_address.begin(), by_address.end(), address,
                                   [this](std::uintptr_t a, std::size_t i) { return a < base_of(i); });
        return (it - by_address.begin()) - 1;
    }
    // Blocks are seldom smaller than a slot: the first or second is it.
    auto place = static_cast<std::ptrdiff_t>(slot_last[(address - lowest) >> slot_shift]);
    while (place >= 0 && base_of(by_address[static_cast<std::size_t>(place)]) > address) --place;
    return place;
}

void MarkSpace::cut_segments() {
    for (std::size_t block = 0; block < blocks->size(); ++block) {
        first_segment.push_back(segments.size());
        std::size_t limit = ((*blocks)[block].used + pool_granule - 1) / pool_granule;
        for (std::size_t first = 0; first < limit; first += segment_granules)
            segments.push_back({block, first, std::min(limit, first + segment_granules)});
    }
    reached = std::make_unique<walk_place[]>(segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i)
        reached[i].granule.store(segments[i].first, std::memory_order_relaxed);
}

// Word `w` of mark bits other threads may be setting. Sequentially
// consistent with the walks' places: see Marker::walk.
std::uint64_t load_bits(std::uint64_t* bits, std::size_t w) {
    return std::atomic_ref<std::uint64_t>(bits[w]).load();
}

// Sets bit `i` of `bits`; false when it was set already.
bool claim_bit(std::uint64_t* bits, std::size_t i) {
    std::atomic_ref<std::uint64_t> word(bits[i / 64]);
    std::uint64_t bit = std::uint64_t{1} << (i % 64);
    if (word.load(std::memory_order_relaxed) & bit) return false;
    return !(word.fetch_or(bit) & bit);
}

// One thread's share of the marking: it scans roots, then walks the
// segments it takes upward, scanning the marked records it meets. A record
// it marks behind some walk (its own or another's) it scans from a pending
// list; one marked ahead is left to the walk of its segment. Addresses found
// are looked up in batches, their bits fetched ahead. (A record may now and
// then be scanned twice; marking again marks nothing new.)
class Marker {
public:
    explicit Marker(MarkSpace& space) : space_(space) {}

    // Marks what the words of `ranges` point to, then walks segments while
    // any are left.
    void mark_from(const address_range* first, const address_range* last);

private:
    MarkSpace& space_;
    std::vector<unsigned char*> pending_;
    std::size_t last_block_ = 0;  // the block the last address fell in
    static constexpr std::size_t batch_capacity = 32;
    struct candidate {
        std::size_t block;
        std::size_t granule;
    };
    candidate batch_[batch_capacity];
    std::size_t batch_size_ = 0;

    void walk(std::size_t segment);
    void scan_range(std::uintptr_t low, std::uintptr_t high);
    void consider(std::uintptr_t word);
    void flush_batch();
    void drain_pending();
    void scan_record(std::size_t block, std::size_t granule);
    bool find_block(std::uintptr_t address, std::size_t& block);
    std::size_t record_end(std::size_t block, std::size_t granule) const;
};

// The block holding `address` in its used part.
bool Marker::find_block(std::uintptr_t address, std::size_t& block) {
    const std::vector<pool_block>& blocks = *space_.blocks;
    const pool_block* b = &blocks[last_block_];
    auto low = reinterpret_cast<std::uintptr_t>(b->base);
    if (address < low || address >= low + b->used) {
        if (address < space_.lowest || address >= space_.highest) return false;
        std::ptrdiff_t place = space_.last_block_below(address);
        if (place < 0) return false;
        last_block_ = space_.by_address[static_cast<std::size_t>(place)];
        b = &blocks[last_block_];
        low = reinterpret_cast<std::uintptr_t>(b->base);
        if (address >= low + b->used) return false;
    }
    block = last_block_;
    return true;
}

// The end (a granule index) of the record starting at `granule`: the next
// start or the block's used end.
std::size_t Marker::record_end(std::size_t block, std::size_t granule) const {
    const pool_block& b = (*space_.blocks)[block];
    std::size_t limit = (b.used + pool_granule - 1) / pool_granule;
    std::size_t i = granule + 1;
    while (i < limit) {
        std::uint64_t w = b.starts[i / 64] >> (i % 64);
        if (w) return std::min(limit, i + static_cast<std::size_t>(__builtin_ctzll(w)));
        i = (i / 64 + 1) * 64;
    }
    return limit;
}

void Marker::consider(std::uintptr_t word) {
    if (word < space_.lowest || word >= space_.highest) return;
    std::size_t block = 0;
    if (!find_block(word, block)) return;
    std::size_t granule = (word - space_.base_of(block)) / pool_granule;
    // The bits are fetched now and read once a batch is full.
    __builtin_prefetch(&(*space_.blocks)[block].starts[granule / 64]);
    __builtin_prefetch(&space_.marks[block][granule / 64]);
    batch_[batch_size_++] = {block, granule};
    if (batch_size_ == batch_capacity) flush_batch();
}

void Marker::flush_batch() {
    for (std::size_t i = 0; i < batch_size_; ++i) {
        auto [block, granule] = batch_[i];
        const pool_block& b = (*space_.blocks)[block];
        std::size_t start = 0;
        if (!find_start_at_or_below(b.starts, granule, start)) continue;
        if (!claim_bit(space_.marks[block], start)) continue;
        std::size_t segment = space_.first_segment[block] + start / MarkSpace::segment_granules;
        if (start >= space_.reached[segment].granule.load()) continue;
        unsigned char* record = b.base + start * pool_granule;
        // Scanned after those pending before it: its memory is on its way.
        __builtin_prefetch(record);
        pending_.push_back(record);
    }
    batch_size_ = 0;
}

TARN_SCANS_RAW_MEMORY
void Marker::scan_range(std::uintptr_t low, std::uintptr_t high) {
    low = (low + sizeof(std::uintptr_t) - 1) & ~(sizeof(std::uintptr_t) - 1);
    for (std::uintptr_t p = low; p + sizeof(std::uintptr_t) <= high; p += sizeof(std::uintptr_t))
        consider(*reinterpret_cast<const std::uintptr_t*>(p));
}

void Marker::scan_record(std::size_t block, std::size_t granule) {
    std::uintptr_t start = space_.base_of(block) + granule * pool_granule;
    scan_range(start, space_.base_of(block) + record_end(block, granule) * pool_granule);
}

void Marker::drain_pending() {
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
        scan_record(at, static_cast<std::size_t>(record - (*space_.blocks)[at].base) / pool_granule);
        if (next > 4096 && next * 2 > pending_.size()) {
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(next));
            next = 0;
        }
    }
    pending_.clear();
}

// Walks one segment upward, a word of start bits at a time, scanning each
// record marked in the word, also those marked meanwhile. The walk's place
// moves past a word only once it is done with it, and the word is read once
// more after that: a marker sets a bit, then reads the place; so either the
// marker sees the place past its record and scans the record itself, or
// this read sees the bit.
void Marker::walk(std::size_t segment) {
    const MarkSpace::segment& s = space_.segments[segment];
    const pool_block& b = (*space_.blocks)[s.block];
    std::uint64_t* marks = space_.marks[s.block];
    std::atomic<std::size_t>& reached = space_.reached[segment].granule;
    for (std::size_t w = s.first / 64; w < (s.end + 63) / 64; ++w) {
        std::uint64_t done = 0;
        bool past = false;
        while (true) {
            std::uint64_t bits = load_bits(marks, w) & b.starts[w] & ~done;
            if (!bits) {
                if (past) break;
                reached.store(std::min(s.end, (w + 1) * 64));
                past = true;
                continue;
            }
            unsigned low = static_cast<unsigned>(__builtin_ctzll(bits));
            done |= std::uint64_t{1} << low;
            scan_record(s.block, w * 64 + low);
            drain_pending();
        }
    }
    reached.store(s.end);
}

// Reads the roots and the pool without allocating but for the pending list:
// the mappings read from /proc stay as they were while they are scanned.
TARN_SCANS_RAW_MEMORY
void Marker::mark_from(const address_range* first, const address_range* last) {
    pending_.reserve(1 << 12);
    for (const address_range* r = first; r != last; ++r) scan_range(r->low, r->high);
    flush_batch();
    drain_pending();
    while (true) {
        std::size_t segment = space_.next_segment.fetch_add(1, std::memory_order_relaxed);
        if (segment >= space_.segments.size()) break;
        walk(segment);
    }
    // Whatever is still marked behind the walks.
    while (batch_size_ != 0 || !pending_.empty()) {
        flush_batch();
        drain_pending();
    }
}

// How many threads mark: as asked, else the machine's cores up to eight
// (beyond that the scan is bound by memory more than by the cores).
unsigned marker_count(unsigned asked) {
    constexpr unsigned most = 8;
    constexpr unsigned most_asked = 64;
    if (asked) return std::min(asked, most_asked);
    return std::clamp(std::thread::hardware_concurrency(), 1u, most);
}

// Splits `ranges` into `parts` runs of `out` of about the same number of
// bytes; `ends` gets the end of each run in `out`. Neither allocates beyond
// the capacity reserved: their memory was left out of the roots.
void split_ranges(const std::vector<address_range>& ranges, unsigned parts,
                  std::vector<address_range>& out, std::vector<std::size_t>& ends) {
    std::size_t total = 0;
    for (const address_range& r : ranges) total += r.high - r.low;
    std::size_t share = total / parts + 1;
    std::size_t room = parts == 1 ? std::numeric_limits<std::size_t>::max() : share;
    for (address_range r : ranges) {
        while (r.low < r.high) {
            std::uintptr_t end = r.high - r.low > room ? r.low + room : r.high;
            // Parts are split on a word.
            end = std::min(r.high, (end + 7) & ~std::uintptr_t{7});
            out.push_back({r.low, end});
            room -= std::min(room, end - r.low);
            r.low = end;
            if (room == 0) {
                // The last part takes whatever is left.
                ends.push_back(out.size());
                room = ends.size() + 1 == parts ? std::numeric_limits<std::size_t>::max() : share;
            }
        }
    }
    while (ends.size() < parts) ends.push_back(out.size());
}

// ---------------------------------------------------------------- helpers

// The threads a collection marks and sweeps on beside the calling one.
// They wait from one collection to the next: starting them anew for the
// marking and again for the sweep took about a millisecond each time.
class CollectorHelpers {
public:
    CollectorHelpers() = default;
    ~CollectorHelpers();
    CollectorHelpers(const CollectorHelpers&) = delete;
    CollectorHelpers& operator=(const CollectorHelpers&) = delete;

    // Has `count` helpers waiting, as far as threads can be had.
    void ensure(unsigned count);
    // Has the helpers run work(1) .. work(n) for the first n <= `wanted`
    // of them and returns n at once.
    unsigned start(unsigned wanted, std::function<void(unsigned)> work);
    // Waits until the helpers are done with what start gave them.
    void wait();
    // Runs work(0) .. work(count - 1) at once, work(0) on the calling
    // thread, and returns when all are done. What no helper is there for
    // runs on the calling thread after its own.
    void run(unsigned count, const std::function<void(unsigned)>& work);
    const std::vector<std::unique_ptr<StackedThread>>& threads() const { return threads_; }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::function<void(unsigned)> work_;
    std::uint64_t round_ = 0;
    unsigned given_ = 0;  // helpers given the current round's work
    unsigned busy_ = 0;   // of those, not done with it
    bool stopping_ = false;
    std::vector<std::unique_ptr<StackedThread>> threads_;  // last: joined first

    void serve(unsigned index);
};

CollectorHelpers::~CollectorHelpers() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Work given goes to its end first.
    for (auto& t : threads_) t->join();
}

void CollectorHelpers::ensure(unsigned count) {
    // The helpers allocate little (the markers' pending lists): they share
    // the program's heap, where an arena each would add its pages to every
    // collection's peak. That heap is read as roots while they mark: what a
    // marker frees must not shrink it under the others.
    if (threads_.size() < count) {
        ::mallopt(M_ARENA_MAX, 1);
        ::mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    }
    while (threads_.size() < count) {
        auto thread = std::make_unique<StackedThread>();
        auto index = static_cast<unsigned>(threads_.size()) + 1;
        if (!thread->start([this, index] { serve(index); })) return;
        threads_.push_back(std::move(thread));
    }
}

unsigned CollectorHelpers::start(unsigned wanted, std::function<void(unsigned)> work) {
    unsigned given = std::min(wanted, static_cast<unsigned>(threads_.size()));
    if (given == 0) return 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        work_ = std::move(work);
        given_ = given;
        busy_ = given;
        ++round_;
    }
    wake_.notify_all();
    return given;
}

void CollectorHelpers::wait() {
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [this] { return busy_ == 0; });
}

void CollectorHelpers::run(unsigned count, const std::function<void(unsigned)>& work) {
    unsigned given = count > 1 ? start(count - 1, work) : 0;
    if (count > 0) work(0);
    for (unsigned i = given + 1; i < count; ++i) work(i);
    wait();
}

void CollectorHelpers::serve(unsigned index) {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(lock_);
    while (true) {
        wake_.wait(hold, [&] { return stopping_ || round_ != seen; });
        if (stopping_) return;
        seen = round_;
        if (index > given_) continue;
        hold.unlock();
        work_(index);
        hold.lock();
        if (--busy_ == 0) done_.notify_all();
    }
}

// A block as its sweep sees it, fixed when the collection starts: blocks
// made meanwhile, which may move the list of blocks, do not change it.
struct sweep_job {
    unsigned char* base;
    std::uint64_t* starts;
    std::uint64_t* marks;
    std::size_t mark_bytes;
    std::size_t limit;  // granules in use
    std::uint32_t block;
};

// Makes `list` hold `count` cleared elements, in storage where nothing of
// the elements before stays: a copy left in freed memory when the list
// grows would be taken for pointers to the records they name.
template <class T>
void renew(std::vector<T>& list, std::size_t count) {
    if (list.capacity() < count) {
        std::fill(list.begin(), list.end(), T{});
        std::vector<T> grown;
        grown.reserve(std::max(count, 2 * list.capacity()));
        list.swap(grown);
    }
    list.assign(count, T{});
}

// What sweeping one block found: its runs, linked, and its bytes.
struct swept_block {
    run_header* first = nullptr;
    run_header* last = nullptr;
    std::size_t kept = 0;
    std::size_t free_bytes = 0;
    bool counted = false;  // free_bytes is in the collector's figure
};

// Neighbouring records nothing points to join into runs; each run keeps
// only its own start bit. A block's runs are linked in address order. Its
// mark bits are cleared for the next collection.
void sweep_block(const sweep_job& job, swept_block& out) {
    run_header* last = nullptr;
    auto close_run = [&](std::size_t first, std::size_t end) {
        std::size_t bytes = (end - first) * pool_granule;
        if (bytes < least_run) return;  // stays a free record till next time
        clear_bits(job.starts, first + 1, end);
        unsigned char* run = job.base + first * pool_granule;
        // Should a stale word keep the run, it keeps nothing else.
        TARN_UNPOISON(run, bytes);
        std::memset(run, 0, bytes);
        auto* h = reinterpret_cast<run_header*>(run);
        *h = run_header{~std::uintptr_t{0}, static_cast<std::uint32_t>(bytes), job.block};
        if (last)
            last->inverted_next = ~reinterpret_cast<std::uintptr_t>(run);
        else
            out.first = h;
        last = h;
        out.free_bytes += bytes;
    };
    std::size_t words = (job.limit + 63) / 64;
    const std::uint64_t* marks = job.marks;
    bool open = false;
    std::size_t first = 0, end = 0;
    // Each record ends where the next starts: the records are taken one
    // start late, the last at the block's used end.
    bool have = false;
    std::size_t start = 0;
    auto take = [&](std::size_t stop) {
        if (test_bit(marks, start)) {
            out.kept += (stop - start) * pool_granule;
            if (open) close_run(first, end);
            open = false;
            return;
        }
        if (!open) first = start;
        open = true;
        end = stop;
    };
    for (std::size_t w = 0; w < words; ++w) {
        for (std::uint64_t bits = job.starts[w]; bits; bits &= bits - 1) {
            std::size_t next = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
            if (next >= job.limit) break;
            if (have) take(next);
            start = next;
            have = true;
        }
    }
    if (have) take(job.limit);
    if (open) close_run(first, end);
    out.last = last;
    // The mark bits go back to the system: zero again for the next
    // collection, and no memory till then.
    if (::madvise(job.marks, job.mark_bytes, MADV_DONTNEED) != 0)
        std::memset(job.marks, 0, words * sizeof(std::uint64_t));
#if defined(__SANITIZE_ADDRESS__)
    for (run_header* h = out.first; h;) {
        auto* next = reinterpret_cast<run_header*>(~h->inverted_next);
        TARN_POISON(h, h->size);
        h = next;
    }
#endif
}

}  // namespace

// What the collector keeps from one collection to the next: the blocks'
// mark bits (mapped once, given back by each sweep), the sweep while it goes
// on, and the helper threads.
class CollectorState {
public:
    CollectorState() = default;
    ~CollectorState();
    CollectorState(const CollectorState&) = delete;
    CollectorState& operator=(const CollectorState&) = delete;

    CollectorHelpers& helpers() { return helpers_; }
    // The mark bits of block `block`, all clear.
    std::uint64_t* marks_of(std::size_t block, std::size_t block_size);

    // The jobs of the next sweep, one per block, to be filled in.
    std::vector<sweep_job>& new_jobs(std::size_t blocks) {
        renew(jobs_, blocks);
        return jobs_;
    }
    // Sweeps the jobs on up to `threads` helpers, or here when there are
    // none. Their runs are taken block by block in the jobs' order.
    void start_sweep(unsigned threads);
    // The next block's sweep once it is done; nullptr when none is left.
    swept_block* take_block();
    // Waits for the sweep's end and brings the figures up to date.
    void finish(PoolCollector& pc);
    // Finishes the sweep; the runs not taken are found free again by the
    // next marking.
    void drop_sweep(PoolCollector& pc);
    // Has `skip` take the memory of the sweep's lists: they name blocks'
    // first records and runs, which no stale copy may keep.
    template <class Skip>
    void bookkeeping(Skip&& skip) const {
        skip(jobs_.data(), jobs_.capacity() * sizeof(sweep_job));
        skip(swept_.data(), swept_.capacity() * sizeof(swept_block));
    }

private:
    std::vector<std::uint64_t*> marks_;
    std::vector<std::size_t> mark_bytes_;
    std::vector<sweep_job> jobs_;
    std::vector<swept_block> swept_;
    std::atomic<std::size_t> next_job_{0};
    std::mutex lock_;
    std::condition_variable block_done_;
    std::vector<unsigned char> done_;  // under lock_
    std::size_t taken_ = 0;            // jobs whose runs were taken
    bool sweeping_ = false;            // helpers at work
    bool settled_ = true;              // the figures count every job
    CollectorHelpers helpers_;         // last: joined first

    void sweep_jobs();
};

CollectorState::~CollectorState() {
    helpers_.wait();
    for (std::size_t i = 0; i < marks_.size(); ++i)
        if (marks_[i]) ::munmap(marks_[i], mark_bytes_[i]);
}

std::uint64_t* CollectorState::marks_of(std::size_t block, std::size_t block_size) {
    if (block >= marks_.size()) {
        marks_.resize(block + 1, nullptr);
        mark_bytes_.resize(block + 1, 0);
    }
    if (!marks_[block]) {
        mark_bytes_[block] = bitmap_bytes(block_size);
        marks_[block] = static_cast<std::uint64_t*>(map_zeroed(mark_bytes_[block], fresh_pages::at_once));
    }
    return marks_[block];
}

void CollectorState::sweep_jobs() {
    for (std::size_t j; (j = next_job_.fetch_add(1, std::memory_order_relaxed)) < jobs_.size();) {
        sweep_block(jobs_[j], swept_[j]);
        std::lock_guard<std::mutex> hold(lock_);
        done_[j] = 1;
        block_done_.notify_all();
    }
}

void CollectorState::start_sweep(unsigned threads) {
    renew(swept_, jobs_.size());
    done_.assign(jobs_.size(), 0);
    next_job_.store(0, std::memory_order_relaxed);
    taken_ = 0;
    settled_ = false;
    sweeping_ = helpers_.start(threads, [this](unsigned) { sweep_jobs(); }) > 0;
    if (!sweeping_) sweep_jobs();
}

swept_block* CollectorState::take_block() {
    if (taken_ == jobs_.size()) return nullptr;
    std::size_t j = taken_++;
    if (sweeping_) {
        std::unique_lock<std::mutex> hold(lock_);
        block_done_.wait(hold, [this, j] { return done_[j] != 0; });
    }
    return &swept_[j];
}

void CollectorState::finish(PoolCollector& pc) {
    if (settled_) return;
    if (sweeping_) {
        helpers_.wait();
        sweeping_ = false;
    }
    std::size_t kept = 0;
    for (swept_block& s : swept_) {
        kept += s.kept;
        if (!s.counted) pc.free_bytes += s.free_bytes;
        s.counted = true;
    }
    pc.live_bytes = kept;
    settled_ = true;
}

void CollectorState::drop_sweep(PoolCollector& pc) {
    finish(pc);
    jobs_.clear();
    swept_.clear();
    done_.clear();
    taken_ = 0;
}

namespace {

bool take_swept_runs(PoolCollector& pc) {
    if (!pc.state) return false;
    while (swept_block* s = pc.state->take_block()) {
        if (!s->counted) pc.free_bytes += s->free_bytes;
        s->counted = true;
        if (s->first) {
            pc.runs = reinterpret_cast<unsigned char*>(s->first);
            return true;
        }
    }
    return false;
}

}  // namespace

PoolCollector::PoolCollector() = default;
PoolCollector::~PoolCollector() = default;

namespace {

// One collection: the roots are split among a few markers, which mark
// everything reachable, then the unmarked records are swept into runs.
class Collection {
public:
    explicit Collection(CoreContext& c)
        : c_(c), blocks_(c.chunk_source.blocks()), state_(state_of(c.collector)) {}

    void run();

private:
    CoreContext& c_;
    std::vector<pool_block>& blocks_;  // in the order they were made
    CollectorState& state_;
    MarkSpace space_;
    std::vector<address_range> skipped_;
    std::vector<address_range> roots_;
    unsigned markers_ = 1;
    // The roots without the skipped ranges, then cut into the markers'
    // shares. Their bounds may equal the base of a block: their memory is
    // reserved before the roots are fixed and left out of them.
    std::vector<address_range> pieces_;
    std::vector<address_range> shares_;
    std::vector<std::size_t> share_ends_;

    bool read_writable_ranges();
    void prepare();
    void root_ranges();
    void mark_reachable();
    void sweep();

    static CollectorState& state_of(PoolCollector& pc) {
        if (!pc.state) pc.state = std::make_unique<CollectorState>();
        return *pc.state;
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
    space_.blocks = &blocks_;
    const auto& helpers = state_.helpers().threads();
    skipped_.reserve(3 * blocks_.size() + helpers.size() + 16);
    pieces_.reserve(roots_.size() + skipped_.capacity());
    shares_.reserve(pieces_.capacity() + markers_);
    share_ends_.reserve(markers_);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const pool_block& b = blocks_[i];
        space_.by_address.push_back(i);
        space_.marks.push_back(state_.marks_of(i, b.size));
        skip(b.base, b.size);
        skip(b.starts, bitmap_bytes(b.size));
        skip(space_.marks.back(), bitmap_bytes(b.size));
    }
    space_.cut_segments();
    std::sort(space_.by_address.begin(), space_.by_address.end(),
              [this](std::size_t a, std::size_t b) { return blocks_[a].base < blocks_[b].base; });
    space_.lowest = space_.base_of(space_.by_address.front());
    space_.highest = space_.base_of(space_.by_address.back()) + blocks_[space_.by_address.back()].size;
    space_.fill_slots();
    // The helpers' stacks keep addresses from the collections before.
    for (const auto& t : helpers) skip(t->stack(), StackedThread::stack_bytes());
    // The pool's own bookkeeping names chunks and blocks, not records.
    skip(&c_.pool, sizeof c_.pool);
    skip(&c_.cell_pool, sizeof c_.cell_pool);
    skip(blocks_.data(), blocks_.capacity() * sizeof(pool_block));
    skip(roots_.data(), roots_.capacity() * sizeof(address_range));
    skip(skipped_.data(), skipped_.capacity() * sizeof(address_range));
    skip(pieces_.data(), pieces_.capacity() * sizeof(address_range));
    skip(shares_.data(), shares_.capacity() * sizeof(address_range));
    skip(&c_.chunk_source, sizeof c_.chunk_source);
    skip(&c_.collector, sizeof c_.collector);
    state_.bookkeeping(skip);
    std::sort(skipped_.begin(), skipped_.end(),
              [](const address_range& a, const address_range& b) { return a.low < b.low; });
}

// The writable mappings without the skipped ranges.
void Collection::root_ranges() {
    std::vector<address_range>& out = pieces_;
    for (const address_range& r : roots_) {
        std::uintptr_t low = r.low;
        for (const address_range& s : skipped_) {
            if (s.high <= low || s.low >= r.high) continue;
            if (s.low > low) out.push_back({low, s.low});
            low = std::max(low, s.high);
        }
        if (low < r.high) out.push_back({low, r.high});
    }

}

// The calling thread marks a share of the roots, the helpers the rest.
TARN_SCANS_RAW_MEMORY
void Collection::mark_reachable() {
    // Values held in callee-saved registers of the callers go to the stack,
    // which stays as it is until the helpers are done.
    __builtin_unwind_init();
    root_ranges();
    split_ranges(pieces_, markers_, shares_, share_ends_);
    auto share = [this](unsigned i) {
        const address_range* base = shares_.data();
        return std::make_pair(base + (i == 0 ? 0 : share_ends_[i - 1]), base + share_ends_[i]);
    };
    state_.helpers().run(markers_, [this, &share](unsigned i) {
        auto range = share(i);
        Marker(space_).mark_from(range.first, range.second);
    });
}

// The blocks are swept beside the program, on the helpers, each taking the
// next block left; the program takes their runs in the order of the blocks.
void Collection::sweep() {
    std::vector<sweep_job>& jobs = state_.new_jobs(blocks_.size());
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const pool_block& b = blocks_[i];
        jobs[i] = {b.base, b.starts, space_.marks[i], bitmap_bytes(b.size),
                   (b.used + pool_granule - 1) / pool_granule, static_cast<std::uint32_t>(i)};
    }
    auto threads = static_cast<unsigned>(std::min<std::size_t>(markers_, blocks_.size()));
    state_.start_sweep(threads);
}

void Collection::run() {
    PoolCollector& pc = c_.collector;
    // Records are cut from a fresh chunk after a collection: the last record
    // of the current chunk may be freed with the chunk's unused rest.
    leave_chunk(c_.pool);
    c_.pool = pool_chunk{};
    leave_chunk(c_.cell_pool);
    c_.cell_pool = pool_chunk{};
    // The runs are made anew; those not cut from are found free again.
    state_.drop_sweep(pc);
    pc.runs = nullptr;
    pc.free_bytes = 0;
    // The helpers wait before the roots are read, so that their stacks are
    // known and left out.
    markers_ = marker_count(pc.markers);
    state_.helpers().ensure(markers_ - 1);
    if (!read_writable_ranges()) {
        // Without the roots nothing is known to be free: the pool just grows.
        pc.budget = std::numeric_limits<std::size_t>::max();
        return;
    }
    prepare();
    mark_reachable();
    sweep();
    pc.fresh_bytes = 0;
    ++pc.collections;
}

}  // namespace

void collect_pool() {
    CoreContext& c = core();
    if (!c.pool_switch || c.chunk_source.blocks().empty()) return;
    Collection(c).run();
    finish_sweep();
}

void collect_pool_when_due() {
    CoreContext& c = core();
    PoolCollector& pc = c.collector;
    // Fresh memory is taken once the runs are used up, by when their sweep
    // has ended: the figures below are then final.
    std::size_t least_fresh = std::max(pc.least_fresh, pc.budget / pc.fresh_part_of_budget);
    if (pc.fresh_bytes < least_fresh) return;
    finish_sweep();
    std::size_t limit =
        std::max(pc.budget, pc.live_bytes + pc.live_bytes / 100 * pc.headroom_percent);
    if (pc.pool_bytes < limit || !c.pool_switch || c.chunk_source.blocks().empty()) return;
    Collection(c).run();
}

void finish_sweep() {
    PoolCollector& pc = core().collector;
    if (pc.state) pc.state->finish(pc);
}

}  // namespace tarn
