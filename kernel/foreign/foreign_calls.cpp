// Foreign subprogram calls: the resolver that compiled code calls once per
// call site, and the cache of the libraries it opened.
#include "kernel/foreign/foreign_calls.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/front_end.h"
#include "kernel/kernel.h"
#include "kernel/loader/kernel_entries.h"
#include "kernel/runtime.h"

namespace {

// Longest fatal message, names included.
constexpr size_t kMaxMessage = 1023;

// Each array includes its terminating null, so the prefix length is sizeof minus 1: 4 for "dll:".
constexpr char kDllPrefix[] = "dll:";
constexpr char kLinkedPrefix[] = "linked:";

// Never returns, so callers can use their results afterwards without another null check.
[[noreturn]] void foreign_failure(std::string text) {
    if (text.size() > kMaxMessage) text.resize(kMaxMessage);
    fatal_error(text.c_str());
}

bool starts_with(const std::string& text, const char* prefix) {
    // A text shorter than the prefix compares unequal, so it needs no length check.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The routine of a "dll:library?symbol" specification.
void* dll_routine(const std::string& spec) {
    const size_t start = sizeof kDllPrefix - 1;
    // The first question mark splits the text. In "dll:libx.so?fn" it stands at 11, giving library
    // "libx.so" (7 characters from 4) and symbol "fn".
    const size_t mark = spec.find('?', start);
    if (mark == std::string::npos)
        foreign_failure("S0031 : Missing ? in foreign call specification " + spec);
    const std::string library = spec.substr(start, mark - start);
    const std::string symbol = spec.substr(mark + 1);
    const foreign_library* lib = open_foreign_library(library.c_str());
    if (!lib) foreign_failure("S0032 : cannot open shared library " + library);
    void* routine = foreign_symbol(lib, symbol.c_str());
    if (!routine)
        foreign_failure("S0033 : " + symbol + " symbol not found in shared library " + library);
    return routine;
}

// The call instruction at `site` becomes "mov eax, routine".
void bind_call_site(uint8_t* site, void* routine) {
    const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(routine));
    // 0xb8 with a 32-bit operand is 5 bytes long, exactly the size of the call it replaces.
    // Routine 0x08041234 is stored as b8 34 12 04 08, and the site must be writable.
    uint8_t bytes[5] = {0xb8};
    std::memcpy(bytes + 1, &address, 4);
    std::memcpy(site, bytes, sizeof bytes);
}

}  // namespace

foreign_library* open_foreign_library(const char* name) {
    ForeignState& f = kernel().foreign;
    // Names are compared as written, so two spellings of one path get two entries.
    for (foreign_library* lib = f.libraries; lib; lib = lib->next)
        if (std::strcmp(lib->name, name) == 0) return lib;
    // RTLD_GLOBAL lets libraries loaded later resolve against this one's symbols. A failed open is
    // not cached, so the next request tries again.
    void* handle = dlopen(name, RTLD_LAZY | RTLD_GLOBAL);
    if (!handle) {
        const char* reason = dlerror();
        textio_write_line(reason ? reason : name);
        return nullptr;
    }
    auto* lib = static_cast<foreign_library*>(sim_alloc(sizeof(foreign_library)));
    // The name is copied because the caller's string may be gone before the entry is.
    lib->name = sim_strdup(name);
    lib->handle = handle;
    lib->next = f.libraries;
    f.libraries = lib;
    return lib;
}

void* foreign_symbol(const foreign_library* library, const char* name) {
    return dlsym(library->handle, name);
}

// Entered by the call instruction of the site, which ends at the return
// address.
ORV_IMPORT_ENTRY void* resolve_foreign_call(uint32_t length, const char* text) {
    // A near call is 5 bytes long, so the site starts 5 before the return address. This holds only
    // when the site calls this function directly.
    auto* site = static_cast<uint8_t*>(__builtin_return_address(0)) - 5;
    const std::string spec(text, length);
    void* routine = nullptr;
    if (starts_with(spec, kDllPrefix)) {
        routine = dll_routine(spec);
    } else if (starts_with(spec, kLinkedPrefix)) {
        const std::string symbol = spec.substr(sizeof kLinkedPrefix - 1);
        routine = find_linked_symbol(symbol.c_str());
        if (!routine) foreign_failure("S0033 : " + symbol + " symbol not linked");
    } else {
        foreign_failure("S0030 : Unknown foreign call protocol " + spec);
    }
    // Reached only with a routine found, since the failures above do not return. Later passes
    // through the site load the address without coming here.
    bind_call_site(site, routine);
    return routine;
}
