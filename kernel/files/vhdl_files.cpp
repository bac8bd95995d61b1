// The file table, opening and closing files, and the binary READ and WRITE.
#include "kernel/files/vhdl_files.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "kernel/cancel_guard.h"
#include "kernel/front_end.h"
#include "kernel/loader/ident_table.h"
#include "kernel/reports.h"
#include "kernel/runtime.h"
#include "kernel/values/kernel_strings.h"
#include "kernel/values/simtype.h"

namespace {

// Keeps a table of VHDL files that callers address by number, and moves typed binary values
// between those files and memory. Declaring a file adds an entry, opens it unless opening is
// deferred, and returns its number; FILE_OPEN and FILE_CLOSE then reuse that entry until it is
// destroyed. Opening a disk file with a declared element type sets `file_type`, which binary reads
// and writes require before they touch the stream. init_vhdl_files must run before the first
// declaration, because it clears the table and sets where numbering starts.
constexpr int32_t kStdInput = 0;
constexpr int32_t kStdOutput = 1;

VhdlFileState& files() { return kernel().files; }

// line_to_cstring hands over a heap copy, so it is freed here once the std::string holds the
// characters.
std::string string_text(const uint32_t* argument) {
    char* text = line_to_cstring(argument);
    std::string s = text;
    std::free(text);
    return s;
}

// Case is ignored and the whole name must match: "STD_INPUT" is the console, "./std_input" an
// ordinary file.
bool named(const std::string& name, const char* console) {
    return strcasecmp(name.c_str(), console) == 0;
}

// Gives an empty string when getcwd fails, for instance when the path does not fit in 4096 bytes;
// report_not_opened then usually prints the name alone.
std::string working_directory() {
    std::string dir(4096, '\0');
    if (!getcwd(dir.data(), dir.size())) return "";
    dir.resize(std::char_traits<char>::length(dir.c_str()));
    return dir;
}

// "Could not open" with the working directory in front of a relative name.
void report_not_opened(const vhdl_file& f, bool always_with_directory) {
    std::string dir = working_directory();
    // A leading slash or a drive letter makes a name absolute. With working directory /work,
    // "data/in" is reported as /work/data/in, while "/data/in" and "c:in" stay as they are.
    bool relative = !f.name.empty() && f.name[0] != '/' && !(f.name.size() > 1 && f.name[1] == ':');
    if (always_with_directory || (!dir.empty() && relative))
        halt_with_message("S0005 : Could not open file " + dir + "/" + f.name);
    else
        halt_with_message("S0005 : Could not open file " + f.name);
}

// The size of a stream opened for reading; the stream is left at its start.
uint64_t stream_size(FILE* stream) {
    // A stream that cannot be sought counts as empty, so ENDFILE is true for it at once.
    if (std::fseek(stream, 0, SEEK_END) != 0) return 0;
    long size = std::ftell(stream);
    std::rewind(stream);
    return size > 0 ? uint64_t(size) : 0;
}

// Reads the type header of a file opened for reading or appending and
// compares it with the declared element type.
bool check_file_type(vhdl_file& f) {
    // Without a declared element type there is no header to read, and `file_type` stays null.
    if (!f.declared) return true;
    f.file_type = read_file_type(f);
    if (f.file_type && file_types_agree(*f.file_type, f.declared)) return true;
    f.file_type.reset();
    halt_with_message("S0008 : File type does not agree with type of " + f.name);
    return false;
}

void close_stream(vhdl_file& f) {
    FILE* stream = f.stream;
    // The pointer is cleared before anything can fail, so a second close finds nothing to do. The
    // console streams are only detached, never closed, as the whole process shares them.
    f.stream = nullptr;
    if (!stream || stream == stdin || stream == stdout) return;
    // fclose flushes buffered output, so a full disk may show up only here. It is reported for
    // files that were written, unless an earlier write has already reported a failure.
    if (std::fclose(stream) != 0 && f.mode != FILE_MODE_READ && !f.write_failed)
        halt_with_message("S0009 : Could not write file " + f.name);
}

// Opens a file by its mode.  Without a status place a failure is reported
// and halts the simulation; with one it becomes NAME_ERROR.
bool open_vhdl_file(vhdl_file& f, uint8_t* status) {
    // The entry is marked open before the attempt, so each failing path below has to clear the
    // flag again.
    f.open = true;
    f.size = f.position = 0;
    f.console_ended = f.write_failed = false;
    f.file_type.reset();
    // Returns false so that a case can end with `return failed(...)`. `created` picks the "create"
    // message; the other flag forces the directory into the "open" message.
    auto failed = [&](bool created, bool always_with_directory) {
        f.open = false;
        if (status)
            *status = NAME_ERROR;
        else if (created)
            halt_with_message("S0009 : Could not create file " + f.name);
        else
            report_not_opened(f, always_with_directory);
        return false;
    };
    switch (f.mode) {
    case FILE_MODE_READ:
        // The console has neither size nor header. It returns before `file_type` is set, so binary
        // READ rejects it.
        if (named(f.name, "std_input")) {
            f.stream = stdin;
            return true;
        }
        f.stream = search_open(f.name.c_str(), "rb");
        if (!f.stream) return failed(false, false);
        // The size has to be taken first: it leaves the stream at its start, where the type header
        // is read next.
        f.size = stream_size(f.stream);
        if (!check_file_type(f)) {
            close_stream(f);
            f.open = false;
            return false;
        }
        return true;
    case FILE_MODE_WRITE:
        if (named(f.name, "std_output")) {
            f.stream = stdout;
            return true;
        }
        f.stream = std::fopen(f.name.c_str(), "wb");
        if (!f.stream) return failed(true, false);
        if (f.declared) {
            // The header goes out before any value, so that a later open for reading or appending
            // can compare types.
            f.file_type = file_type_of(f.declared);
            if (!write_file_type(f, *f.file_type)) {
                close_stream(f);
                f.open = false;
                return false;
            }
        }
        return true;
    case FILE_MODE_APPEND: {
        if (named(f.name, "std_output")) {
            f.stream = stdout;
            return true;
        }
        // Appending first opens the file for reading to check its header. A missing file therefore
        // fails here and is not created by the "ab" open below.
        f.stream = std::fopen(f.name.c_str(), "rb");
        if (!f.stream) return failed(false, true);
        f.size = stream_size(f.stream);
        bool agree = check_file_type(f);
        std::fclose(f.stream);
        f.stream = nullptr;
        if (!agree) {
            f.open = false;
            return false;
        }
        f.stream = std::fopen(f.name.c_str(), "ab");
        if (!f.stream) return failed(true, false);
        // Position continues from the existing bytes: after 8 more bytes, a file of 100 stands at
        // 108.
        f.position = f.size;
        return true;
    }
    default: return failed(false, false);
    }
}

void close_vhdl_file(vhdl_file& f) {
    if (f.open) close_stream(f);
    f.open = false;
    // The entry itself stays in the table, so the same number can be opened again.
    f.file_type.reset();
}

// The element type named by a file type's descriptor.
simtype* file_element_type(simtype* file_type) {
    simtype* t = base_simtype(file_type);
    // For a file type the element is the designated type's base if it has one, else the base of
    // what that type designates. Other types are returned as their own base.
    if (t->kind == vx::TK_FILE && t->designated)
        return t->designated->base ? t->designated->base : base_simtype(t->designated->designated);
    return t;
}

// A linear search. The table is a std::list, so a pointer to an entry stays valid while others are
// added or erased.
std::list<vhdl_file>::iterator find_entry(int32_t number) {
    auto& table = files().table;
    for (auto it = table.begin(); it != table.end(); ++it)
        if (it->number == number) return it;
    return table.end();
}

// The entry of an open file, or null after reporting "(what)".
vhdl_file* open_file_for(int32_t number, const char* what) {
    vhdl_file* f = find_vhdl_file(number);
    // The `file_type` test also turns away console files and files declared without an element
    // type, even when they are open.
    if (!f || !f->open || !f->file_type) {
        error_message((std::string("S0016 : Invalid file descriptor (") + what + ")").c_str());
        return nullptr;
    }
    return f;
}

void read_value(int32_t number, uint8_t* place, int32_t* length) {
    vhdl_file* f = open_file_for(number, "Read");
    if (!f) return;
    // `length` is null for a plain READ. Both a position already at the end and a value cut short
    // give the same message.
    if (f->position >= f->size || !read_file_value(*f, *f->file_type, place, length))
        halt_with_message("S0010 : Read operation past end of " + f->name + " file");
}

}  // namespace

