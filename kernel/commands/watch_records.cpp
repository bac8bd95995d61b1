// Watch and trace records of signals and their value histories.
#include "kernel/commands/watch_records.h"

#include <algorithm>
#include <cstring>

#include "kernel/front_end.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/loader/image_header.h"
#include "kernel/kernel.h"
#include "kernel/values/simtype.h"

namespace {

// Keeps the watch and trace records of signals, each tying the place of a value in memory to a
// history shown by the front end. add_kwatch reads the first value, hands the history to the front
// end and indexes the record by address. During simulation note_watched_change marks the records
// at a changed address, and record_history later compares their values and updates the histories.
// The record list owns the records, while the address index and the changed list hold bare
// pointers that must go before a record does.
constexpr char kHexSuffix[] = ".hex";
constexpr size_t kHexSuffixLen = sizeof kHexSuffix - 1;

std::vector<std::unique_ptr<kwatch>>& records() { return kernel().watches.records; }

// The node must have a descriptor; kwatch_name tests that before calling.
bool followed_as_integer(const interface_t* node) {
    return (node->desc->flags & SIG_HEX) && !node->extra_pair;
}

// The time count of an acceleration library's signal record in femtoseconds.
sim_time ax_time(const uint8_t* record) {
    uint32_t count;
    // Copied bytewise because the record is a plain byte pointer with no promised alignment. The
    // product below is formed in sim_time, not in 32 bits: a count of 7 gives 7000.
    std::memcpy(&count, record + 12, 4);
    return sim_time(count) * 1000;
}

// Notes the record under every byte of the value it follows.
void index_record(kwatch* w) {
    WatchState& ws = kernel().watches;
    // These records are not indexed by address. Their count tells record_history whether it must
    // go through them itself.
    if (w->flags & KW_AX) {
        ++ws.ax_records;
        return;
    }
    const auto start = reinterpret_cast<uintptr_t>(w->place);
    // A value of 4 bytes gets 4 entries, so a change reported at any of its bytes finds the
    // record. A span of 0 gets none.
    for (uint32_t i = 0; i < w->span; ++i) ws.by_place.emplace(start + i, w);
}

void unindex_record(const kwatch* w) {
    WatchState& ws = kernel().watches;
    if (w->flags & KW_AX) {
        --ws.ax_records;
        return;
    }
    const auto start = reinterpret_cast<uintptr_t>(w->place);
    for (uint32_t i = 0; i < w->span; ++i) {
        auto range = ws.by_place.equal_range(start + i);
        for (auto it = range.first; it != range.second; ++it) {
            // Other records may follow the same byte, such as a watch and a trace of one signal,
            // so just this record's entry goes. The loop ends there because erasing invalidates
            // the iterator.
            if (it->second == w) {
                ws.by_place.erase(it);
                break;
            }
        }
    }
    // The flag is set exactly while the record is in the list, so the search finds it.
    if (w->changed) ws.changed.erase(std::find(ws.changed.begin(), ws.changed.end(), w));
}

void mark_changed(kwatch* w) {
    // The flag keeps a record in the list once, however many of its bytes change.
    if (!w->changed) {
        w->changed = true;
        kernel().watches.changed.push_back(w);
    }
}

// The signal's value now, into `out` (the record's value size).
void read_value(const kwatch& w, uint8_t* out) {
    // The first two forms write 4 bytes whatever the value's own length, matching the size of 4
    // set when such a record is made.
    if (w.flags & KW_AX) {
        uint32_t v = w.place[0];
        std::memcpy(out, &v, 4);
    } else if (w.flags & KW_AS_INTEGER) {
        uint32_t v = bits_to_int(w.type, w.place);
        std::memcpy(out, &v, 4);
    } else if (w.size) {
        std::memcpy(out, w.place, w.size);
    }
}

void add_ax_kwatch(const char* name, const uint8_t* record, int watch) {
    auto w = std::make_unique<kwatch>();
    w->flags = KW_AX | (watch ? 0u : uint32_t(KW_TRACE));
    w->size = 4;
    w->name = name;
    w->place = record;
    w->current.assign(4, 0);
    w->history.size = 4;
    w->history.append(design_loaded() ? ax_time(record) : 0, w->current.data());
    add_ax_trace_entry(&w->history, w->name.c_str(), watch ? 0 : 1);
    index_record(w.get());
    // Moving the pointer leaves the record where it is, so the addresses given to the front end
    // and the index stay valid.
    records().push_back(std::move(w));
}

// The front end lets go of a record's history before the record goes.
void forget_history(kwatch& w) {
    remove_trace_entries(&w.history);
    free_history(&w.history);
}

}  // namespace

std::string kwatch_name(const interface_t* node) {
    std::string name = node->name;
    // The suffix is cut by length: "bus.hex" is stored as "bus". restart_kwatches puts it back to
    // find the node.
    if (node->desc && followed_as_integer(node) && name.size() >= kHexSuffixLen)
        name.resize(name.size() - kHexSuffixLen);
    return name;
}

uint32_t bits_to_int(simtype* t, const uint8_t* place) {
    const uint32_t n = simtype_length(t, place);
    const uint8_t* data = value_data(t, place);
    uint32_t v = 0;
    // The first element is the most significant and any nonzero byte counts as 1: elements 1, 0, 1
    // give 1, 2, then 5. Beyond 32 elements the leading ones are shifted out.
    for (uint32_t i = 0; i < n; ++i) v = (v << 1) | (data[i] ? 1u : 0u);
    return v;
}

