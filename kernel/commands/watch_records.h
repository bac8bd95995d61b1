// Watch and trace records: the value history of a watched or traced
// signal, brought up to date after every time step.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/sim_time.h"

struct interface_t;
struct simtype;

// The (time, value) entries of a record; values are `size` bytes each, one
// after another.  A watch keeps one entry, a trace every change.
struct watch_history {
    uint32_t size = 0;
    std::vector<sim_time> times;
    std::vector<uint8_t> values;

    const uint8_t* value(size_t entry) const { return values.data() + entry * size; }
    void append(sim_time time, const uint8_t* value) {
        times.push_back(time);
        values.insert(values.end(), value, value + size);
    }
    void replace_last(sim_time time, const uint8_t* value) {
        times.back() = time;
        std::copy(value, value + size, values.begin() + (times.size() - 1) * size);
    }
};

enum KwatchFlag : uint32_t {
    KW_AS_INTEGER = 1,  // a bit vector followed as one number (".hex" node)
    KW_TRACE = 2,
    KW_SCALAR = 4,
    KW_AX = 8,  // a signal of an acceleration library
};

struct kwatch {
    uint32_t flags = 0;
    uint32_t size = 0;
    std::string name;
    std::vector<uint8_t> current;
    const uint8_t* place = nullptr;  // the value; a vector's for KW_AS_INTEGER
    simtype* type = nullptr;
    watch_history history;
    uint32_t span = 0;     // bytes of the signal's value that changes are noted for
    bool changed = false;  // on the changed list
};

struct WatchState {
    std::vector<std::unique_ptr<kwatch>> records;  // in order of creation
    // The records of every byte of the values they follow, so that a change
    // of a value notes its records at once: record_history then visits only
    // those, and its cost follows the events, not the records.
    std::unordered_multimap<uintptr_t, kwatch*> by_place;
    std::vector<kwatch*> changed;
    uint32_t ax_records = 0;  // acceleration-library records, compared at every step
};

// Watch (1) or trace (0) a signal node; returns 1.
int add_kwatch(interface_t* node, int watch);
// Removes the first record of that kind with that name.
void remove_kwatch(const char* name, int watch);
void free_kwatches();
// Makes every record again against the hierarchy loaded now.
void restart_kwatches();
// Every record takes the current value of its signal.
void record_history();
// A signal value at `place` changed (called by every application of a value
// that changes it): inline, so that a run with nothing watched makes no call.
void note_watched_change(WatchState& ws, const uint8_t* place);
inline void note_signal_change(WatchState& ws, const uint8_t* place) {
    if (!ws.by_place.empty()) note_watched_change(ws, place);
}
// The name a record made for the node has (a ".hex" node's without ".hex").
std::string kwatch_name(const interface_t* node);
// The one-byte bits of a vector as an unsigned number, first element most
// significant.
uint32_t bits_to_int(simtype* t, const uint8_t* place);