void init_vhdl_files() {
    VhdlFileState& s = files();
    s.table.clear();
    vhdl_file& in = s.table.emplace_front();
    in.number = kStdInput;
    in.mode = FILE_MODE_READ;
    in.open = true;
    in.stream = stdin;
    vhdl_file& out = s.table.emplace_front();
    out.number = kStdOutput;
    out.mode = FILE_MODE_CONSOLE;
    out.open = true;
    out.stream = stdout;
    // Declarations increment before use, so the first declared file gets number 3.
    s.last_number = 2;
}

void close_vhdl_files() {
    auto& table = files().table;
    while (!table.empty()) {
        // Each entry leaves the table before it is closed, so the loop ends even if a close
        // reports a failure.
        vhdl_file f = std::move(table.front());
        table.pop_front();
        close_vhdl_file(f);
    }
    init_vhdl_files();
}

vhdl_file* find_vhdl_file(int32_t number) {
    auto it = find_entry(number);
    return it == files().table.end() ? nullptr : &*it;
}

bool is_console(const vhdl_file& f) { return f.stream == stdin || f.stream == stdout; }

bool write_file_bytes(vhdl_file& f, const void* data, size_t size) {
    if (f.write_failed) return false;
    // A size of 0 succeeds without touching the stream. Position advances only after a complete
    // write.
    if (size && std::fwrite(data, 1, size, f.stream) != size) {
        f.write_failed = true;
        halt_with_message("S0009 : Could not write file " + f.name);
        return false;
    }
    f.position += size;
    return true;
}

