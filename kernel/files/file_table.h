// The file table's records: one entry per file object, with the element
// type that a binary file's type header describes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <vector>

struct simtype;

// The element type of a binary file as its type header describes it.
struct FileType {
    struct Range {
        int32_t ascending;
        int32_t low;
        int32_t high;
    };
    uint32_t kind = 0;  // vx::TypeKind, never a reference
    uint32_t flags = 0;
    std::vector<int32_t> literals;     // enumeration
    std::vector<int32_t> field_names;  // record
    std::vector<FileType> fields;
    int32_t dims = 0;                   // arrays
    std::vector<Range> ranges;          // constrained array
    std::unique_ptr<FileType> element;  // arrays
};

enum FileMode : int32_t {
    FILE_MODE_CONSOLE = 0,  // std_output's own entry
    FILE_MODE_READ = 1,
    FILE_MODE_WRITE = 2,
    FILE_MODE_APPEND = 3,
};

// Open kinds of declare_vhdl_file: the mode in the low two bits.
enum FileOpenKind : int32_t {
    OPEN_KIND_MODE_MASK = 3,
    OPEN_KIND_DEFERRED = 16,
};

// FILE_OPEN_STATUS values.
enum FileOpenStatus : uint8_t {
    OPEN_OK = 0,
    STATUS_ERROR = 1,
    NAME_ERROR = 2,
};

// One file object.
struct vhdl_file {
    int32_t number = 0;
    std::string name;  // empty for std_input and std_output
    int32_t mode = FILE_MODE_READ;
    bool open = false;
    std::unique_ptr<FileType> file_type;  // the type header's element type
    simtype* declared = nullptr;          // element type of the file type, or none (TEXTIO)
    FILE* stream = nullptr;
    uint64_t size = 0;           // bytes, taken when opened for reading or appending
    uint64_t position = 0;       // bytes read or written since opening
    bool console_ended = false;  // std_input: the console gave its last line
    bool write_failed = false;   // a write failed and was reported; later ones are dropped
};

// The file table, newest first.
struct VhdlFileState {
    std::list<vhdl_file> table;
    int32_t last_number = 2;
};
