// The memory of the chunk pool: blocks from the system with a bit per
// 8-byte granule where a record starts, free lists by size, and the
// collector that finds records nothing points to any more.
//
// The collector is conservative: every aligned word of the program's
// writable memory (stack, static data, the heap) and of every record it
// keeps is taken for a pointer when its value lies inside a record. A few
// threads mark at once; the program waits for them, then goes on while
// they sweep. So a record is freed only when no word anywhere holds its
// address; records need no type information. Neighbouring free records
// join into runs that records are cut from again, zero-filled, before the
// pool grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarn {

// A block of pool memory from the system.
struct pool_block {
    unsigned char* base;
    std::size_t size;
    std::size_t used;       // bytes handed out from the base
    std::uint64_t* starts;  // a bit per granule: a record starts there
};

// The chunk pool_alloc cuts records from.
struct pool_chunk {
    unsigned char* base;
    std::size_t size;
    std::size_t used;
    unsigned char* block_base;  // of the block the chunk lies in
    std::uint64_t* starts;      // that block's start bits
};

// Records start on this boundary, so that they may hold reals and
// addresses; the collector keeps a bit per granule.
constexpr std::size_t pool_granule = 8;

// Faults fresh pages in on a thread of its own, a little ahead of use.
class PageToucher;

// Zero-filled memory that the pool's chunks are cut from: large blocks from
// the system, growing with the work, so that a chunk costs no allocation of
// its own. Released with the context.
class ChunkSource {
public:
    ChunkSource();
    ~ChunkSource();
    ChunkSource(const ChunkSource&) = delete;
    ChunkSource& operator=(const ChunkSource&) = delete;

    // A new chunk of `size` bytes.
    pool_chunk take(std::size_t size);

    // The blocks in the order they were made.
    std::vector<pool_block>& blocks();

    // The pool is expected to take about `bytes` in all (a program knows
    // it from the size of its work). Until it nears them, pages are faulted
    // in further ahead and every next block is made ready early: that
    // memory will be used anyway.
    void expect(std::size_t bytes) { expected_ = bytes; }

private:
    static constexpr std::size_t no_block = static_cast<std::size_t>(-1);
    // The next block is made ready once a current block of at least
    // prepared_block_least bytes has less than next_block_lead left.
    static constexpr std::size_t next_block_lead = std::size_t{1} << 20;
    static constexpr std::size_t prepared_block_least = std::size_t{4} << 20;
    // How far ahead of the chunks cut pages are faulted in: while the pool
    // grows to its expected size, and after.
    static constexpr std::size_t expected_lead = std::size_t{6} << 20;
    static constexpr std::size_t lead = std::size_t{1} << 20;

    std::vector<pool_block> blocks_;
    std::size_t current_ = no_block;  // index of the block chunks are cut from
    std::size_t ahead_ = no_block;    // of the block to cut from next, once made
    unsigned char* next_ = nullptr;
    std::size_t left_ = 0;
    std::size_t block_size_ = std::size_t{1} << 18;
    unsigned char* touched_ = nullptr;  // of the current block, faulted in below it
    unsigned char* ahead_touched_ = nullptr;  // the same of the next block
    std::size_t taken_ = 0;                   // bytes of chunks taken in all
    std::size_t expected_ = 0;
    std::unique_ptr<PageToucher> toucher_;

    std::size_t lead_now() const { return taken_ + expected_lead <= expected_ ? expected_lead : lead; }
    void touch_ahead();
    void prepare_next_block();
    void start_next_block();
    void add_block(const pool_block& block);
};

class CollectorState;

// The reclaimed runs and the collector's figures.
struct PoolCollector {
    PoolCollector();
    ~PoolCollector();
    PoolCollector(const PoolCollector&) = delete;
    PoolCollector& operator=(const PoolCollector&) = delete;

    // The first run not yet cut from (its header links the next); runs lie
    // in address order, block by block as the sweep hands them on.
    unsigned char* runs = nullptr;
    std::size_t free_bytes = 0;  // in runs of blocks swept
    // Bytes of chunks taken in all, and since the last collection.
    std::size_t pool_bytes = 0;
    std::size_t fresh_bytes = 0;
    // Bytes of records kept by the last collection.
    std::size_t live_bytes = 0;
    // The pool may grow to this size before it is collected; a program
    // sets it from the size of its work. Once the records kept fill most of
    // it, it grows with them.
    std::size_t budget = std::size_t{32} << 20;
    unsigned headroom_percent = 20;  // of the kept records, above them
    // Fresh memory taken since the last collection before the next one: at
    // least this, and at least this part of the budget. A collection costs
    // in proportion to the records it keeps; in a large run most of them
    // stay, and a collection each time the runs are used up would reclaim
    // little each time.
    std::size_t least_fresh = std::size_t{2} << 20;
    unsigned fresh_part_of_budget = 16;
    // Threads that mark; 0: one per core, up to a few.
    unsigned markers = 0;
    int collections = 0;
    // What a collection leaves to the next: helper threads, mark bits and
    // the sweep while it goes on.
    std::unique_ptr<CollectorState> state;
};

// Collects the pool now: every record no word of the program points to goes
// to a free list. Returns once the pool is swept.
void collect_pool();
// Collects the pool when enough fresh memory was taken since the last time.
// Called where a unit of work ends. The sweep goes on beside the program,
// which takes the reclaimed runs block by block as they are ready.
void collect_pool_when_due();
// Waits for the sweep of the last collection to end.
void finish_sweep();
// Makes `chunk` the next reclaimed run of at least `size` bytes; false when
// there is none. Smaller runs on the way are left to the next collection.
bool take_reclaimed_chunk(std::size_t size, pool_chunk& chunk);
// Notes that a record starts at `record` of `chunk`.
inline void mark_record_start(const pool_chunk& chunk, const unsigned char* record) {
    std::size_t granule = static_cast<std::size_t>(record - chunk.block_base) / pool_granule;
    chunk.starts[granule / 64] |= std::uint64_t{1} << (granule % 64);
}
// The unused rest of a chunk left behind starts a record of its own: the
// record before it keeps its size, and the collector finds the rest free.
void leave_chunk(const pool_chunk& chunk);
// Makes reclaimed memory usable again under the address sanitizer.
void pool_unpoison(void* memory, std::size_t size);

}  // namespace tarn
