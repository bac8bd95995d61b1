// Type descriptors: the descriptor stream, the type-table and descriptor
// lists, lookup by type id, resolution, value sizes and element counts.
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "kernel/loader/exe_stream.h"
#include "kernel/front_end.h"
#include "kernel/loader/ident_table.h"
#include "kernel/kernel.h"
#include "kernel/runtime.h"
#include "kernel/values/simtype.h"

namespace {

const char* const kPredefinedNames[6] = {"integer", "real", "bit", "boolean", "character", "time"};
const uint32_t kPredefinedKinds[6] = {vx::TK_INTEGER, vx::TK_REAL,      vx::TK_BIT,
                                      vx::TK_BOOLEAN, vx::TK_CHARACTER, vx::TK_TIME};

// The memory is later given to std::free without a destructor call, so T must not hold members
// that need one. The braces start the links as null and the counts as zero, which the list code
// relies on.
template <class T>
T* new_record() {
    void* p = sim_alloc(sizeof(T));
    return new (p) T{};
}

// The six predefined descriptors live in an array inside the kernel state, not on the heap, so
// free_simtype uses this test to leave them alone.
bool is_predefined(const simtype* t) {
    const SimtypeState& st = kernel().types;
    return t >= st.predefined && t < st.predefined + 6;
}

// Puts t at the head of the list that resolve_simtypes walks and free_simtypes empties. The count
// must follow the list, since base_simtype derives its limit for reference chains from it.
void push_all(simtype* t) {
    SimtypeState& st = kernel().types;
    t->next_all = st.all;
    st.all = t;
    ++st.count;
}

simtype* read_entry(ExeStream& s, int depth);

// Reads the body of an entry whose three leading words were read.
simtype* read_body(ExeStream& s, uint32_t w0, int32_t type_id, int32_t sub_id, int depth) {
    simtype* t = new_record<simtype>();
    t->kind = w0 & 0xff;
    // The low byte is the kind and the upper 24 bits are flags, shifted down with the sign kept:
    // 0xFFFFFE05 gives kind 5 and flags 0xFFFFFFFE before the mask. SF_RESOLVING is not accepted
    // from the stream, and SF_OWNED tells free_simtype that free_simtypes will release this
    // descriptor.
    t->flags =
        (static_cast<uint32_t>(static_cast<int32_t>(w0) >> 8) & ~uint32_t(SF_RESOLVING)) | SF_OWNED;
    t->type_id = type_id;
    t->sub_id = sub_id;
    // On the list before the nested reads, so that a fatal error in the
    // middle leaves nothing unowned.
    push_all(t);
    switch (t->kind) {
    case vx::TK_BIT:
    case vx::TK_BOOLEAN:
    case vx::TK_CHARACTER: t->flags |= SF_ONE_BYTE; break;
    case vx::TK_SUBTYPE_REF: t->ref_type_id = s.sword(); break;
    case vx::TK_ENUM: {
        // Appending through the tail keeps the literals in stream order, which matters because a
        // literal's place in the list is its value.
        literal_node** tail = &t->literals;
        uint32_t n = 0;
        for (;;) {
            int32_t id = s.sword();
            if (id == 0) break;
            literal_node* l = new_record<literal_node>();
            l->name_id = id;
            *tail = l;
            tail = &l->next;
            ++n;
        }
        // Positions 0 to 255 fit a byte, so 256 literals still take one byte and 257 take four.
        if (n <= 256) t->flags |= SF_ONE_BYTE;
        break;
    }
    case vx::TK_RECORD:
        for (;;) {
            int32_t id = s.sword();
            if (id == 0) break;
            field_node* f = new_record<field_node>();
            f->name_id = id;
            // Each field goes in front of the earlier ones, so the list runs opposite to the
            // stream. Value walks follow the list, which makes the field read last the first one
            // in a value. The field is linked before its type is read.
            f->next = t->fields;
            t->fields = f;
            f->declared = read_entry(s, depth + 1);
        }
        break;
    case vx::TK_CARRAY: {
        uint32_t dims = s.word();
        // Each dimension takes three words of 4 bytes. The product is made in 64 bits because a
        // damaged count could wrap in 32: 0x20000000 * 12 would become 0x80000000. Asking before
        // the loop also comes before any range node is allocated.
        s.need(uint64_t(dims) * 12);
        // One node exists even for zero dimensions, because the first node also carries the
        // dimension count and the element type. Later nodes hold a range alone.
        range_node* first = new_record<range_node>();
        first->dims = static_cast<int32_t>(dims);
        t->ranges = first;
        range_node* r = first;
        for (uint32_t i = 0; i < dims; ++i) {
            if (i > 0) {
                r->next = new_record<range_node>();
                r = r->next;
            }
            r->ascending = s.sword();
            r->low = s.sword();
            r->high = s.sword();
        }
        first->element = read_entry(s, depth + 1);
        break;
    }
    case vx::TK_UARRAY: {
        array_node* a = new_record<array_node>();
        t->array = a;
        a->dims = s.sword();
        a->element = read_entry(s, depth + 1);
        break;
    }
    case vx::TK_ACCESS:
    case vx::TK_FILE: {
        // The node is attached before the nested read, so the descriptor already holds it if that
        // read ends in a fatal error.
        designated_node* d = new_record<designated_node>();
        t->designated = d;
        d->designated = read_entry(s, depth + 1);
        break;
    }
    default: break;
    }
    return t;
}

simtype* read_entry(ExeStream& s, int depth) {
    // Nested entries recurse through read_body, so a damaged stream could otherwise use up the
    // stack. A top-level entry has depth 0.
    if (depth > kMaxTypeNesting) s.fail();
    uint32_t w0 = s.word();
    int32_t type_id = s.sword();
    int32_t sub_id = s.sword();
    return read_body(s, w0, type_id, sub_id, depth);
}

// Rebuilds all six entries, looking their names up in the identifier table, so that table must be
// loaded first. They are not put on the list of all descriptors and do not carry SF_OWNED.
void set_up_predefined() {
    SimtypeState& st = kernel().types;
    for (int i = 0; i < 6; ++i) {
        simtype& p = st.predefined[i];
        p = simtype{};
        p.kind = kPredefinedKinds[i];
        p.type_id = find_ident(kPredefinedNames[i]);
        if (p.kind == vx::TK_BIT || p.kind == vx::TK_BOOLEAN || p.kind == vx::TK_CHARACTER)
            p.flags = SF_ONE_BYTE;
    }
    st.predefined_ready = true;
}

// The base of a field, element or designated descriptor; null stays null.
simtype* base_or_null(simtype* t) { return t ? base_simtype(t) : nullptr; }

// Fills the base descriptors of one descriptor and checks its references.
void fill_bases(simtype* t) {
    switch (t->kind) {
    case vx::TK_NAMED_REF:
    case vx::TK_SUBTYPE_REF:
        base_simtype(t);  // fatal for a missing or cyclic reference
        break;
    case vx::TK_RECORD:
        // The declared type may be a reference by id; storing its base here spares the value walks
        // a lookup per field. The type table must be complete by now, since a reference may name
        // an entry that was read later.
        for (field_node* f = t->fields; f; f = f->next) f->base = base_or_null(f->declared);
        break;
    case vx::TK_CARRAY:
        if (t->ranges) t->ranges->element_base = base_or_null(t->ranges->element);
        break;
    case vx::TK_UARRAY:
        if (t->array) t->array->element_base = base_or_null(t->array->element);
        break;
    case vx::TK_ACCESS:
    case vx::TK_FILE:
        if (t->designated) t->designated->base = base_or_null(t->designated->designated);
        break;
    default: break;
    }
}

// Descriptors whose values hold the values of others inline (records,
// arrays). Access and file descriptors only point.
template <class F>
void for_each_contained(simtype* t, F&& f) {
    switch (t->kind) {
    case vx::TK_RECORD:
        for (field_node* fl = t->fields; fl; fl = fl->next)
            if (fl->base) f(fl->base);
        break;
    case vx::TK_CARRAY:
        if (t->ranges && t->ranges->element_base) f(t->ranges->element_base);
        break;
    case vx::TK_UARRAY:
        if (t->array && t->array->element_base) f(t->array->element_base);
        break;
    default: break;
    }
}

// A value that contains itself has no size, and a very deep containment
// would exhaust the stack of every walk over a value: both are refused.
void check_containment() {
    SimtypeState& st = kernel().types;
    // Finished descriptors map to their containment depth, counted from 1 for one that contains
    // nothing. A record of an array of integer gives 1 for integer, 2 for the array and 3 for the
    // record.
    std::unordered_map<simtype*, int> depth;  // -1 while on the path
    struct Frame {
        simtype* t;
        std::vector<simtype*> kids;
        size_t next;
        int deepest;
    };
    // An explicit stack replaces recursion, so the check itself cannot exhaust the stack it
    // protects.
    std::vector<Frame> stack;
    for (simtype* root = st.all; root; root = root->next_all) {
        if (depth.count(root)) continue;
        stack.push_back({root, {}, 0, 0});
        depth[root] = -1;
        for_each_contained(root, [&](simtype* k) { stack.back().kids.push_back(k); });
        while (!stack.empty()) {
            Frame& fr = stack.back();
            if (fr.next < fr.kids.size()) {
                simtype* k = fr.kids[fr.next++];
                auto it = depth.find(k);
                if (it != depth.end()) {
                    // A child still marked -1 is an ancestor on the current path, so the type
                    // contains itself.
                    if (it->second < 0) fatal_error("S0001 : Internal error: resolve_simtypes");
                    // A child finished earlier is not walked again; its stored depth is enough.
                    // This keeps the work linear when many types share parts.
                    fr.deepest = std::max(fr.deepest, it->second);
                    continue;
                }
                depth[k] = -1;
                if (stack.size() > size_t(kMaxTypeNesting))
                    fatal_error("S0001 : Internal error: resolve_simtypes");
                // The child is filled before it is pushed, because push_back may move the frames
                // and leave fr dangling. For the same reason fr is not used after the push.
                Frame child{k, {}, 0, 0};
                for_each_contained(k, [&](simtype* kk) { child.kids.push_back(kk); });
                stack.push_back(std::move(child));
                continue;
            }
            int d = fr.deepest + 1;
            // The stack limit above does not cover this case: a child finished under an earlier
            // root adds its stored depth without adding frames.
            if (d > kMaxTypeNesting) fatal_error("S0001 : Internal error: resolve_simtypes");
            depth[fr.t] = d;
            stack.pop_back();
            if (!stack.empty()) stack.back().deepest = std::max(stack.back().deepest, d);
        }
    }
}

}  // namespace

