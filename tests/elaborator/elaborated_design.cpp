/*
 * Runs a VHDL source through the analyser and the elaborator, then exposes the result as text for
 * tests to compare. The constructor does all the work: it writes the source to a private
 * directory, runs tarnc as a separate process and elaborates its output within this process. The
 * query methods then read the unit lists left in the context, so they depend on the constructor
 * having got through. The directory lasts as long as the object.
 */
#include "elaborated_design.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/code_stream_reader.h"
#include "core/name_table.h"
#include "elaborator/driver/driver.h"
#include "tree_dump.h"

namespace tarn::elab::testing {

namespace {

// The process id separates test programs running at once and the counter separates designs within
// one. Removing the path first clears anything left by an earlier process with the same id.
std::string fresh_directory() {
    static int count = 0;
    std::string d = ::testing::TempDir() + "elaborated_" + std::to_string(getpid()) + "_" +
                    std::to_string(++count);
    std::filesystem::remove_all(d);
    std::filesystem::create_directories(d);
    return d;
}

// The kind and the anonymous name are ruled out before get_name is asked for the text.
bool named(const decl_node* node, const std::string& name) {
    return node && node->kind == kind_subprogram && node->name != id_anonymous &&
           name == get_name(node->name);
}

}  // namespace

ElaboratedDesign::ElaboratedDesign(const std::string& source,
                                   const std::vector<std::string>& options,
                                   const std::string& entity)
    : install_(context_), directory_(fresh_directory()) {
    context_.core.host = &host_;
    std::ofstream(directory_ + "/top.vhd") << source;
    // Changing directory first makes the analyser's relative output files land beside the source.
    std::string analyse = "cd '" + directory_ + "' && '" TARN_TARNC "' top.vhd > analysis.txt 2>&1";
    if (std::system(analyse.c_str()) != 0) {
        std::ifstream in(directory_ + "/analysis.txt");
        ADD_FAILURE() << "tarnc failed:\n" << std::string(std::istreambuf_iterator<char>(in), {});
        // The failure is recorded without throwing, so the object still exists, but with nothing
        // elaborated: architecture_text() may then be empty.
        return;
    }
    std::vector<std::string> words = options;
    for (const char* w : {"top.img", "top.an"}) words.push_back(directory_ + "/" + w);
    words.push_back(entity);
    // Pointers are taken only after the last push_back, since growing the vector could move the
    // strings. The first entry is an option or path, not a program name.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    ::testing::internal::CaptureStdout();
    try {
        if (parse_options(static_cast<int>(argv.size()), argv.data())) {
            init_elaborator();
            run_elaboration();
        }
    } catch (const FatalExit&) {
        // Replaces the exception with a marker, which is added after the captured output below.
        // Cleanup runs on both paths, while capture is still on.
        output_ = "fatal\n";
    }
    cleanup();
    output_ = ::testing::internal::GetCapturedStdout() + output_;
}

ElaboratedDesign::~ElaboratedDesign() { std::filesystem::remove_all(directory_); }

std::string ElaboratedDesign::architecture_text() const {
    elab_unit* a = context_.state.top_architecture;
    return a ? unit_text(a->node, a->statements) : "";
}

std::vector<elab_unit*> ElaboratedDesign::units_of(const std::string& name) const {
    std::vector<elab_unit*> out;
    auto add = [&](elab_unit* u) {
        if (!named(u->node, name)) return;
        // The same node can be on several lists, so it is compared by node and the first unit
        // found is kept.
        for (elab_unit* seen : out)
            if (seen->node == u->node) return;
        out.push_back(u);
    };
    for (elab_unit* u = context_.units.first; u; u = u->next) add(u);
    // Specialised copies live on the body lists only, oldest first.
    for (auto* list : {&context_.state.bodies_a, &context_.state.bodies_b})
        for (auto it = list->rbegin(); it != list->rend(); ++it) add(*it);
    return out;
}

std::string ElaboratedDesign::subprogram_text(const std::string& name) const {
    std::string out;
    for (elab_unit* u : units_of(name))
        out += declaration_text(u->node) + "\n" + unit_text(u->node, u->statements);
    return out;
}

std::vector<std::string> ElaboratedDesign::subprograms(const std::string& name) const {
    std::vector<std::string> out;
    for (elab_unit* u : units_of(name)) out.push_back(declaration_text(u->node));
    return out;
}

// Reads the main unit list alone and keeps repeats, so its entries need not line up with those of
// subprograms().
std::vector<int> ElaboratedDesign::profiles(const std::string& name) const {
    std::vector<int> out;
    for (elab_unit* u = context_.units.first; u; u = u->next)
        if (named(u->node, name)) out.push_back(u->node->as<subprogram_payload>()->profile);
    return out;
}

}  // namespace tarn::elab::testing
