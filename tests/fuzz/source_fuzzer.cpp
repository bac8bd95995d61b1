// A coverage-guided fuzz target of the analyzer (libFuzzer): each input is
// analyzed as a source file, in a fresh analyzer context, as tarnc would.
//
// The environment gives the run its libraries: TARNC_FUZZ_LIBRARIES is the
// search path (-L) where the library indexes of used packages are found.
// Faults are what libFuzzer and the sanitizers report, plus any message of
// an internal error, which no source text may reach.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/driver/driver.h"

namespace {

// Unwinds a fatal error's abort path back to the fuzz target, in place of
// the program's exit.
struct compile_aborted {};

class FuzzHost final : public tarn::AnalyzerHost {
public:
    void print_error(std::string_view text) override {
        AnalyzerHost::print_error(text);
        if (text.starts_with("C0034")) {
            std::fprintf(stderr, "internal error reached: %.*s\n", static_cast<int>(text.size()),
                         text.data());
            std::abort();
        }
    }
    void abort_compile() override {
        AnalyzerHost::abort_compile();
        throw compile_aborted{};
    }
};

// A private directory for the source and object file of each run.
struct Workspace {
    std::string source;
    std::string object;
    std::vector<std::string> arguments;
};

Workspace make_workspace() {
    char pattern[] = "/tmp/tarnc-source-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    Workspace w;
    w.source = std::string(pattern) + "/f.vhd";
    w.object = std::string(pattern) + "/f.an";
    w.arguments.push_back("tarnc");
    if (const char* libraries = std::getenv("TARNC_FUZZ_LIBRARIES"))
        w.arguments.push_back(std::string("-L") + libraries);
    w.arguments.push_back(w.source);
    w.arguments.push_back(w.object);
    return w;
}

Workspace& workspace() {
    static Workspace w = make_workspace();
    return w;
}

bool write_source(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool written = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Workspace& w = workspace();
    if (!write_source(w.source, data, size)) std::abort();
    std::vector<char*> argv;
    for (std::string& argument : w.arguments) argv.push_back(argument.data());
    {
        tarn::AnalyzerContext context;
        FuzzHost host;
        context.core.host = &host;
        // Records come from the context's chunk pool, which goes with the
        // context: tarnc keeps its records until exit, which a long-lived
        // fuzzing process cannot.
        context.core.pool_switch = true;
        tarn::AnalyzerInstall install(context);
        try {
            tarn::analyze_command_line(static_cast<int>(argv.size()), argv.data());
        } catch (const compile_aborted&) {
        }
        std::fflush(stdout);
    }
    ::unlink(w.object.c_str());
    return 0;
}