// Reads one descriptor with its nested ones. They join the list of all descriptors but not the
// type table, so find_simtype does not find them.
simtype* read_simtype(ExeStream& s) { return read_entry(s, 0); }

// Reads entries until one of kind 0. Bases stay null until resolve_simtypes runs, so sizes and
// value walks must wait for it.
void read_type_tables(ExeStream& s) {
    SimtypeState& st = kernel().types;
    set_up_predefined();
    st.type_table = nullptr;
    for (;;) {
        uint32_t w0 = s.word();
        int32_t type_id = s.sword();
        int32_t sub_id = s.sword();
        // The end mark is a full entry head: all three words are consumed before the kind is
        // tested, which leaves the stream at the data that follows.
        if ((w0 & 0xff) == 0) break;
        simtype* t = read_body(s, w0, type_id, sub_id, 0);
        // New entries go to the front, so of two entries with the same ids find_simtype returns
        // the one read last.
        t->next_table = st.type_table;
        st.type_table = t;
    }
}

// The order is fixed: check_containment follows the base pointers that fill_bases stores, and
// would see no containment without them.
void resolve_simtypes() {
    SimtypeState& st = kernel().types;
    if (!st.predefined_ready) set_up_predefined();
    for (simtype* t = st.all; t; t = t->next_all) fill_bases(t);
    check_containment();
}

