// The simulation executable loader: signature and load records.
#include "kernel/loader/loader.h"

#include <cstring>
#include <string>

#include "kernel/debug/breakpoints.h"
#include "kernel/loader/debug_lines.h"
#include "kernel/front_end.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/loader/ident_table.h"
#include "kernel/kernel.h"
#include "kernel/recovery.h"
#include "kernel/runtime.h"
#include "kernel/values/simtype.h"
#include "kernel/vx_abi.h"

namespace {

// With the base null and the size zero, later fix-ups fail their range check instead of writing
// into a freed mapping.
void unmap_image() {
    LoaderState& ld = kernel().loader;
    exec_free(ld.image_base);
    ld.image_base = ld.image_end = nullptr;
    ld.image_size = ld.data_size = 0;
}

// The code image runs where it is loaded: it lives in an executable mapping.
void read_code_image(ExeStream& s) {
    LoaderState& ld = kernel().loader;
    uint32_t data_size = s.word();
    uint32_t size = s.word();
    s.need(size);
    unmap_image();
    // An empty image leaves the base null, which the end record turns into a fatal error unless
    // another image record comes in between.
    if (size == 0) return;
    void* p = exec_alloc(size);
    ld.image_base = static_cast<uint8_t*>(p);
    ld.image_size = size;
    ld.image_end = ld.image_base + size;
    ld.data_size = data_size;
    s.bytes(ld.image_base, size);
}

// Turns image-relative words into absolute addresses: a word 0x40 with the image at 0x10000
// becomes 0x10040. Offset 0 ends the list, so the first word of the image cannot be relocated. The
// sum is kept in 32 bits.
void read_relocations(ExeStream& s) {
    LoaderState& ld = kernel().loader;
    for (;;) {
        uint32_t offset = s.word();
        if (offset == 0) return;
        if (!ld.image_base || offset > ld.image_size || ld.image_size - offset < 4)
            fatal_error("S0001 : Internal error: load_bin");
        uint8_t* at = ld.image_base + offset;
        uint32_t word;
        std::memcpy(&word, at, 4);
        word += static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ld.image_base));
        std::memcpy(at, &word, 4);
    }
}

// Pairs of offset and import id, ended by offset 0, after which no id follows.
void read_imports(ExeStream& s) {
    for (;;) {
        uint32_t offset = s.word();
        if (offset == 0) return;
        uint32_t id = s.word();
        link_import_symbol(offset, id);
    }
}

// The hierarchy follows the last identifier directly, without a record tag of its own, so both
// must be read here in this order.
void read_identifiers(ExeStream& s) {
    LoaderState& ld = kernel().loader;
    uint32_t count = s.word();
    for (uint32_t i = 0; i < count; ++i) {
        int32_t id = s.sword();
        s.text(ld.text, kMaxIdentText);
        add_ident(ld.text.c_str(), id);
    }
    read_hierarchy(s);
}

}  // namespace

namespace {

// The previous design is dropped before the file is opened, so a missing file also leaves nothing
// loaded.
void read_load_records(const char* name) {
    LoaderState& ld = kernel().loader;
    unload_bin();
    FILE* f = search_open(name, "rb");
    if (!f) fatal_error("S0005 : Could not open binary file");
    ExeStream& s = ld.stream;
    s.attach(f);
    StreamPhase phase(s, "load_bin");

    unsigned char sig[6];
    size_t got = s.some_bytes(sig, 6);
    // Five matching bytes make the file an executable; the sixth tells its format version. A file
    // that ends after those five is therefore reported as a read failure, not as a foreign format.
    bool format = got >= 5 && std::memcmp(sig, vx::kSignature, 5) == 0;
    if (!format) fatal_errorf("S0011 : %s is not a executable VHDL program", name);
    if (got < 6) s.fail();
    if (sig[5] != vx::kSignature[5])
        fatal_errorf("S0032 : %s was compiled with a previous incompatible version", name);

    s.text(ld.header);
    kernel().hierarchy.root = nullptr;
    kernel().hierarchy.linked = false;
    kernel().idents.highest_id = 0;

    // Records are taken in stream order, but relocations and imports patch the image in memory, so
    // the code image has to come before them. A second image record would replace the first
    // together with its fix-ups.
    for (;;) {
        switch (s.word()) {
        case vx::LOAD_END:
            if (!ld.image_base) fatal_error("S0001 : Internal error: load_bin");
            return;
        case vx::LOAD_RELOCATIONS: read_relocations(s); break;
        case vx::LOAD_IMPORTS: read_imports(s); break;
        case vx::LOAD_CODE_IMAGE: read_code_image(s); break;
        case vx::LOAD_IDENTIFIERS: read_identifiers(s); break;
        default: fatal_error("S0001 : Internal error: load_bin");
        }
    }
}

}  // namespace

// Returns 1 when the design is loaded and 0 after a fatal error, which ends the reading at
// whatever record it had reached.
int load_bin(const char* name) {
    if (run_recoverable([&] { read_load_records(name); })) return 1;
    unload_bin();  // nothing stays half loaded
    return 0;
}

// Runs before each load and after a failed one, so it has to cope with a partly filled state.
// Breakpoint code is forgotten while the image is still mapped.
void unload_bin() {
    LoaderState& ld = kernel().loader;
    kernel().cycle.header = nullptr;  // the image header goes with the image
    forget_breakpoint_code();
    unmap_image();
    clear_idents();
    HierarchyState& h = kernel().hierarchy;
    free_hierarchy(h.root);
    // Cleared at once, so that a second unload does not free the same nodes again.
    h.root = nullptr;
    h.linked = false;
    free_simtypes();
    clear_debug_lines();
    ld.stream.close();
    ld.header.clear();
}
