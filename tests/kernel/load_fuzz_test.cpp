// Mutated executables: every load ends loaded or with one of the loader's
// fatal errors, never with a crash or a hang (the run's length: fuzz_budget.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fuzz_budget.h"
#include "kernel/loader/hierarchy.h"
#include "loaded_fixture.h"
#include "temp_dir.h"

namespace {

// Reads the fixtures that the mutations start from. A file that cannot be opened gives an empty
// string, which is reported here by name. EXPECT is used because a fatal ASSERT does not compile
// in a function that returns a value.
std::vector<std::string> seed_files() {
    std::vector<std::string> files;
    for (const char* name :
         {"loader_hierarchy.vx", "loader_links.vx", "loader_types.vx", "loader_ax.vx"}) {
        std::ifstream f(fixture_path(name), std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        EXPECT_FALSE(files.back().empty()) << name;
    }
    return files;
}

// Applies one to four random changes, each to the result of the one before. Every draw comes from
// rng, so the same seed and the same order of calls give the same files again.
std::string mutate(std::string data, std::mt19937& rng) {
    // Gives an index below n. With n at 0 the bound n - 1 would wrap to the largest size_t, so 0
    // is returned without a draw.
    auto pick = [&](size_t n) {
        return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0;
    };
    static const uint32_t interesting[] = {
        0,    1,     2,     3,      4,          5,          6,          0x7f,
        0xff, 0x100, 0x400, 0xffff, 0x7fffffff, 0x80000000, 0xfffffffe, 0xffffffff};
    int count = 1 + int(pick(4));
    for (int i = 0; i < count; ++i) {
        // An earlier cut or drop may have left nothing, and the cases below need a valid index.
        if (data.empty()) data.push_back(char(pick(256)));
        size_t at = pick(data.size());
        switch (pick(7)) {
        case 0:  // flip a bit
            data[at] = char(data[at] ^ (1 << pick(8)));
            break;
        case 1:  // any byte
            data[at] = char(pick(256));
            break;
        case 2:  // an interesting word
            // With fewer than four bytes left from the chosen place the word would run past the
            // end, so this change is skipped.
            if (data.size() - at >= 4) {
                uint32_t w = interesting[pick(std::size(interesting))];
                memcpy(&data[at], &w, 4);
            }
            break;
        case 3:  // cut the file
            data.resize(at);
            break;
        case 4:  // drop a piece
            // Both erase and substr stop at the end of the string, so a piece may reach beyond it.
            data.erase(at, pick(16) + 1);
            break;
        case 5:  // repeat a piece
            data.insert(at, data.substr(at, pick(32) + 1));
            break;
        default:  // a hierarchy or record tag byte
            // The literal has nine tag bytes, at indexes 0 to 8. Its closing NUL is at 9 and is
            // not picked.
            data[at] = "BESLD\x02\x03\x05\x06"[pick(9)];
            break;
        }
    }
    return data;
}

TEST(LoadFuzz, MutatedExecutablesLoadOrFailWithALoaderError) {
    const std::vector<std::string> seeds = seed_files();
    ASSERT_FALSE(seeds.empty());
    FuzzBudget budget(1500, 20240611);
    TempDir dir;
    const std::string path = dir.path() + "/m.vx";
    // These are the complete texts a load may fail with. Two of them contain the path, so the set
    // is built after it. A new fatal error in the loader has to be added here.
    const std::set<std::string> allowed = {
        "S0011 : " + path + " is not a executable VHDL program",
        "S0032 : " + path + " was compiled with a previous incompatible version",
        "S0001 : Internal error: load_bin",
        "S0001 : Internal error: link_import_symbols",
        "S0001 : Internal error: init_kernel",
        "S0001 : Internal error: resolve_simtypes",
        "S0001 : Internal error: link_hierarchy",
        "S0005 : Internal error : find_simtype",
    };
    unsigned long loaded = 0;
    while (budget.next()) {
        const unsigned long i = budget.iteration();
        // The seeds take turns: with four of them iteration 5 mutates seed 1.
        std::string data = mutate(seeds[i % seeds.size()], budget.rng());
        { std::ofstream(path, std::ios::binary | std::ios::trunc) << data; }
        // The stream above is a temporary that is closed at the end of its statement, so the file
        // is complete before it is loaded. The fixture unloads at the end of each pass, before the
        // next file is written.
        LoadedFixture fx(path);
        if (fx.loaded()) {
            ++loaded;
            // The hierarchy as built can be walked and searched.
            std::string names;
            signal_names_list(names, kernel().hierarchy.root);
            EXPECT_EQ(signal_names_length(kernel().hierarchy.root), names.size());
            size_t from = 0;
            // Each name in the list is followed by a comma, the last one too, so the loop reaches
            // them all.
            for (size_t comma; (comma = names.find(',', from)) != std::string::npos;
                 from = comma + 1) {
                // lookup_path may write into its text, so it gets a copy. Its result is ignored:
                // the search only has to come back.
                std::string name = names.substr(from, comma - from);
                int pos;
                lookup_path(name.data(), &pos);
            }
        } else {
            EXPECT_TRUE(allowed.count(fx.fatal_text()))
                << "iteration " << i << ": " << fx.fatal_text();
        }
    }
    // Mutations that miss every checked byte still load.
    EXPECT_GT(loaded, 0u);
}

}  // namespace
