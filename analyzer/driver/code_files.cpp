#include "analyzer/driver/code_files.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/units/entity_architecture.h"
#include "core/binio.h"
#include "core/files.h"
#include "core/object_file.h"
#include "core/staged_file.h"

namespace tarn {

namespace {

constexpr const char* root_base_name = "$$code$$.an";

std::string working_directory() {
    std::error_code ec;
    std::string dir = std::filesystem::current_path(ec).string();
    return ec ? std::string() : dir;
}

}  // namespace

CodeFiles::~CodeFiles() { remove_code_files(); }

void CodeFiles::make_current(std::FILE* stream) {
    current = stream;
    if (CoreContext* c = installed_core()) c->code_stream = stream;
}

void CodeFiles::open_code_file() {
    root_.stream = create_temporary(root_base_name, root_.name);
    if (!root_.stream)
        fatal(format_message("C0136 : Cannot create temporary file %s%c%s\n",
                             working_directory().c_str(), '/', root_base_name));
    make_current(root_.stream);
}

void CodeFiles::push_code_file() {
    std::string base = "$$temp" + std::to_string(depth()) + ".an";
    code_file file;
    file.stream = create_temporary(base, file.name);
    if (!file.stream)
        fatal(format_message("C0136 : Could not create temporary file %s%c%s\n",
                             working_directory().c_str(), '/', base.c_str()));
    temps_.push_back(std::move(file));
    make_current(temps_.back().stream);
}

void CodeFiles::pop_code_file(decl_list* region) {
    if (temps_.empty()) fatal("C0034 : Internal error: pop_code_file");
    code_file& file = temps_.back();
    long size = std::ftell(file.stream);
    make_current(root_.stream);
    if (region) check_region_end(region);
    append(file, size, root_.stream);
    discard(file);
    temps_.pop_back();
}

void CodeFiles::finish_code_file(std::FILE* object) {
    bprintf(current, "%d\n", tag_end_code);
    long size = std::ftell(root_.stream);
    append(root_, size, object);
    discard(root_);
    make_current(nullptr);
}

void CodeFiles::append(code_file& from, long size, std::FILE* to) {
    if (size < 0 || std::fflush(from.stream) != 0) fatal("C0144 : Error writing object file");
    if (std::fseek(from.stream, 0, SEEK_SET) != 0) fatal("C0137 : Cannot open temporary file");
    char block[1 << 16];
    while (size > 0) {
        std::size_t want = std::min<long>(size, sizeof block);
        std::size_t got = std::fread(block, 1, want, from.stream);
        if (got != want) fatal("C0137 : Cannot open temporary file");
        if (std::fwrite(block, 1, got, to) != got) fatal("C0144 : Error writing object file");
        size -= static_cast<long>(got);
    }
}

void CodeFiles::discard(code_file& file) {
    if (file.stream) std::fclose(file.stream);
    file.stream = nullptr;
    if (!file.name.empty()) {
        ::unlink(file.name.c_str());
        untrack_temporary(file.name);
        file.name.clear();
    }
}

void CodeFiles::remove_code_files() {
    while (!temps_.empty()) {
        discard(temps_.back());
        temps_.pop_back();
    }
    discard(root_);
    make_current(nullptr);
}

void open_code_file() { analyzer().code_files.open_code_file(); }
void reset_code_stream() { analyzer().code_files.reset_code_stream(); }
void push_code_file() { analyzer().code_files.push_code_file(); }
void pop_code_file(decl_list* region) { analyzer().code_files.pop_code_file(region); }
std::FILE* current_code_stream() { return analyzer().code_files.current; }

void finish_code_file() {
    AnalyzerContext& a = analyzer();
    a.code_files.finish_code_file(a.files.object.stream());
}

}  // namespace tarn