// Returns 0 for a node without a descriptor, else 1. An existing record is not looked for, so
// adding a signal twice makes two records.
int add_kwatch(interface_t* node, int watch) {
    const signal_desc* d = node->desc;
    if (!d) return 0;
    const auto* place = reinterpret_cast<const uint8_t*>(d->value_place);
    if (d->flags & SIG_AX) {
        add_ax_kwatch(node->name, place, watch);
        return 1;
    }
    auto w = std::make_unique<kwatch>();
    const bool scalar = d->value_place == d->second_place;
    w->flags = (watch ? 0u : uint32_t(KW_TRACE)) | (scalar ? uint32_t(KW_SCALAR) : 0u);
    w->name = kwatch_name(node);
    w->type = base_simtype(d->type);
    w->place = place;
    if (followed_as_integer(node)) {
        w->flags |= KW_AS_INTEGER;
        w->size = 4;
        // Size is what one history entry takes, span the bytes occupied in memory. They differ
        // here because the vector is stored as one integer.
        w->span = simtype_size(w->type, place, scalar);
    } else {
        w->size = w->span = simtype_size(w->type, place, scalar);
    }
    w->current.assign(w->size, 0);
    read_value(*w, w->current.data());
    w->history.size = w->size;
    w->history.append(design_loaded() ? sim_now() : 0, w->current.data());
    add_trace_entry(&w->history, w->name.c_str(), d->type, (w->flags & KW_AS_INTEGER) ? 1 : 0,
                    watch ? 0 : 1, scalar ? 1 : 0, node->extra_pair);
    index_record(w.get());
    records().push_back(std::move(w));
    return 1;
}

void remove_kwatch(const char* name, int watch) {
    auto& list = records();
    for (auto it = list.begin(); it != list.end(); ++it) {
        const bool trace = (*it)->flags & KW_TRACE;
        // The kind must match as well as the name, so removing a trace leaves a watch of the same
        // signal. One record goes per call.
        if (trace == !watch && (*it)->name == name) {
            forget_history(**it);
            unindex_record(it->get());
            list.erase(it);
            return;
        }
    }
}

void free_kwatches() {
    WatchState& ws = kernel().watches;
    // The front end must drop the histories while the records that contain them still exist.
    for (const auto& w : ws.records) forget_history(*w);
    ws.records.clear();
    ws.by_place.clear();
    ws.changed.clear();
    ws.ax_records = 0;
}

void restart_kwatches() {
    // With the records moved out, free_kwatches clears the index, the changed list and the count,
    // while the old names stay readable for the lookups below.
    std::vector<std::unique_ptr<kwatch>> old = std::move(records());
    free_kwatches();
    for (const auto& w : old) forget_history(*w);
    for (const auto& w : old) {
        std::string name = w->name;
        if (w->flags & KW_AS_INTEGER) name += kHexSuffix;
        // A name such as "clk +" is looked up as "clk".
        if (name.size() >= 2 && name.compare(name.size() - 2, 2, " +") == 0)
            name.resize(name.size() - 2);
        int position = 0;
        interface_t* node = lookup_path(name.data(), &position);
        if (!node) fatal_error("S0001 : Internal error: restart_kwatches");
        add_kwatch(node, (w->flags & KW_TRACE) ? 0 : 1);
    }
}

void note_watched_change(WatchState& ws, const uint8_t* place) {
    auto range = ws.by_place.equal_range(reinterpret_cast<uintptr_t>(place));
    for (auto it = range.first; it != range.second; ++it) mark_changed(it->second);
}

void record_history() {
    if (!design_loaded()) return;
    WatchState& ws = kernel().watches;
    const sim_time now = sim_now();
    if (now == 0) {
        // At time 0 the first entry is overwritten in place, for marked and unmarked records
        // alike, so the history starts with the value that time 0 settles on.
        for (const auto& p : ws.records) {
            kwatch& w = *p;
            if (w.history.times.front() == 0 && !(w.flags & KW_AX)) {
                read_value(w, w.current.data());
                std::memcpy(w.history.values.data(), w.current.data(), w.size);
            }
        }
    } else {
        // No address notes reach these records, so each is marked and compared every time.
        if (ws.ax_records)
            for (const auto& p : ws.records)
                if (p->flags & KW_AX) mark_changed(p.get());
        std::vector<uint8_t> value;
        for (kwatch* w : ws.changed) {
            value.resize(w->size);
            read_value(*w, value.data());
            // A value that went from 0 to 1 and back since the last call adds no entry.
            if (!w->size || std::memcmp(value.data(), w->current.data(), w->size) == 0) continue;
            std::memcpy(w->current.data(), value.data(), w->size);
            const sim_time at = (w->flags & KW_AX) ? ax_time(w->place) : now;
            // A trace grows by an entry per change; a watch keeps replacing its latest one.
            if (w->flags & KW_TRACE)
                w->history.append(at, value.data());
            else
                w->history.replace_last(at, value.data());
        }
    }
    // Flags and list are cleared together, or mark_changed would pass over these records from then
    // on.
    for (kwatch* w : ws.changed) w->changed = false;
    ws.changed.clear();
}
