// The command line of tarnlink.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/files.h"
#include "core/object_file.h"
#include "core/staged_file.h"
#include "elaborator/driver/driver.h"
#include "elaborator/elab_context.h"

namespace tarn::elab {

namespace {

constexpr const char* usage_line =
    "usage: tarnlink [options] <output> <library/object filename> <entity> [architecture]\n";

// The option word from its second character up to its first blank.
std::string_view option_word(const char* argument) {
    // The leading dash is skipped, so the argument must hold at least that character, which the
    // option loop guarantees. A lone "-" gives an empty word, and set_named_option rejects it.
    std::string_view rest(argument + 1);
    std::size_t end = 0;
    while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end]))) ++end;
    return rest.substr(0, end);
}

// Options compared by name; false for a name not in the table.
bool set_named_option(std::string_view word, ElabOptions& o) {
    // A later option overrides an earlier one: -min followed by -max leaves sdf_choice at 3, and
    // -ss followed by -nss leaves specialise off. An unknown word changes nothing.
    if (word == "sim")
        o.lift = o.flatten = true;
    else if (word == "min")
        o.sdf_choice = 1;
    else if (word == "avg")
        o.sdf_choice = 2;
    else if (word == "max")
        o.sdf_choice = 3;
    else if (word == "fs")
        o.lift = true;
    else if (word == "fn")
        o.flatten = true;
    else if (word == "fb")
        o.flatten_generated = true;
    else if (word == "rr")
        o.skip_resolution = true;
    else if (word == "ul")
        o.unroll_loops = true;
    else if (word == "si")
        o.inline_calls = o.extra_sweep = true;
    else if (word == "sr")
        o.extra_sweep = true;
    else if (word == "oa")
        o.outline = true;
    else if (word == "nrs")
        o.static_reduction = false;
    else if (word == "ss")
        o.specialise = true;
    else if (word == "nss")
        o.specialise = false;
    else if (word == "O0")
        o.optimise = false;
    else
        return false;
    return true;
}

// An elaboration level: one of the digits 0, 1 and 2.
bool read_level(const char* text, int& level) {
    // Testing the first character before the second keeps an empty text from being read past its
    // end. "1" passes, while "12" fails on its second character and leaves level untouched.
    if (text[0] < '0' || text[0] > '2' || text[1] != '\0') return false;
    level = text[0] - '0';
    return true;
}

// The output may be no file the run reads: the top object file, its source,
// an index beside it and the SDF file. Object files loaded later are checked
// as they open.
bool output_allowed(const ElabDriver& d) {
    // output_overwrites takes the output name from the driver, so output_name must be set and the
    // object opened before this call.
    if (output_overwrites(d.object_path, d.object, d.source_path)) return false;
    if (d.sdf_file.empty()) return true;
    std::optional<std::string> sdf = search_path(d.sdf_file);
    return !sdf || !writes_to(d.output_name, *sdf);
}

}  // namespace

bool parse_options(int count, char** arguments) {
    ElabContext& e = elab();
    // The count leaves out the program name. A failure further down may leave the object file
    // open; tarnlink_main calls cleanup() whatever the result.
    if (count <= 2) {
        std::fputs(usage_line, stdout);
        return false;
    }
    std::printf("Quenlake VHDL Tarn Version 4.0\nBuild Jul 25 2001.\n\n");
    ElabOptions& o = e.options;
    int i = 0;
    // The first argument without a dash ends the options; one with a dash after it counts as
    // positional.
    for (; i < count && arguments[i][0] == '-'; ++i) {
        const char* a = arguments[i];
        // Each continue below goes on to the next argument of the for loop. Only the default case
        // reaches the named options, so a word starting with 8, D or L never gets to the table.
        switch (a[1]) {
        case '8':
            if (a[2] != '7') {
                std::printf("Invalid option.\n");
                return false;
            }
            e.core.vhdl93_mode = false;
            continue;
        case 'D':
            if (!read_level(a + 2, o.level)) {
                std::printf("Error C0189 : Invalid option.\n");
                return false;
            }
            o.automatic_level = false;
            continue;
        case 'L': e.core.search_path = std::string(a + 2); continue;
        default: break;
        }
        std::string_view word = option_word(a);
        if (word == "sdf") {
            o.sdf = true;
            // With -sdf as the last argument, i moves to count and the loop ends; nothing is left
            // for the positionals and the usage line is printed.
            if (i + 1 >= count) {
                ++i;
                break;
            }
            std::string value = arguments[++i];
            // The first equals sign splits the value: "u1=t.sdf" gives instance "u1" and file
            // "t.sdf". Without one the instance is cleared, which selects the top block.
            std::size_t eq = value.find('=');
            if (eq == std::string::npos) {
                e.driver.sdf_instance.clear();
                e.driver.sdf_file = value;
            } else {
                e.driver.sdf_instance = value.substr(0, eq);
                e.driver.sdf_file = value.substr(eq + 1);
            }
            continue;
        }
        if (!set_named_option(word, o)) {
            std::printf("Error C0189 : Invalid option.\n");
            return false;
        }
    }
    int left = count - i;
    if (left < 3 || left > 4) {
        std::fputs(usage_line, stdout);
        return false;
    }
    char** positional = arguments + i;
    ElabDriver& d = e.driver;
    d.object_name = positional[1];
    add_extension(d.object_name, "an");
    d.object = open_object(d.object_name, d.source_path, &d.object_path);
    if (!d.object) {
        std::printf("Error C0142 : Can not open file %s.\n", d.object_name.c_str());
        return false;
    }
    d.output_name = positional[0];
    // The refusal must come before the output is opened, so that a rejected name creates no file.
    if (!output_allowed(d)) {
        std::printf("Error %s.\n", output_refused(d.output_name).c_str());
        return false;
    }
    // The image is written beside the output and replaces it at the end;
    // one large buffer keeps the system calls few.
    if (!d.output.open(d.output_name) ||
        std::setvbuf(d.output.stream(), nullptr, _IOFBF, 1 << 20) != 0) {
        // The open may have succeeded and only the buffer failed, so the staged file is given up
        // here too.
        d.output.discard();
        std::printf("Error C0145 : Can not create output file %s.\n", d.output_name.c_str());
        return false;
    }
    d.entity_name = positional[2];
    if (left == 4) d.architecture_name = positional[3];
    return true;
}

}  // namespace tarn::elab
