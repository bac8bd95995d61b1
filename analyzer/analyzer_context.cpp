/*
 * Keeps one global pointer to the current analyzer context. An AnalyzerInstall swaps its context
 * in and puts the previous one back when destroyed, so installs must nest; asking for the context
 * with none installed aborts the process.
 */
#include "analyzer/analyzer_context.h"

#include <cstdlib>

namespace tarn {

namespace {
AnalyzerContext* installed = nullptr;
}  // namespace

void AnalyzerHost::print_error(std::string_view text) { tarn::print_error(text); }

void AnalyzerHost::abort_compile() { tarn::abort_compile(); }

AnalyzerContext::AnalyzerContext() { core.host = &host; }

AnalyzerContext& analyzer() {
    if (!installed) {
        std::fputs("internal error: analyzer used before start-up\n", stderr);
        std::abort();
    }
    return *installed;
}

AnalyzerInstall::AnalyzerInstall(AnalyzerContext& context)
    : previous_(installed), core_(context.core) {
    installed = &context;
}

AnalyzerInstall::~AnalyzerInstall() { installed = previous_; }

}  // namespace tarn