// For descriptors not read from the stream. Nested descriptors are not pushed along and need their
// own call if free_simtypes is to release them, and bases are not filled here. SF_OWNED is left as
// the caller set it.
void register_simtype(simtype* t, int also_on_type_table) {
    push_all(t);
    if (also_on_type_table) {
        SimtypeState& st = kernel().types;
        t->next_table = st.type_table;
        st.type_table = t;
    }
}

// A sub_id of 0 matches any entry with the type id. The type table is searched before the
// predefined types, which match on type id alone. Without a match the result is null, or a fatal
// error when required is set.
simtype* find_simtype(int32_t type_id, int32_t sub_id, int required) {
    SimtypeState& st = kernel().types;
    for (simtype* t = st.type_table; t; t = t->next_table)
        if (t->type_id == type_id && (sub_id == 0 || t->sub_id == sub_id)) return t;
    if (st.predefined_ready)
        for (simtype& p : st.predefined)
            if (p.type_id == type_id) return &p;
    if (required) fatal_error("S0005 : Internal error : find_simtype");
    return nullptr;
}

simtype* base_simtype(simtype* t) {
    // A chain of references longer than the number of descriptors is a
    // cycle: it can never reach a base.
    uint32_t steps = 0;
    // The extra 8 leaves room for short chains when few descriptors are listed: with 10 on the
    // list, the 19th step is fatal.
    const uint32_t limit = kernel().types.count + 8;
    while (t && (t->kind == vx::TK_NAMED_REF || t->kind == vx::TK_SUBTYPE_REF)) {
        if (++steps > limit) fatal_error("S0005 : Internal error : find_simtype");
        // A named reference looks for its own two ids in the type table, while a subtype reference
        // looks for the id it carries and accepts any sub_id.
        t = t->kind == vx::TK_NAMED_REF ? find_simtype(t->type_id, t->sub_id, 1)
                                        : find_simtype(t->ref_type_id, 0, 1);
    }
    return t;
}

