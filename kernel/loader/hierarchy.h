// The design hierarchy of the loaded executable: blocks, signals, the
// element and ".hex" nodes of array signals; reading, linking, lookup.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class ExeStream;
struct simtype;

enum SignalFlag : uint32_t {
    SIG_KIND_MASK = 7,  // scalar kind code of the values (2 real, 3 bit)
    SIG_ARRAY = 8,
    SIG_HEX = 16,  // ".hex" pseudo node
    SIG_AX = 32,   // signal of an acceleration library
};

struct signal_desc {
    uint32_t flags;
    int32_t word_a;
    int32_t ascending;
    int32_t left;
    int32_t right;
    uintptr_t value_place;      // counted from 1 until linked, then absolute
    uintptr_t second_place;     // counted from 1, 0 for none; then absolute
    uintptr_t attribute_place;  // kNoPlace for none
    uintptr_t second_signal;    // kNoPlace for none
    uint32_t* event_list;       // continuation addresses ended by 0
    uint32_t* active_list;
    simtype* type;
};

constexpr uintptr_t kNoPlace = ~uintptr_t(0);

enum NodeKind : uint8_t { NODE_SIGNAL = 0, NODE_BLOCK = 1, NODE_HIDDEN = 2 };

struct interface_t {
    int32_t id;
    char* name;  // full hierarchical name
    uint8_t kind;
    signal_desc* desc;    // signals (kinds 0 and 2) only
    int32_t* extra_pair;  // two words of an 'L' array record
    interface_t* children;
    interface_t* next;
};

// Deepest block nesting the loader accepts.
constexpr int kMaxBlockNesting = 1000;

// One open list while the hierarchy stream is read: new nodes go in at
// `insert_at` (the head of a new list, or behind the children a block had
// before a second block record of the same id is merged into it).
struct HierarchyLevel {
    interface_t** insert_at;
    size_t prefix_len;  // length of the prefix when the level was opened
    std::unordered_map<int32_t, interface_t*> blocks;  // blocks of the list by id
};

struct HierarchyState {
    interface_t* root = nullptr;
    uint32_t generation = 0;  // counts the hierarchies read
    bool linked = false;
    uint32_t empty_list[1] = {0};  // the shared empty continuation list
    // Scratch of the reader, kept here so that a fatal error leaks nothing.
    std::string prefix;
    std::vector<HierarchyLevel> levels;
};

void read_hierarchy(ExeStream& s);
void link_hierarchy(interface_t* list);
void free_hierarchy(interface_t* list);

interface_t* lookup_path(char* text, int* position);
const char* place_name(interface_t* list, uintptr_t address);
size_t signal_names_length(interface_t* list);
void signal_names_list(std::string& out, interface_t* list);
// The node that stands for a signal in watches and traces: a bit vector of
// 5 to 32 elements is shown as one number through its last ".hex" node.
interface_t* hex_signal_node(interface_t* node);
void load_ax_interface(const char* path, int count, const char* names, uintptr_t place, int stride);
