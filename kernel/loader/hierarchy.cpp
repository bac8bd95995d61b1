// The design hierarchy: the hierarchy stream of the executable, element and
// ".hex" nodes, linking to the image, name lookup and signal-name lists.
#include "kernel/loader/hierarchy.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "kernel/loader/exe_stream.h"
#include "kernel/front_end.h"
#include "kernel/loader/ident_table.h"
#include "kernel/kernel.h"
#include "kernel/loader/loader.h"
#include "kernel/runtime.h"
#include "kernel/values/simtype.h"

namespace {

// An array with more elements than this gets its ".hex" node only.
constexpr int kMaxElementNodes = 256;

// The missing descriptor is what marks a block; the functions here that make signal nodes give
// each one a descriptor.
bool is_block(const interface_t* n) { return n->desc == nullptr; }

// Gives the node a text of its own, which free_node releases.
char* copy_text(const std::string& s) {
    char* p = static_cast<char*>(sim_alloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

interface_t* new_node(int32_t id, const std::string& name, uint8_t kind) {
    auto* n = static_cast<interface_t*>(sim_alloc(sizeof(interface_t)));
    *n = interface_t{};
    n->id = id;
    n->name = copy_text(name);
    n->kind = kind;
    return n;
}

// kNoPlace tells link_signal to leave a place alone. The lists start as the shared empty list, so
// code that walks them needs no null test.
signal_desc* new_desc() {
    auto* d = static_cast<signal_desc*>(sim_alloc(sizeof(signal_desc)));
    *d = signal_desc{};
    d->attribute_place = kNoPlace;
    d->second_signal = kNoPlace;
    d->event_list = d->active_list = kernel().hierarchy.empty_list;
    return d;
}

void insert(HierarchyLevel& level, interface_t* n) {
    // insert_at is not moved on, so nodes of one level end up in reverse stream order: records A
    // and then B give the list B, A.
    n->next = *level.insert_at;
    *level.insert_at = n;
}

// Returns a zero-terminated list, so two entries take three words. A count of 0 yields the shared
// empty list, which free_node must recognise and leave alone.
uint32_t* read_continuation_list(ExeStream& s) {
    uint32_t count = s.word();
    if (count == 0) return kernel().hierarchy.empty_list;
    s.need(uint64_t(count) * 4);
    auto* list = static_cast<uint32_t*>(sim_alloc((size_t(count) + 1) * 4));
    for (uint32_t i = 0; i < count; ++i) list[i] = s.word();
    list[count] = 0;
    return list;
}

// The ".hex" node and, for at most 256 elements in a well-formed range,
// one node per element, in offset order.
void make_element_nodes(interface_t* array) {
    const signal_desc* a = array->desc;
    // The child nodes borrow the array's two lists instead of copying them. free_node therefore
    // has to know that such children do not own their lists.
    auto inherit = [&](signal_desc* d, uint32_t extra_flags) {
        d->flags = (a->flags & SIG_KIND_MASK) | extra_flags;
        d->type = a->type;
        d->event_list = a->event_list;
        d->active_list = a->active_list;
    };
    std::string name(array->name);
    const size_t base_len = name.size();
    interface_t** tail = &array->children;

    name += ".hex";
    interface_t* hex = new_node(0, name, NODE_SIGNAL);
    hex->desc = new_desc();
    inherit(hex->desc, SIG_HEX);
    *tail = hex;
    tail = &hex->next;

    // 64 bits hold the length of even the widest 32-bit range. The range 7 downto 0 gives 8, while
    // 0 downto 1 runs the wrong way and gives -1, which leaves the array without element nodes.
    int64_t count;
    if (a->ascending)
        count = a->left <= a->right ? int64_t(a->right) - a->left + 1 : -1;
    else
        count = a->right <= a->left ? int64_t(a->left) - a->right + 1 : -1;
    if (count < 0 || count > kMaxElementNodes) return;
    for (int64_t k = 0; k < count; ++k) {
        // For 7 downto 0 the first element node is named (7) and the last (0), so the position k
        // rises with the offset in memory whatever the direction.
        int64_t index = a->ascending ? a->left + k : a->left - k;
        name.resize(base_len);
        name += '(';
        name += std::to_string(index);
        name += ')';
        interface_t* e = new_node(0, name, NODE_SIGNAL);
        e->desc = new_desc();
        inherit(e->desc, 0);
        // Holds the element's number for now; link_signal multiplies it by the element size and
        // makes it an address.
        e->desc->value_place = uintptr_t(k);
        *tail = e;
        tail = &e->next;
    }
}

// Reads one signal record, field by field in stream order. The places it stores are still image
// offsets, which link_signal converts later.
void read_signal(ExeStream& s, uint8_t tag, HierarchyLevel& level) {
    HierarchyState& h = kernel().hierarchy;
    int32_t id = s.sword();
    const char* text = ident_name(id);
    size_t len = h.prefix.size();
    // Node names are full paths, so the identifier is added to the prefix just for this node and
    // cut off again below.
    h.prefix += text;
    interface_t* n =
        new_node(id, h.prefix, std::strcmp(text, "unknown") == 0 ? NODE_HIDDEN : NODE_SIGNAL);
    h.prefix.resize(len);
    insert(level, n);

    signal_desc* d = n->desc = new_desc();
    d->word_a = s.sword();
    d->value_place = s.word();
    d->second_place = s.word();
    d->flags = s.byte();
    if (d->flags & SIG_ARRAY) {
        d->ascending = s.byte();
        d->left = s.sword();
        d->right = s.sword();
        // The extra pair is present only in an 'L' record whose array flag is set; reading it in
        // another case would shift all later fields.
        if (tag == 'L') {
            n->extra_pair = static_cast<int32_t*>(sim_alloc(2 * sizeof(int32_t)));
            n->extra_pair[0] = s.sword();
            n->extra_pair[1] = s.sword();
        }
    }
    d->event_list = read_continuation_list(s);
    d->active_list = read_continuation_list(s);
    d->type = read_simtype(s);
    // This must come last, because the child nodes copy the range, the type and the list pointers
    // read above.
    if (d->flags & SIG_ARRAY) make_element_nodes(n);
}

void open_block(ExeStream& s) {
    HierarchyState& h = kernel().hierarchy;
    // The outermost level has an entry too, so at most kMaxBlockNesting blocks can be open at
    // once. That also bounds the recursion of the functions that walk blocks.
    if (h.levels.size() > size_t(kMaxBlockNesting)) s.fail();
    int32_t id = s.sword();
    const char* text = ident_name(id);
    // The reference is good only until the push_back at the end, which may move the levels in
    // memory.
    HierarchyLevel& level = h.levels.back();
    size_t prefix_len = h.prefix.size();
    h.prefix += text;

    // prefix_len is the length before this block's name, so the 'E' record can cut off name and
    // dot together: "top.cpu." goes back to the 4 characters of "top.".
    HierarchyLevel inner{nullptr, prefix_len, {}};
    auto found = level.blocks.find(id);
    if (found != level.blocks.end()) {
        // A second record of a block already in this list: its records go
        // behind the children the block has now.
        interface_t* b = found->second;
        interface_t** at = &b->children;
        while (*at) {
            // Entering the existing child blocks lets a nested block that is repeated be merged in
            // the same way as this one.
            if (is_block(*at)) inner.blocks.emplace((*at)->id, *at);
            at = &(*at)->next;
        }
        inner.insert_at = at;
    } else {
        interface_t* b =
            new_node(id, h.prefix, std::strcmp(text, "unknown") == 0 ? NODE_HIDDEN : NODE_BLOCK);
        insert(level, b);
        level.blocks.emplace(id, b);
        inner.insert_at = &b->children;
    }
    // The dot is added only after the block's own node has been named, so it appears in the names
    // of its children alone.
    h.prefix += '.';
    h.levels.push_back(std::move(inner));
}

// Frees a node and everything below it. owns_lists is false for the children of a signal, whose
// continuation lists belong to that signal and would otherwise be freed twice.
void free_node(interface_t* n, bool owns_lists) {
    HierarchyState& h = kernel().hierarchy;
    interface_t* kids = n->children;
    bool element_kids = n->desc != nullptr;
    while (kids) {
        // The link is read before the node that holds it is freed.
        interface_t* next = kids->next;
        free_node(kids, !element_kids);
        kids = next;
    }
    if (signal_desc* d = n->desc) {
        if (owns_lists) {
            if (d->event_list != h.empty_list) std::free(d->event_list);
            if (d->active_list != h.empty_list) std::free(d->active_list);
        }
        std::free(d);
    }
    std::free(n->extra_pair);
    std::free(n->name);
    std::free(n);
}

// A place of the design's image: its offset counted from 1 becomes an
// address. A place outside the image is refused, so that no later access
// to the signal's value reaches memory that is not the design's.
uintptr_t link_place(uintptr_t place, uint32_t size) {
    const LoaderState& ld = kernel().loader;
    uintptr_t offset = place - 1;
    // Comparing the room left with the size avoids a sum that could wrap. In an image of 100 bytes
    // a 4-byte value may have place 97, offset 96, but not place 98, which leaves 3 bytes.
    if (place == 0 || offset >= ld.image_size || ld.image_size - offset < size)
        fatal_error("S0001 : Internal error: link_hierarchy");
    return reinterpret_cast<uintptr_t>(ld.image_base) + offset;
}

void link_signal(interface_t* n) {
    signal_desc* d = n->desc;
    const bool array = d->flags & SIG_ARRAY;
    // A scalar needs room for its whole value. For an array the first byte is checked here, and
    // each element node gets a check of its own in the loop below.
    d->value_place = link_place(d->value_place, array ? 1 : simtype_size(d->type, nullptr, 0));
    // A missing second place is 0, while the two attribute fields below use kNoPlace, so the tests
    // differ.
    if (d->second_place != 0) d->second_place = link_place(d->second_place, 1);
    if (d->attribute_place != kNoPlace) d->attribute_place = link_place(d->attribute_place, 1);
    if (d->second_signal != kNoPlace) d->second_signal = link_place(d->second_signal, 1);
    if (!array) return;
    simtype* e = array_element_base(d->type);
    if (!e) fatal_error("S0001 : Internal error: link_hierarchy");
    const uint32_t size = simtype_size(e, nullptr, 0);
    // link_place takes offsets counted from 1, so the array's address is turned back into one. An
    // array at offset 40 gives 41; with 4-byte elements, element 2 has place 49, which is offset
    // 48.
    const uintptr_t first =
        d->value_place - reinterpret_cast<uintptr_t>(kernel().loader.image_base) + 1;
    for (interface_t* c = n->children; c; c = c->next) {
        signal_desc* cd = c->desc;
        if (cd->flags & SIG_HEX) {
            // The ".hex" node stands for the whole array, so it shares the array's address and
            // keeps the array type.
            cd->value_place = cd->attribute_place = cd->second_signal = d->value_place;
        } else {
            cd->value_place = link_place(first + uintptr_t(size) * cd->value_place, size);
            // An element's attribute and second-signal places lead to the array as a whole, not to
            // the element.
            cd->attribute_place = cd->second_signal = d->value_place;
            // Replaces the array type that the node inherited when it was made.
            cd->type = e;
        }
    }
}

void link_list(interface_t* list) {
    for (interface_t* n = list; n; n = n->next) {
        // Hidden nodes keep their unconverted offsets, and a hidden block leaves its whole subtree
        // unlinked.
        if (n->kind == NODE_HIDDEN) continue;
        if (is_block(n))
            link_list(n->children);
        else
            link_signal(n);
    }
}

bool is_name_end(char c) {
    return c == 0 || c == '.' || std::isspace(static_cast<unsigned char>(c));
}

// Compares without regard to case. The length test keeps "clk" from matching "clk2".
bool name_equals(const char* full, const char* text, size_t len) {
    return std::strlen(full) == len && strncasecmp(full, text, len) == 0;
}

// Depth-first search that returns the first answer found. Array children carry full path names,
// whereas a scalar is answered with its identifier alone.
const char* place_name_in(interface_t* list, uintptr_t address) {
    for (interface_t* n = list; n; n = n->next) {
        if (is_block(n)) {
            if (const char* s = place_name_in(n->children, address)) return s;
            continue;
        }
        if (n->desc->flags & SIG_ARRAY) {
            // The ".hex" node comes first and shares the address of the first element, so the last
            // match wins and the element's name is returned. An array without element nodes
            // answers with its ".hex" name.
            const char* last = nullptr;
            for (interface_t* c = n->children; c; c = c->next)
                if (c->desc && c->desc->value_place == address) last = c->name;
            if (last) return last;
        } else if (n->desc->value_place == address) {
            return ident_name(n->id);
        }
    }
    return nullptr;
}

}  // namespace

// Builds the tree from tagged records. The stack of levels holds the open blocks, and the prefix
// always spells the path of the innermost one; 'D' at the outermost level ends the reading.
void read_hierarchy(ExeStream& s) {
    HierarchyState& h = kernel().hierarchy;
    ++h.generation;
    h.prefix.clear();
    h.levels.clear();
    h.levels.push_back(HierarchyLevel{&h.root, 0, {}});
    for (;;) {
        uint8_t tag = s.byte();
        switch (tag) {
        case 'B': open_block(s); break;
        case 'S':
        case 'L': read_signal(s, tag, h.levels.back()); break;
        case 'E':
            // An 'E' with no block open is ignored, so the outermost level stays on the stack and
            // levels.back() remains valid.
            if (h.levels.size() > 1) {
                h.prefix.resize(h.levels.back().prefix_len);
                h.levels.pop_back();
            }
            break;
        case 'D':
            // Inside an open block a 'D' is skipped like an unknown tag, which uses up just its
            // own byte.
            if (h.levels.size() == 1) {
                h.levels.clear();
                h.prefix.clear();
                return;
            }
            break;
        default: break;
        }
    }
}

void link_hierarchy(interface_t* list) {
    HierarchyState& h = kernel().hierarchy;
    // A second pass would take the addresses already stored for image offsets.
    if (h.linked) return;
    link_list(list);
    h.linked = true;
}

void free_hierarchy(interface_t* list) {
    while (list) {
        interface_t* next = list->next;
        free_node(list, true);
        list = next;
    }
}

// Finds the signal named at the start of the text and cuts the text off behind that name, so the
// text must be writable. The optional position tells the caller where the next word begins,
// counted from the start of the text.
interface_t* lookup_path(char* text, int* position) {
    size_t start = 0;
    while (text[start] && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    const char* p = text + start;
    if (!*p) return nullptr;

    interface_t* list = kernel().hierarchy.root;
    size_t from = 0;  // start of the current component, relative to p
    for (;;) {
        // Node names are full paths, so each level compares from the start of the path. For
        // "top.bus(3)" the ends tried are "top", then "top.bus", then "top.bus(3)" among the
        // children of the array. The longer end serves nodes whose own name contains parentheses.
        size_t stop = from;
        while (!is_name_end(p[stop]) && p[stop] != '(') ++stop;
        size_t long_end = stop;
        while (!is_name_end(p[long_end])) ++long_end;

        interface_t* found = nullptr;
        size_t end = stop;
        for (interface_t* n = list; n; n = n->next) {
            if (n->kind == NODE_HIDDEN) continue;
            if (name_equals(n->name, p, stop)) {
                found = n;
                end = stop;
                break;
            }
            if (long_end != stop && name_equals(n->name, p, long_end)) {
                found = n;
                end = long_end;
                break;
            }
        }
        if (!found) return nullptr;
        char c = p[end];
        // A dot or an opening parenthesis leads down to the children: a block's signals, an
        // array's elements or its ".hex" node.
        if (c == '.' || c == '(') {
            list = found->children;
            from = end + 1;
            continue;
        }
        // A path that stops at a block names no signal.
        if (is_block(found)) return nullptr;
        size_t at = start + end;  // where the name ends
        // Must be noted before the NUL overwrites the separator; at the end of the text there is
        // no separator to step over. For "  clk 10" the name ends at 5 and the position becomes 6.
        bool at_text_end = text[at] == 0;
        text[at] = 0;
        size_t pos = at_text_end ? at : at + 1;
        while (text[pos] && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
        if (position) *position = static_cast<int>(pos);
        return found;
    }
}

const char* place_name(interface_t* list, uintptr_t address) {
    LoaderState& ld = kernel().loader;
    if (!ld.image_base || address < reinterpret_cast<uintptr_t>(ld.image_base) ||
        address >= reinterpret_cast<uintptr_t>(ld.image_end))
        return nullptr;
    return place_name_in(list, address);
}

// Counts what signal_names_list appends, one comma per name included: names of 1 and 2 characters
// give 5. There is no room for a terminator in the sum, and the two functions must skip the same
// nodes.
size_t signal_names_length(interface_t* list) {
    size_t n = 0;
    for (interface_t* node = list; node; node = node->next) {
        if (node->kind == NODE_HIDDEN) continue;
        if (is_block(node))
            n += signal_names_length(node->children);
        else
            n += std::strlen(node->name) + 1;
    }
    return n;
}

// Appends to the text without clearing it and leaves a comma behind the last name too. An array
// appears once, without its element nodes.
void signal_names_list(std::string& out, interface_t* list) {
    for (interface_t* node = list; node; node = node->next) {
        if (node->kind == NODE_HIDDEN) continue;
        if (is_block(node)) {
            signal_names_list(out, node->children);
        } else {
            out += node->name;
            out += ',';
        }
    }
}

// Adds the ports of an acceleration library as signals of the block that the path names. Component
// and port names are matched or made in the hierarchy as read, without going through the
// executable's stream.
void load_ax_interface(const char* path, int count, const char* names, uintptr_t place,
                       int stride) {
    // Text before the first colon is ignored: ":top:u1" goes to top and then to u1. A path without
    // a colon finds no block and is fatal.
    const char* colon = std::strchr(path, ':');
    interface_t* list = kernel().hierarchy.root;
    interface_t* block = nullptr;
    std::string component;
    while (colon) {
        const char* from = colon + 1;
        colon = std::strchr(from, ':');
        component.assign(from, colon ? size_t(colon - from) : std::strlen(from));
        // An id of 0 means an unknown identifier and is refused below, because it could otherwise
        // match a node that has no id.
        int32_t id = find_ident(component.c_str());
        block = nullptr;
        for (interface_t* n = list; n; n = n->next)
            if (is_block(n) && n->id == id && id != 0) {
                block = n;
                break;
            }
        if (!block) fatal_error("S0001 : Internal error: load_ax_interface");
        list = block->children;
    }
    if (!block) fatal_error("S0001 : Internal error: load_ax_interface");

    std::string name(block->name);
    name += '.';
    const size_t prefix_len = name.size();
    simtype* type = find_simtype(find_ident("std_logic"), 0, 1);
    interface_t** tail = &block->children;
    while (*tail) tail = &(*tail)->next;
    for (int i = 0; i < count; ++i, place += stride) {
        // The names follow each other, each with its NUL. An empty one makes no node but still
        // uses up a place: for "a", "", "b" at address 100 with stride 4, b gets 108.
        size_t len = std::strlen(names);
        if (len > 0) {
            name.resize(prefix_len);
            name.append(names, len);
            interface_t* n = new_node(0, name, NODE_SIGNAL);
            signal_desc* d = n->desc = new_desc();
            d->flags = SIG_AX;
            // The place is stored as given, without link_place.
            d->value_place = place;
            d->type = type;
            *tail = n;
            // Moving the tail on keeps the ports in their given order, behind the children the
            // block already had.
            tail = &n->next;
        }
        names += len + 1;
    }
}

// Chooses the node to show for a signal: the ".hex" child for an array of 5 to 32 elements with
// the required low flag bits, otherwise the node itself. A range 7 downto 0 has 8 elements and
// qualifies; 3 downto 0 has 4 and does not.
interface_t* hex_signal_node(interface_t* node) {
    const signal_desc* d = node->desc;
    if (!d || (d->flags & 0xf) != (SIG_ARRAY | 3)) return node;
    int64_t count =
        d->ascending ? int64_t(d->right) - d->left + 1 : int64_t(d->left) - d->right + 1;
    if (count < 5 || count > 32) return node;
    // Starting from the node itself makes it the answer when no ".hex" child exists.
    interface_t* hex = node;
    for (interface_t* c = node->children; c; c = c->next)
        if (c->desc && (c->desc->flags & SIG_HEX)) hex = c;
    return hex;
}