// References are followed first. A string does not count as an array here, although it stores its
// bounds in the same way as an unconstrained one.
int is_array_simtype(simtype* t) {
    simtype* b = base_simtype(t);
    return b && (b->kind == vx::TK_CARRAY || b->kind == vx::TK_UARRAY);
}

int is_record_simtype(simtype* t) {
    simtype* b = base_simtype(t);
    return b && b->kind == vx::TK_RECORD;
}

// Gives the base stored by resolve_simtypes, so it is null before that call, and also for strings
// and other types that are not arrays.
simtype* array_element_base(simtype* t) {
    simtype* b = base_simtype(t);
    if (!b) return nullptr;
    if (b->kind == vx::TK_CARRAY && b->ranges) return b->ranges->element_base;
    if (b->kind == vx::TK_UARRAY && b->array) return b->array->element_base;
    return nullptr;
}

// Sets the table up on first use, so it also works before the type tables are read. Kinds outside
// the six, such as TK_STRING, give null.
simtype* predefined_simtype(uint32_t kind) {
    SimtypeState& st = kernel().types;
    if (!st.predefined_ready) set_up_predefined();
    for (simtype& p : st.predefined)
        if (p.kind == kind) return &p;
    return nullptr;
}

namespace {

// Frees a descriptor's payload nodes and the descriptor; nested descriptors
// are freed by `free_nested` when it is given.
template <class F>
void free_descriptor(simtype* t, F&& free_nested) {
    switch (t->kind) {
    case vx::TK_ENUM:
        for (literal_node* l = t->literals; l;) {
            literal_node* n = l->next;
            std::free(l);
            l = n;
        }
        break;
    case vx::TK_RECORD:
        for (field_node* f = t->fields; f;) {
            field_node* n = f->next;
            free_nested(f->declared);
            std::free(f);
            f = n;
        }
        break;
    case vx::TK_CARRAY:
        // The element pointer sits in the first range node, so it must be used before the loop
        // frees that node.
        if (t->ranges) free_nested(t->ranges->element);
        for (range_node* r = t->ranges; r;) {
            range_node* n = r->next;
            std::free(r);
            r = n;
        }
        break;
    case vx::TK_UARRAY:
        if (t->array) free_nested(t->array->element);
        std::free(t->array);
        break;
    case vx::TK_ACCESS:
    case vx::TK_FILE:
        if (t->designated) free_nested(t->designated->designated);
        std::free(t->designated);
        break;
    default: break;
    }
    std::free(t);
}

}  // namespace

// Frees t and, recursively, the nested descriptors without SF_OWNED; the others belong to
// free_simtypes. It does not unlink t, so t must not be on the list of all descriptors or on the
// type table.
void free_simtype(simtype* t) {
    if (!t || is_predefined(t)) return;
    free_descriptor(t, [](simtype* n) {
        if (n && !(n->flags & SF_OWNED)) free_simtype(n);
    });
}

void free_simtypes() {
    // Every descriptor read from the executable is on the list, nested ones
    // included, in no order that puts a descriptor before those it holds:
    // each is freed without looking at the others.
    SimtypeState& st = kernel().types;
    // The type table links the same descriptors as the list, so it is dropped first and nothing
    // can be looked up while they are freed.
    st.type_table = nullptr;
    while (st.all) {
        simtype* t = st.all;
        st.all = t->next_all;
        free_descriptor(t, [](simtype*) {});
    }
    st.count = 0;
    // The stored type ids come from the current identifier table, so the next use must look the
    // names up again.
    st.predefined_ready = false;
}

// ---- values -------------------------------------------------------------

const array_bounds* value_bounds(const void* place, int dim) {
    return reinterpret_cast<const array_bounds*>(static_cast<const uint8_t*>(place) + 4 + 16 * dim);
}

// Addresses inside values are 32 bits wide, also in a 64-bit process, so the data must lie below 4
// GiB. Other kinds hold their data in place. References are not followed, so t must be a base
// descriptor.
const uint8_t* value_data(simtype* t, const uint8_t* place) {
    if (t && place && (t->kind == vx::TK_STRING || t->kind == vx::TK_UARRAY)) {
        uint32_t p;
        std::memcpy(&p, place, 4);
        return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(p));
    }
    return place;
}

