// Debug line tables: code addresses of the compiled design to source lines
// and statement kinds.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

class ExeStream;

struct line_table {
    int32_t file_id = 0;  // identifier id of the source file name
    uint32_t count = 0;
    uintptr_t lowest = 0;
    uintptr_t highest = 0;
    std::vector<uintptr_t> addresses;  // end address of each statement
    std::vector<int32_t> lines;
    std::vector<uint8_t> kinds;
    line_table* next = nullptr;
};

struct DebugLineState {
    line_table* tables = nullptr;  // newest file first
    std::unordered_map<int32_t, line_table*> by_file;
};

void read_debug_lines(ExeStream& s);
void clear_debug_lines();
bool have_debug_lines();
// File names of the tables whose file id is not 0, in list order.
std::vector<const char*> debug_source_files();
// Distance from `address` to the nearest entry at or after it, or -1.
int64_t nearest_line_entry(uintptr_t address, const line_table* t, uint32_t* index);
// The entry of the statement that `address` lies in (the entry that ends
// it), as address_to_line chooses it.
bool find_line_entry(uintptr_t address, const line_table** table, uint32_t* index);
bool address_to_line(uintptr_t address, int* line, const char** file, int* kind);
// Start address of the first statement at or after "file:line", or -1.
intptr_t position_to_address(const char* position, const char** file, int* line);
