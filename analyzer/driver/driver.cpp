#include "analyzer/driver/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/driver/code_files.h"
#include "analyzer/units/design_file.h"
#include "analyzer/syntax/diagnostics.h"
#include "analyzer/syntax/parser_sets.h"
#include "analyzer/semantics/range_queries.h"
#include "analyzer/semantics/root_scope.h"
#include "analyzer/syntax/scanner.h"
#include "analyzer/libraries/library_index.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/pool.h"
#include "core/object_writer.h"
#include "core/staged_file.h"
#include "core/standard.h"
#include "core/token_set.h"

namespace tarn {

namespace {

// The base name of a path: extension and directory cut off.
std::string base_name(std::string path) {
    strip_extension(path);
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int tarnc_main(int argc, char** argv) {
    remove_temporaries_on_interrupt();
    AnalyzerContext context;
    AnalyzerInstall install(context);
    return analyze_command_line(argc, argv);
}

int analyze_command_line(int argc, char** argv) {
    AnalyzerContext& a = analyzer();
    find_program_dir(argc > 0 ? argv[0] : "tarnc");
    bool ready = parse_options(argc > 0 ? argc - 1 : 0, argv + (argc > 0 ? 1 : 0));
    if (ready) {
        init_compile();
        compile();
        clean_up();
    }
    std::fflush(a.diagnostics.out);
    return !ready || a.diagnostics.error_count >= 1 ? 1 : 0;
}

namespace {

// The pool is collected once it outgrows a few times the source text (what
// a design file keeps grows with its text), or the budget in MiB that
// TARNC_POOL_BUDGET sets: 0 collects after every design unit.
void set_pool_budget(std::FILE* source) {
    constexpr std::size_t kept_per_source_byte = 6;
    PoolCollector& pc = core().collector;
    if (const char* text = std::getenv("TARNC_POOL_BUDGET"); text && *text) {
        char* end = nullptr;
        unsigned long mib = std::strtoul(text, &end, 10);
        if (*end == '\0' && mib < (std::size_t{1} << 40)) {
            pc.budget = static_cast<std::size_t>(mib) << 20;
            if (mib == 0) pc.least_fresh = 0;
            return;
        }
    }
    struct stat st {};
    if (!source || ::fstat(::fileno(source), &st) != 0 || st.st_size <= 0) return;
    std::size_t expected = static_cast<std::size_t>(st.st_size) * kept_per_source_byte;
    pc.budget = std::max(pc.budget, expected);
    core().chunk_source.expect(expected);
}

}  // namespace

// Start-up in a fixed order: later steps rely on earlier ones, and the order
// in which texts are entered fixes the name ids above 500.
void init_compile() {
    AnalyzerContext& a = analyzer();
    init_pools();
    // Records live until the program ends: cutting them from the chunk pool
    // saves a system allocation and its bookkeeping per node and payload.
    a.core.pool_switch = true;
    set_pool_budget(a.files.source);
    register_predefined_names();
    a.scanner.attach(a.files.source);
    a.scanner.next_char();
    init_sets();
    init_root_scope();
    init_standard();
    init_assertion_defaults();
    open_code_file();
    a.scanner.next_token();

    AnalyzerSettings& settings = a.settings;
    settings.vl_names.clear();
    for (const std::string& text : settings.vl_texts)
        settings.vl_names.push_back(get_name_id(text));
    settings.toc_id = get_name_id("TOC");
    settings.toc_v_id = get_name_id("TOC_V");
    settings.roc_id = get_name_id("ROC");
    settings.roc_v_id = get_name_id("ROC_V");
    if (settings.library_index_path)
        settings.working_library_id = get_name_id(base_name(*settings.library_index_path));
}

void compile() {
    AnalyzerContext& a = analyzer();
    AnalyzerFiles& files = a.files;
    Diagnostics& d = a.diagnostics;
    {
        LocalSet stop;
        set_add(stop, tok_eof);
        a.settings.output_name_id = get_name_id(base_name(files.object_path));
        std::fflush(d.out);
        design_file(stop);
        if (d.error_count == 0) {
            files.object.write_behind();
            CurrentObjectFile object(files.object.stream());
            write_names();
            write_units(a.error_nodes.root_region, false);
            const auto& completed = a.subprograms.completed_outside;
            write_completed(completed.data(), completed.size());
            write_code_references();
            write_end_of_declarations();
            finish_code_file();
        }
    }
    // The object replaces its path only now (with -O together with the
    // index); a failed flush or rename leaves the previous one, and never
    // reports success.
    if (d.error_count == 0 && a.settings.library_index_path)
        update_library_index(*a.settings.library_index_path, files.object_path,
                             a.error_nodes.root_region, a.subprograms.bodies_apart,
                             files.object);
    else if (d.error_count == 0 && !files.object.commit())
        fatal("C0144 : Error writing object file");
    files.object.discard();

    if (d.error_count == 0 && d.warning_count == 0)
        print_line(files.source_name + " compiled successfully");
    else
        print_line(" ");
    if (d.error_count > 0) print_line(std::to_string(d.error_count) + " error(s)");
    if (d.warning_count > 0) print_line(std::to_string(d.warning_count) + " warning(s)");
}

void clean_up() {
    AnalyzerContext& a = analyzer();
    a.diagnostics.progress.stop();
    AnalyzerFiles& files = a.files;
    a.code_files.remove_code_files();
    if (files.source) {
        std::fclose(files.source);
        files.source = nullptr;
        a.scanner.attach(nullptr);
    }
    // What was not committed goes; the previous object stays untouched.
    files.object.discard();
}

// The abort path of fatal errors: the message was printed; this reports
// "Aborting compile" (a counted error, so the partial object file goes too)
// and cleans up. fatal() then exits with status 1.
void abort_compile() {
    AnalyzerContext& a = analyzer();
    if (a.aborting) return;
    a.aborting = true;
    print_error("Aborting compile");
    clean_up();
}

}  // namespace tarn
