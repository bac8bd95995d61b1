// The second and third parts of the executable stream, read by the kernel's
// initialisation: the kernel records and the process start lists.
#pragma once

#include <cstdint>
#include <functional>

class ExeStream;

// Reads kernel records (debug lines, type tables) up to the end record and
// resolves the type descriptors. An unknown tag or an early end of file is
// the fatal "S0001 : Internal error: init_kernel".
void read_kernel_records(ExeStream& s);

// Reads the process start lists. `start` is called with the image offset of
// each process entry and, for list 2, the image offset of its instance data
// (null for list 1); `halted` is asked before the lists and after each
// process. When a halt cuts the lists short, the rest up to the final end
// mark is read and dropped.
void read_start_lists(ExeStream& s,
                      const std::function<void(uint32_t entry, const uint32_t* instance)>& start,
                      const std::function<bool()>& halted);
