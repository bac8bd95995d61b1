// A VHDL design analysed by tarnc and elaborated by tarnlink's own code in
// the test's process, so that a test can look at the statement trees the
// elaboration passes left behind (tree_dump.h).
#pragma once

#include <string>
#include <vector>

#include "elab_fixture.h"

namespace tarn::elab::testing {

class ElaboratedDesign {
public:
    // Analyses `source` as top.vhd in a fresh directory and elaborates the
    // entity `top` with `options` ("-fs", "-oa", ...) into top.img.
    ElaboratedDesign(const std::string& source, const std::vector<std::string>& options,
                     const std::string& entity = "top");
    ~ElaboratedDesign();
    ElaboratedDesign(const ElaboratedDesign&) = delete;
    ElaboratedDesign& operator=(const ElaboratedDesign&) = delete;

    const std::string& output() const { return output_; }  // what tarnlink printed
    int errors() const { return context_.diagnostics.error_count; }
    // The top architecture: its declarations and statements.
    std::string architecture_text() const;
    // Every body of a subprogram of that name: the loaded ones in loaded-unit
    // order, then the collected ones that were made during elaboration.
    std::string subprogram_text(const std::string& name) const;
    // The declaration line of every loaded subprogram of that name.
    std::vector<std::string> subprograms(const std::string& name) const;
    // The profile of every loaded subprogram of that name.
    std::vector<int> profiles(const std::string& name) const;

private:
    std::vector<elab_unit*> units_of(const std::string& name) const;

    ElabContext context_;
    TestHost host_;
    ElabInstall install_;
    std::string directory_;
    std::string output_;
};

}  // namespace tarn::elab::testing
