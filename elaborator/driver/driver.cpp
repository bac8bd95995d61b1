// Start-up, the run, its outcome and clean-up.
#include "elaborator/driver/driver.h"

#include <unistd.h>

#include <cstdio>
#include <new>

#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"
#include "elaborator/elab_context.h"
#include "elaborator/image/image_writer.h"
#include "elaborator/names/scopes.h"
#include "elaborator/sequence/elaborate.h"

namespace tarn::elab {

namespace {

void allocation_failed() { out_of_memory(); }

}  // namespace

int tarnlink_main(int argc, char** argv) {
    ElabContext context;
    ElabInstall install(context);
    std::set_new_handler(allocation_failed);
    find_program_dir(argc > 0 ? argv[0] : "tarnlink");
    bool ready = parse_options(argc > 0 ? argc - 1 : 0, argv + (argc > 0 ? 1 : 0));
    if (ready) {
        init_elaborator();
        run_elaboration();
    }
    cleanup();
    std::fflush(stdout);
    return !ready || context.diagnostics.error_count >= 1 ? 1 : 0;
}

// Nothing is interned before STANDARD is built, so that its names take
// the same ids as in the analyzer.
void init_elaborator() {
    ElabState& s = elab().state;
    init_pools();
    // Nodes and records live for the whole run: the chunk pool saves one
    // system allocation per record, which dominated the time of a run.
    elab().core.pool_switch = true;
    register_predefined_names();
    init_scopes();
    init_standard();
    s.open_node = new_anon_node(kind_variable);
    s.file_open_id = lookup_name("FILE_OPEN");
    s.file_close_id = lookup_name("FILE_CLOSE");
}

void run_elaboration() {
    ElabContext& e = elab();
    decl_node* standard_package = standard().standard_package;
    push_scope(standard_package->as<package_payload>()->region, standard_package);
    std::fflush(stdout);
    if (elaborate(e.driver.entity_name, e.driver.architecture_name)) {
        if (e.diagnostics.error_count == 0) write_design();
        if (e.diagnostics.error_count >= 1)
            std::printf("%d error(s)\n", e.diagnostics.error_count);
        else
            std::printf("done\n");
    } else {
        ++e.diagnostics.error_count;
        std::printf("There were errors, elaboration failed.\n");
    }
}

void cleanup() {
    ElabDriver& d = elab().driver;
    if (d.output) {
        std::fclose(d.output);
        d.output = nullptr;
    }
    if (d.object) {
        std::fclose(d.object);
        d.object = nullptr;
    }
    if (d.output_name) {
        if (elab().diagnostics.error_count > 0) std::remove(d.output_name->c_str());
        d.output_name.reset();
    }
}

void abort_compile() {
    print_error("Aborting compile");
    cleanup();
    elab().core.user_abort = true;
}

void remove_output_now() {
    const std::optional<std::string>& name = elab().driver.output_name;
    if (name) unlink(name->c_str());
}

void stmt_error(const stmt_record* stmt, std::string_view text) {
    std::printf("%s(%d): Error %.*s\n", get_name(stmt->file), stmt->line,
                static_cast<int>(text.size()), text.data());
}

}  // namespace tarn::elab
