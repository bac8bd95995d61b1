// Display entries of watch and trace records: how a record's values are
// shown (levels, literal names, numbers, characters, vector texts), the
// trace and watch lists, and the value texts.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/commands/watch_records.h"

enum TraceFlag : uint16_t {
    TF_HEX_INTEGER = 1,    // a vector followed as one number, shown in hex
    TF_VECTOR = 2,
    TF_CHAR_LITERALS = 4,  // the literal names are character literals
    TF_DIGEST = 8,         // a hexadecimal digest can be shown
    TF_ONE_BYTE = 16,      // elements of one byte
};

enum DisplayKind : uint16_t {
    DK_LOGIC = 0,  // two levels: the literals '0' and '1' exist
    DK_ENUM = 1,
    DK_INTEGER = 2,
    DK_REAL = 3,
    DK_TIME = 4,
    DK_CHARACTER = 5,
};

struct TraceSlice {
    uint32_t first;
    uint32_t count;
};

struct trace_entry {
    std::string name;
    uint16_t flags = 0;
    uint16_t kind = DK_INTEGER;
    std::vector<std::string> literals;  // kinds 0 and 1
    int zero_index = -1;
    int one_index = -1;
    // A vector's elements within a value: their count and the offset of the
    // first one (the shape of a signal does not change while it is followed).
    uint32_t element_count = 0;
    uint32_t data_offset = 0;
    std::optional<TraceSlice> slice;
    const watch_history* history = nullptr;

    bool vector() const { return flags & TF_VECTOR; }
    uint32_t element_size() const;
};

// The std_logic literal names of acceleration-library ports.
const std::vector<std::string>& std_logic_literals();

// The display form of a vector's element type or of a scalar type, chosen
// by the caller from the record's type: a kind, its literal names, the
// vector shape.  `finish_trace_entry` fills in the flags that follow.
void finish_trace_entry(trace_entry& e);

// The trace and watch lists, oldest first (shown newest first).
struct TraceLists {
    std::vector<std::unique_ptr<trace_entry>> traces;
    std::vector<std::unique_ptr<trace_entry>> watches;

    void add(std::unique_ptr<trace_entry> e, bool trace);
    // Unlinks every entry that shows the history; true when one did.
    bool remove(const watch_history* history);
    void clear();
    const trace_entry* find_trace(const std::string& name) const;
    // The trace names, newest first.
    std::vector<std::string> trace_names() const;
};

// The text of one value.
std::string value_text(const trace_entry& e, const uint8_t* value);
// The digest or full text of a vector value.
std::string vector_text(const trace_entry& e, const uint8_t* value);

// The name written to files: without a trailing " +".
std::string file_name_of(const std::string& name);

// The ".env" lines: step, view, the traces and then the watches, oldest
// first.
std::string configuration_text(const TraceLists& lists, sim_time step, double view_width);

// The ".wav" lines of an entry's history.
std::string waveform_text(const trace_entry& e);