// The number of elements over all dimensions. Constrained arrays take it from the descriptor,
// strings and unconstrained ones from the bounds at place, giving 0 when place is null. Scalars,
// records and references give 0.
uint32_t simtype_length(simtype* t, const uint8_t* place) {
    if (!t) return 0;
    switch (t->kind) {
    case vx::TK_CARRAY: {
        uint32_t n = 1;
        range_node* r = t->ranges;
        int dims = r ? r->dims : 0;
        // A null range such as 3 to 1 makes the whole product 0. With ranges 0 to 7 and 1 to 3 the
        // result is 8 * 3 = 24. The subtraction is done in 64 bits because two extreme bounds
        // would overflow an int.
        for (int i = 0; i < dims && r; ++i, r = r->next)
            n *= r->high < r->low ? 0u : uint32_t(int64_t(r->high) - r->low + 1);
        return n;
    }
    case vx::TK_STRING:
    case vx::TK_UARRAY: {
        if (!place) return 0;
        int dims = t->kind == vx::TK_STRING ? 1 : (t->array ? t->array->dims : 0);
        uint32_t n = 1;
        for (int i = 0; i < dims; ++i) {
            int32_t len;
            std::memcpy(&len, reinterpret_cast<const uint8_t*>(value_bounds(place, i)) + 12, 4);
            n *= uint32_t(len);
        }
        return n;
    }
    default: return 0;
    }
}

// Stores the size of the value and returns the place behind it. A null place stays null
// throughout, so the same walk also gives the size of a type without a value.
const uint8_t* value_size_walk(simtype* t, const uint8_t* place, uint32_t* size, int flag) {
    uint32_t n = 0;
    if (!t) {
        *size = 0;
        return place;
    }
    switch (t->kind) {
    case vx::TK_INTEGER:
    case vx::TK_REAL:
    case vx::TK_BIT:
    case vx::TK_BOOLEAN:
    case vx::TK_CHARACTER:
    case vx::TK_ENUM:
    // Enumerations use one byte or four depending on their literal count; an access value is a
    // 4-byte address.
    case vx::TK_ACCESS: n = (t->flags & SF_ONE_BYTE) ? 1 : 4; break;
    case vx::TK_TIME: n = 8; break;
    // The size counts the characters, which lie elsewhere, so place is not moved by it.
    case vx::TK_STRING: *size = simtype_length(t, place); return place;
    case vx::TK_UARRAY: {
        simtype* e = t->array ? t->array->element_base : nullptr;
        *size = simtype_length(t, place) * simtype_size(e, nullptr, flag);
        return place;
    }
    case vx::TK_NAMED_REF:
    case vx::TK_SUBTYPE_REF: return value_size_walk(base_simtype(t), place, size, flag);
    case vx::TK_RECORD: {
        // Fields are packed without padding: an integer, a bit and a time take 4 + 1 + 8 = 13
        // bytes. This is why values are read with memcpy and not through typed pointers.
        const uint8_t* p = place;
        for (field_node* f = t->fields; f; f = f->next) {
            uint32_t fs = 0;
            p = value_size_walk(f->base, p, &fs, flag);
            n += fs;
        }
        *size = n;
        return p;
    }
    case vx::TK_CARRAY: {
        simtype* e = t->ranges ? t->ranges->element_base : nullptr;
        n = simtype_length(t, place) * simtype_size(e, nullptr, flag);
        break;
    }
    default: n = 0; break;
    }
    *size = n;
    return place ? place + n : place;
}

uint32_t simtype_size(simtype* t, const uint8_t* place, int flag) {
    uint32_t n = 0;
    value_size_walk(t, place, &n, flag);
    return n;
}

// The array comes from sim_alloc and passes to the caller; a null pointer ends it. References are
// not followed, so a subtype of an enumeration gives null unless the caller passes its base.
const char** enum_literal_names(simtype* t) {
    if (!t || t->kind != vx::TK_ENUM) return nullptr;
    size_t n = 0;
    for (literal_node* l = t->literals; l; l = l->next) ++n;
    auto** names = static_cast<const char**>(sim_alloc((n + 1) * sizeof(const char*)));
    size_t i = 0;
    for (literal_node* l = t->literals; l; l = l->next) names[i++] = ident_text(l->name_id);
    names[i] = nullptr;
    return names;
}
