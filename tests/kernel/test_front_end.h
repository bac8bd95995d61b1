// The front end of the kernel unit tests: the hooks write what the batch
// programs would print into a buffer, and a fatal error throws FatalError
// (no design frames are on the stack in these tests).
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TestFrontEnd {
    std::string output;  // hook output, formatted as the batch programs print it
    std::string input;   // console input served by textio_read_line
    // Histories the kernel announced and has not taken back, with names.
    std::vector<std::pair<const void*, std::string>> displayed;

    void reset() {
        output.clear();
        input.clear();
    }
};

TestFrontEnd& test_front_end();