ORV_FILE_SERVICE int32_t declare_vhdl_file(const uint32_t* name, int32_t open_kind,
                                           const uint32_t* type_name) {
    return without_cancellation([&]() -> int32_t {
        VhdlFileState& s = files();
        auto it = s.table.emplace(s.table.begin());
        vhdl_file& f = *it;
        f.number = ++s.last_number;
        f.mode = open_kind & OPEN_KIND_MODE_MASK;
        if (type_name)
            f.declared =
                file_element_type(find_simtype(find_ident(string_text(type_name).c_str()), 0, 1));
        // A deferred file keeps its entry and number but has no name yet; FILE_OPEN supplies one
        // later.
        if (open_kind & OPEN_KIND_DEFERRED) return f.number;
        f.name = string_text(name);
        if (open_vhdl_file(f, nullptr)) return f.number;
        // A failed open takes the entry out again and returns -1. The number it used is not given
        // out again.
        s.table.erase(it);
        return -1;
    });
}

ORV_FILE_SERVICE int32_t destroy_vhdl_file(int32_t number) {
    return without_cancellation([&]() -> int32_t {
        auto it = find_entry(number);
        if (it == files().table.end()) {
            error_message("S0016 : Invalid file descriptor (Close)");
            return 0;
        }
        vhdl_file f = std::move(*it);
        files().table.erase(it);
        if (!is_console(f)) close_vhdl_file(f);
        return 1;
    });
}

ORV_FILE_SERVICE void vhdl_read(int32_t number, uint8_t* place) {
    without_cancellation([&] {
        read_value(number, place, nullptr);
    });
}

ORV_FILE_SERVICE void vhdl_read_length(int32_t number, uint8_t* place, int32_t* length) {
    without_cancellation([&] {
        read_value(number, place, length);
    });
}

ORV_FILE_SERVICE void vhdl_write(int32_t number, const uint8_t* place) {
    without_cancellation([&] {
        if (vhdl_file* f = open_file_for(number, "Write")) write_file_value(*f, *f->file_type, place);
    });
}

ORV_FILE_SERVICE int32_t vhdl_endfile(int32_t number) {
    return without_cancellation([&]() -> int32_t {
        vhdl_file* f = find_vhdl_file(number);
        // An unknown or closed file counts as ended, and so does one opened for writing or
        // appending below.
        if (!f || !f->open) return 1;
        // Console input has no known size, so its end comes from a flag instead of from the
        // position.
        if (f->stream == stdin) return f->console_ended;
        if (f->mode != FILE_MODE_READ) return 1;
        return f->position >= f->size;
    });
}

ORV_FILE_SERVICE void vhdl_file_close(int32_t number) {
    without_cancellation([&] {
        vhdl_file* f = find_vhdl_file(number);
        if (!f) {
            error_message("S0016 : Invalid file descriptor (FILE_CLOSE)");
            return;
        }
        close_vhdl_file(*f);
    });
}

ORV_FILE_SERVICE void vhdl_file_open(int32_t number, const uint32_t* name, int32_t open_kind) {
    without_cancellation([&] {
        vhdl_file* f = find_vhdl_file(number);
        if (!f) {
            error_message("S0016 : Invalid file descriptor (FILE_OPEN)");
            return;
        }
        if (f->open) {
            error_message("S0028 : File already open (FILE_OPEN)");
            return;
        }
        f->name = string_text(name);
        // Open kinds here start one below the file modes, so kind 0 becomes mode 1. Declarations
        // pass the mode itself in the low bits.
        f->mode = open_kind + 1;
        open_vhdl_file(*f, nullptr);
    });
}

ORV_FILE_SERVICE void vhdl_file_open_status(uint8_t* status, int32_t number, const uint32_t* name,
                                            int32_t open_kind) {
    without_cancellation([&] {
        *status = OPEN_OK;
        vhdl_file* f = find_vhdl_file(number);
        if (!f) {
            error_message("S0016 : Invalid file descriptor (FILE_OPEN)");
            return;
        }
        // An open file is reported through the status alone, and its name, mode and stream stay
        // untouched.
        if (f->open) {
            *status = STATUS_ERROR;
            return;
        }
        f->name = string_text(name);
        f->mode = open_kind + 1;
        open_vhdl_file(*f, status);
    });
}
