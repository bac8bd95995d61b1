// Start-up, the run, its outcome and clean-up.
#include "elaborator/driver/driver.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <new>

#include "core/code_stream_reader.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/staged_file.h"
#include "core/standard.h"
#include "elaborator/elab_context.h"
#include "elaborator/image/image_writer.h"
#include "elaborator/loading/package_bodies.h"
#include "elaborator/names/scopes.h"
#include "elaborator/sequence/elaborate.h"

namespace tarn::elab {

namespace {

void allocation_failed() { out_of_memory(); }

// True when both files are in one directory.
bool same_directory(const std::filesystem::path& a, const std::filesystem::path& b) {
    auto directory = [](const std::filesystem::path& p) {
        return p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
    };
    struct stat x, y;
    return ::stat(directory(a).c_str(), &x) == 0 && ::stat(directory(b).c_str(), &y) == 0 &&
           x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace

int tarnlink_main(int argc, char** argv) {
    // An interrupt from here on removes the image's temporary file.
    remove_temporaries_on_interrupt();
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
        if (e.diagnostics.error_count == 0) {
            write_design();
            // The image replaces the output only now; a failed flush, close
            // or rename leaves the older file and never reports success.
            if (!e.driver.output.commit()) fatal("C0144 : Error writing object file");
        }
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
    d.output.discard();
    if (d.object) {
        std::fclose(d.object);
        d.object = nullptr;
    }
}

void abort_compile() {
    print_error("Aborting compile");
    cleanup();
    elab().core.user_abort = true;
}

bool output_overwrites(const std::string& path, std::FILE* object,
                       const std::string& source_path) {
    const std::string& output = elab().driver.output_name;
    if (writes_to(output, object)) return true;
    if (!source_path.empty() && writes_to(output, source_path)) return true;
    for (const std::string& index : index_files_beside(path))
        if (writes_to(output, index)) return true;
    // An index that does not exist yet would be read by the next run.
    std::filesystem::path target = write_target(output);
    return target.extension() == ".lib" && same_directory(target, path);
}

std::string output_refused(const std::string& output) {
    return format_message("C0145 : Can not create output file %s: the run reads it",
                          output.c_str());
}

void stmt_error(const stmt_record* stmt, std::string_view text) {
    std::printf("%s(%d): Error %.*s\n", get_name(stmt->file), stmt->line,
                static_cast<int>(text.size()), text.data());
}

}  // namespace tarn::elab
