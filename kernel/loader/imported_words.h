// Kernel words that compiled code reaches through data imports; the loader
// binds their addresses, the process switch and signal assignment use them.
#pragma once

#include <cstdint>

struct ImportedWords {
    void* current_process = nullptr;   // import 1: the sim_process being run
    void* current_deferred = nullptr;  // import 2: the current deferred-assignment record
    uint32_t kernel_stack = 0;         // import 24
    uint32_t resume_copy_size = 0;     // import 25
    void* instance_data = nullptr;     // import 26
};
