/*
 * Keeps the pointer to the installed context that elab() hands out. ElabInstall guards nest, each
 * restoring its predecessor when it ends, and elab() aborts while no context is installed.
 */
#include "elaborator/elab_context.h"

#include <cstdlib>

#include "elaborator/names/elab_name_table.h"

namespace tarn::elab {

namespace {
ElabContext* installed = nullptr;
}  // namespace

ElabContext::ElabContext() {
    core.host = &host;
    core.set_name_table(std::make_unique<ElabNameTable>());
}

ElabContext& elab() {
    if (!installed) {
        std::fputs("internal error: elaborator used before start-up\n", stderr);
        std::abort();
    }
    return *installed;
}

ElabInstall::ElabInstall(ElabContext& context) : previous_(installed), core_(context.core) {
    installed = &context;
}

ElabInstall::~ElabInstall() { installed = previous_; }

}  // namespace tarn::elab
