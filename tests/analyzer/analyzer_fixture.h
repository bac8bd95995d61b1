// Test fixture: a fresh analyzer with the predefined names, reading a source
// text given by the test and printing into a buffer the test can read.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/driver/driver.h"
#include "analyzer/semantics/scopes.h"
#include "core/memory.h"
#include "core/name_table.h"
#include "core/standard.h"

namespace tarn::testing {

class AnalyzerTest : public ::testing::Test {
protected:
    AnalyzerTest() : install_(context_) {
        out_ = open_memstream(&out_buffer_, &out_length_);
        context_.diagnostics.out = out_;
        init_pools();
        register_predefined_names();
    }

    ~AnalyzerTest() override {
        context_.code_files.remove_code_files();
        if (source_) std::fclose(source_);
        context_.diagnostics.progress.stop();  // it may still flush out_
        std::fclose(out_);
        std::free(out_buffer_);
    }

    // A source file holding `text`, opened as the analyzer's source.
    std::FILE* make_source(std::string_view text) {
        if (source_) std::fclose(source_);
        source_ = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), source_);
        std::rewind(source_);
        context_.diagnostics.source_path = "t.vhd";
        return source_;
    }

    // Starts scanning `text`: the first character is read, no token yet.
    void scan(std::string_view text) {
        context_.scanner.attach(make_source(text));
        context_.scanner.next_char();
    }

    // Starts scanning `text` and reads the first token.
    void start(std::string_view text) {
        scan(text);
        next_token();
    }

    std::string output() {
        std::fflush(out_);
        return std::string(out_buffer_, out_length_);
    }

    int errors() const { return context_.diagnostics.error_count; }

    // Makes STANDARD visible as a context clause does, so that an object
    // file read afterwards finds the predefined declarations it refers to.
    static void use_standard() {
        decl_node* standard_package = standard().standard_package;
        push_use_scope(standard_package->as<package_payload>()->region, standard_package);
    }

    // Starts the analyzer on `text` (the 1993 rules when `vhdl93`) with
    // STANDARD visible and a fresh region open.
    void start_in_region(std::string_view text, bool vhdl93 = true) {
        context_.core.vhdl93_mode = vhdl93;
        context_.files.source = make_source(text);
        init_compile();
        context_.files.source = nullptr;
        use_standard();
        push_scope(new_decl_list(), nullptr);
    }

    AnalyzerContext context_;

private:
    AnalyzerInstall install_;
    std::FILE* out_ = nullptr;
    char* out_buffer_ = nullptr;
    std::size_t out_length_ = 0;
    std::FILE* source_ = nullptr;
};

// Runs the test in a fresh empty working directory (code files land there).
class InTempDir {
public:
    InTempDir() : previous_(std::filesystem::current_path()) {
        char pattern[] = "/tmp/tarnc-test-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        std::filesystem::current_path(dir_);
    }
    ~InTempDir() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    const std::filesystem::path& path() const { return dir_; }
    // Names of the files in the directory.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path dir_;
};

}  // namespace tarn::testing
