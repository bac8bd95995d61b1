// VHDL files: the file table, opening by mode with std_input and std_output
// standing for the console, binary values behind a type header, FILE_OPEN
// and FILE_CLOSE.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/files/file_table.h"
#include "kernel/kernel.h"

void init_vhdl_files();
// Closes every file (reporting a write that failed) and starts a new table.
void close_vhdl_files();
vhdl_file* find_vhdl_file(int32_t number);
// True for std_input and std_output and files opened under those names.
bool is_console(const vhdl_file& f);
// Writes bytes to a file's stream; the first failed write is reported and
// halts, later writes to the file are dropped.
bool write_file_bytes(vhdl_file& f, const void* data, size_t size);

#define ORV_FILE_SERVICE extern "C" ORV_SERVICE

ORV_FILE_SERVICE int32_t declare_vhdl_file(const uint32_t* name, int32_t open_kind,
                                           const uint32_t* type_name);
ORV_FILE_SERVICE int32_t destroy_vhdl_file(int32_t number);
ORV_FILE_SERVICE void vhdl_read(int32_t number, uint8_t* place);
ORV_FILE_SERVICE void vhdl_read_length(int32_t number, uint8_t* place, int32_t* length);
ORV_FILE_SERVICE void vhdl_write(int32_t number, const uint8_t* place);
ORV_FILE_SERVICE int32_t vhdl_endfile(int32_t number);
ORV_FILE_SERVICE void vhdl_file_close(int32_t number);
ORV_FILE_SERVICE void vhdl_file_open(int32_t number, const uint32_t* name, int32_t open_kind);
ORV_FILE_SERVICE void vhdl_file_open_status(uint8_t* status, int32_t number, const uint32_t* name,
                                            int32_t open_kind);

// Type headers and binary values (file_types.cpp).
std::unique_ptr<FileType> file_type_of(simtype* t);
bool write_file_type(vhdl_file& f, const FileType& t);
std::unique_ptr<FileType> read_file_type(vhdl_file& f);
bool file_types_agree(const FileType& file, simtype* declared);
bool write_file_value(vhdl_file& f, const FileType& t, const uint8_t* place);
// Reads a value; false at an early end of the file.  `length` (or null)
// gets the file's element count of an array with run-time bounds.
bool read_file_value(vhdl_file& f, const FileType& t, uint8_t* place, int32_t* length);
