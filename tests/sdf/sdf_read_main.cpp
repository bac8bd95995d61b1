// sdf_read [--stats] file: reads one SDF file the way the elaborator does and
// prints its errors; with --stats, a line of counts, the time taken (wall
// clock and processor time of the whole run) and the peak memory. Exit status 1 after any counted error. Used by the SDF
// fuzzer and benchmark.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/context.h"
#include "core/host.h"
#include "core/name_table.h"
#include "sdf/readsdf.h"
#include "sdf/vital_names.h"

namespace {

class PrintingHost final : public tarn::CoreHost {
public:
    int errors = 0;
    void print_error(std::string_view text) override {
        ++errors;
        std::printf("Error %.*s.\n", static_cast<int>(text.size()), text.data());
    }
    void abort_compile() override {}
};

struct Counts {
    long cells = 0, entries = 0, names = 0;
};

// Counts the entries and builds each one's generic name.
Counts count_entries(const tarn::sdf_delay_file& file) {
    Counts counts;
    for (const tarn::sdf_cell& cell : file.cells) {
        ++counts.cells;
        for (const tarn::sdf_timing_spec& spec : cell.timing_specs) {
            for (const tarn::sdf_deltype& deltype : spec.deltypes)
                for (const tarn::sdf_del_def& def : deltype.definitions) {
                    ++counts.entries;
                    if (tarn::delay_generic_name(cell, def)) ++counts.names;
                }
            for (const tarn::sdf_tchk_def& check : spec.checks) {
                ++counts.entries;
                if (tarn::tchk_generic_name(check)) ++counts.names;
            }
        }
    }
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    bool stats = argc == 3 && std::strcmp(argv[1], "--stats") == 0;
    if (argc != 2 && !stats) {
        std::fprintf(stderr, "usage: sdf_read [--stats] file\n");
        return 2;
    }
    tarn::CoreContext context;
    PrintingHost host;
    context.host = &host;
    tarn::CoreInstall install(context);
    tarn::register_predefined_names();

    auto start = std::chrono::steady_clock::now();
    std::unique_ptr<tarn::sdf_delay_file> file = tarn::read_sdf(argv[argc - 1]);
    Counts counts = count_entries(*file);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (stats) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        std::printf("cells %ld entries %ld names %ld errors %d seconds %.3f cpu %.3f peak_kb %ld\n",
                    counts.cells, counts.entries, counts.names, host.errors, seconds, cpu,
                    usage.ru_maxrss);
    }
    return host.errors ? 1 : 0;
}
