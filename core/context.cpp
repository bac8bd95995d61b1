/*
 * Holds a raw pointer to the installed context, which core() dereferences, and guards that swap
 * that pointer or a stream field. Each guard saves the old value and its destructor puts it back,
 * so nested guards must end in reverse order.
 */
#include "core/context.h"

#include <cstdlib>

namespace tarn {

namespace context_detail {
CoreContext* installed_core = nullptr;

void core_not_installed() {
    std::fputs("internal error: design library core used before start-up\n", stderr);
    std::abort();
}
}  // namespace context_detail

namespace {
CoreContext*& installed = context_detail::installed_core;
}  // namespace

CoreContext::CoreContext() : names_(std::make_unique<NameTable>()) {}

CoreContext::~CoreContext() {
    // Another context may be installed by now; only a pointer to this one would dangle.
    if (installed == this) installed = nullptr;
}

CoreContext* installed_core() { return installed; }

void install_core(CoreContext* context) { installed = context; }

CoreInstall::CoreInstall(CoreContext& context) : previous_(installed) { installed = &context; }

CoreInstall::~CoreInstall() { installed = previous_; }

CodeStreamSwitch::CodeStreamSwitch(std::FILE* stream) : previous_(core().code_stream) {
    core().code_stream = stream;
}

// Calls core() again, so the context that was installed at construction must be installed here
// too.
CodeStreamSwitch::~CodeStreamSwitch() { core().code_stream = previous_; }

CurrentObjectFile::CurrentObjectFile(std::FILE* file) : previous_(core().current_object) {
    core().current_object = file;
}

CurrentObjectFile::~CurrentObjectFile() { core().current_object = previous_; }

}  // namespace tarn
