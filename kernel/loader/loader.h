// The simulation executable loader: signature, load records, the code
// image with its relocations and import fix-ups.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/loader/exe_stream.h"

struct LoaderState {
    ExeStream stream;    // read on by the kernel records and start lists
    std::string header;  // the text after the signature; unused
    uint8_t* image_base = nullptr;
    uint8_t* image_end = nullptr;
    uint32_t data_size = 0;
    uint32_t image_size = 0;
    std::string text;  // scratch of the identifier reader
};

// Reads the load records. Returns 1 when loaded; a fatal error ends the
// batch programs and returns 0 where a recovery point catches it.
int load_bin(const char* name);
void unload_bin();

// Binds the word at image offset `offset` to kernel entry `id`.
void link_import_symbol(uint32_t offset, uint32_t id);
// The address an import id is bound to (0 for an unknown id).
uintptr_t import_address(uint32_t id);
