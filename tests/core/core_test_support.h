// A fresh design library core per test, with a host that records errors and
// turns the abort path of fatal() into an exception.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/host.h"
#include "core/memory.h"
#include "core/name_table.h"

namespace tarn::testing {

// The bytes of an open file from its current position to its end.
inline std::string rest_of_file(std::FILE* f) {
    std::string bytes;
    for (int c; (c = std::getc(f)) != EOF;) bytes.push_back(static_cast<char>(c));
    return bytes;
}

struct FatalExit : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class RecordingHost : public CoreHost {
public:
    std::vector<std::string> errors;
    std::vector<std::string> calls;
    void print_error(std::string_view text) override {
        errors.emplace_back(text);
        calls.push_back("print_error");
    }
    void abort_compile() override {
        calls.push_back("abort_compile");
        throw FatalExit(errors.empty() ? "" : errors.back());
    }
};

class CoreTest : public ::testing::Test {
protected:
    CoreTest() : install_(context_) {
        context_.host = &host_;
        init_pools();
        register_predefined_names();
    }

    CoreContext context_;
    RecordingHost host_;
    CoreInstall install_;
};

// Runs `statement` and expects fatal() with exactly `message`.
#define EXPECT_FATAL(statement, message)                      \
    do {                                                      \
        EXPECT_THROW(statement, ::tarn::testing::FatalExit);  \
        ASSERT_FALSE(host_.errors.empty());                   \
        EXPECT_EQ(host_.errors.back(), std::string(message)); \
    } while (0)

// A temporary directory, removed with its contents at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarn-core-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string str(const std::string& relative = "") const {
        return relative.empty() ? path_.string() : (path_ / relative).string();
    }
    // Writes a file (creating its directories) and returns its path.
    std::string write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::FILE* f = std::fopen(p.c_str(), "wb");
        if (!f) throw std::runtime_error("cannot write " + p.string());
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return p.string();
    }
    std::string read(const std::string& relative) const {
        std::FILE* f = std::fopen((path_ / relative).c_str(), "rb");
        if (!f) return {};
        std::string bytes = rest_of_file(f);
        std::fclose(f);
        return bytes;
    }

private:
    std::filesystem::path path_;
};

// Changes the working directory for the lifetime of the guard.
class ChangeDir {
public:
    explicit ChangeDir(const std::filesystem::path& to)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(to);
    }
    ~ChangeDir() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

// Sets (or, with nullptr, unsets) an environment variable for the lifetime
// of the guard.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace tarn::testing
