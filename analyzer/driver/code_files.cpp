/*
 * Collects generated code in a root temporary file and finally copies it into the object file.
 * push_code_file starts a further file that is held in memory until its budget is used up and then
 * moves to disk; pop_code_file appends it to the root file and drops it. The order is
 * open_code_file, balanced pushes and pops, then finish_code_file, which needs the root stream to
 * be current. make_current keeps `current` and the installed core's code_stream the same.
 */
#include "analyzer/driver/code_files.h"

#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <new>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/units/entity_architecture.h"
#include "core/binio.h"
#include "core/files.h"
#include "core/object_file.h"
#include "core/staged_file.h"
#include "core/write_behind.h"

namespace tarn {

namespace {

constexpr const char* root_base_name = "$$code$$.an";

std::string working_directory() {
    std::error_code ec;
    std::string dir = std::filesystem::current_path(ec).string();
    // On failure the messages simply show an empty directory; the lookup itself raises no error.
    return ec ? std::string() : dir;
}

// Moves a temporary file from memory to disk.
void spill_to_disk(CodeFiles::code_file& file) {
    file.disk = create_temporary(file.base, file.name);
    if (!file.disk)
        fatal(format_message("C0136 : Could not create temporary file %s%c%s\n",
                             working_directory().c_str(), '/', file.base.c_str()));
    // The bytes held so far go out first, so the order is kept when write_code continues on disk.
    // The swap then releases the buffer, which clear() need not do.
    if (!file.memory.empty() &&
        std::fwrite(file.memory.data(), 1, file.memory.size(), file.disk) != file.memory.size())
        fatal("C0144 : Error writing object file");
    std::string().swap(file.memory);
}

// The write function of a temporary file's stream.
ssize_t write_code(void* cookie, const char* bytes, std::size_t size) {
    auto& file = *static_cast<CodeFiles::code_file*>(cookie);
    // discard is closing the stream, so the last buffered bytes are unwanted: they are reported as
    // written and dropped.
    if (file.closing) return static_cast<ssize_t>(size);
    // The limit is inclusive: with 90 bytes held and a budget of 100, a write of 10 stays in
    // memory and one of 11 goes to disk. Once `disk` is set, memory is not used again.
    if (!file.disk && file.memory.size() + size <= file.budget) {
        try {
            // A failed append leaves the string unchanged, so the whole block can go to disk with
            // nothing lost or doubled.
            file.memory.append(bytes, size);
            file.written += size;
            return static_cast<ssize_t>(size);
        } catch (const std::bad_alloc&) {
            // Memory is short: the disk takes it.
        }
    }
    if (!file.disk) spill_to_disk(file);
    if (std::fwrite(bytes, 1, size, file.disk) != size) return -1;
    // Counts bytes in memory and on disk alike, so after a spill it is the full size that
    // pop_code_file copies.
    file.written += size;
    return static_cast<ssize_t>(size);
}

// A stream over `file` that holds what is written in memory.
std::FILE* open_memory_stream(CodeFiles::code_file& file) {
    cookie_io_functions_t io{};
    io.write = write_code;
    std::FILE* stream = ::fopencookie(&file, "wb", io);
    if (!stream) out_of_memory();
    std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
    return stream;
}

}  // namespace

CodeFiles::~CodeFiles() { remove_code_files(); }

void CodeFiles::make_current(std::FILE* stream) {
    current = stream;
    // There may be no core installed when the destructor clears the streams.
    if (CoreContext* c = installed_core()) c->code_stream = stream;
}

void CodeFiles::open_code_file() {
    root_.stream = create_temporary(root_base_name, root_.name);
    if (!root_.stream)
        fatal(format_message("C0136 : Cannot create temporary file %s%c%s\n",
                             working_directory().c_str(), '/', root_base_name));
    // The code of a whole design goes through it.
    use_bulk_buffer(root_.stream, root_.buffer);
    // If a write-behind stream can be had, it takes the writes and the plain stream moves to
    // `disk`, where discard closes it after the other. Otherwise the plain stream is used
    // directly.
    if (std::FILE* behind = open_write_behind(::fileno(root_.stream), false)) {
        root_.disk = root_.stream;
        root_.stream = behind;
    }
    make_current(root_.stream);
}

void CodeFiles::push_code_file() {
    auto file = std::make_unique<code_file>();
    file->base = "$$temp" + std::to_string(depth()) + ".an";
    file->budget = memory_budget_;
    // Takes over the buffer left by the last pop, so its capacity can be used again.
    file->memory = std::move(spare_memory_);
    file->memory.clear();
    // The stream keeps the address of the code_file as its cookie. The unique_ptr holds that
    // address fixed when `temps_` grows.
    file->stream = open_memory_stream(*file);
    temps_.push_back(std::move(file));
    code_file& added = *temps_.back();
    // A budget of zero means disk from the start, even for a file that stays empty.
    if (added.budget == 0) spill_to_disk(added);
    make_current(added.stream);
}

void CodeFiles::pop_code_file(decl_list* region) {
    if (temps_.empty()) fatal("C0034 : Internal error: pop_code_file");
    code_file& file = *temps_.back();
    // The flush must come first: it sends the last bytes through write_code and may itself move
    // the file to disk, so `disk` and `memory` are reliable only afterwards.
    if (std::fflush(file.stream) != 0) fatal("C0144 : Error writing object file");
    make_current(root_.stream);
    // The root stream is already current, so code written by this check would land ahead of the
    // temporary file's code.
    if (region) check_region_end(region);
    if (file.disk) {
        append(file.disk, static_cast<long>(file.written), root_.stream);
    } else if (!file.memory.empty() &&
               std::fwrite(file.memory.data(), 1, file.memory.size(), root_.stream) !=
                   file.memory.size()) {
        fatal("C0144 : Error writing object file");
    }
    // Units one after the other reuse the memory.
    spare_memory_ = std::move(file.memory);
    discard(file);
    temps_.pop_back();
}

void CodeFiles::finish_code_file(std::FILE* object) {
    bprintf(current, "%d\n", tag_end_code);
    // Taken after the end tag is written, so the tag is part of what is copied.
    long size = std::ftell(root_.stream);
    append(root_.stream, size, object);
    discard(root_);
    make_current(nullptr);
}

void CodeFiles::append(std::FILE* from, long size, std::FILE* to) {
    if (size < 0) fatal("C0144 : Error writing object file");
    int in = drained_descriptor(from);
    int out = drained_descriptor(to);
    if (in < 0 || out < 0) fatal("C0144 : Error writing object file");
    // The kernel copies between the files; a stream that is no plain file
    // takes the copy through a buffer.
    off_t offset = 0;
    // sendfile may copy less than asked, hence the loop. It advances `offset`, so the buffered
    // copy can take over midway: of 100 bytes with 60 sent, pread goes on at offset 60 for the
    // remaining 40.
    while (size > 0) {
        ssize_t sent = ::sendfile(out, in, &offset, static_cast<std::size_t>(size));
        if (sent <= 0) break;
        size -= sent;
    }
    if (size == 0) {
        // The stream's idea of its position is stale after the kernel's copy.
        off_t end = ::lseek(out, 0, SEEK_CUR);
        // A pipe has no position: lseek then gives a negative result and the seek is skipped.
        if (end >= 0) std::fseek(to, end, SEEK_SET);
        return;
    }
    char block[1 << 16];
    while (size > 0) {
        std::size_t want = std::min<long>(size, sizeof block);
        ssize_t got = ::pread(in, block, want, offset);
        // A short read means the file holds less than its recorded size, so the copy cannot be
        // completed.
        if (got != static_cast<ssize_t>(want)) fatal("C0137 : Cannot open temporary file");
        if (std::fwrite(block, 1, want, to) != want) fatal("C0144 : Error writing object file");
        offset += got;
        size -= got;
    }
}

void CodeFiles::discard(code_file& file) {
    // Must be set before fclose, whose flush would otherwise reach write_code and could create a
    // disk file just to delete it.
    file.closing = true;
    if (file.stream) std::fclose(file.stream);
    file.stream = nullptr;
    if (file.disk) std::fclose(file.disk);
    file.disk = nullptr;
    std::string().swap(file.memory);
    // A file that stayed in memory has no name and nothing to unlink. With name and streams
    // cleared, a second discard has nothing to do, as when the destructor runs after
    // finish_code_file.
    if (!file.name.empty()) {
        ::unlink(file.name.c_str());
        untrack_temporary(file.name);
        file.name.clear();
    }
}

void CodeFiles::remove_code_files() {
    while (!temps_.empty()) {
        discard(*temps_.back());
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
