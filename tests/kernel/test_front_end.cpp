/*
 * Supplies the hooks that the kernel calls on its front end, all working on one shared
 * TestFrontEnd object. Message hooks append to its output, textio_read_line consumes its input,
 * and the trace hooks add and remove entries in its displayed list. Others do nothing, pass the
 * call on or return a fixed answer.
 */
#include "test_front_end.h"

#include "kernel/commands/watch_records.h"
#include "kernel/front_end.h"
#include "kernel/runtime.h"

TestFrontEnd& test_front_end() {
    static TestFrontEnd front;
    return front;
}

void textio_write_line(const char* text) { test_front_end().output += std::string(text) + "\n"; }

char* textio_read_line() {
    std::string& in = test_front_end().input;
    size_t n = in.find('\n');
    // The newline stays on the returned line; a last line without one is taken whole, and empty
    // input gives an empty string.
    n = n == std::string::npos ? in.size() : n + 1;
    // A longer line comes in pieces: 300 characters give 255, then 45.
    if (n > 255) n = 255;
    std::string line = in.substr(0, n);
    in.erase(0, n);
    return sim_strdup(line.c_str());
}

void error_message(const char* text) {
    test_front_end().output += "Error " + std::string(text) + ".\n";
}

void fatal_error(const char* text) {
    // The text is stored before the throw, so a test can still read it after catching the error.
    test_front_end().output += std::string(text) + ".\n";
    throw FatalError(text);
}

void api_error(const char* text) {
    test_front_end().output += "Error: " + std::string(text) + "\n";
}

void api_run_for(const sim_time*) {}

FILE* search_open(const char* name, const char* mode, paths::opened_files accept) {
    return search_file(name, mode, nullptr, nullptr, accept);
}

std::optional<std::string> search_path(const char* name) { return search_file_path(name); }

void set_watch_trace(interface_t*, int, int) {}

void mark_browser_signal(interface_t*, int) {}

interface_t* hex_signal_of(interface_t* node) { return node; }

void* find_linked_symbol(const char*) { return nullptr; }

int add_trace_entry(watch_history* history, const char* name, simtype*, int, int, int,
                    const int32_t*) {
    test_front_end().displayed.emplace_back(history, name);
    return 1;
}
int add_ax_trace_entry(watch_history* history, const char* name, int) {
    test_front_end().displayed.emplace_back(history, name);
    return 1;
}
int remove_trace_entries(watch_history* history) {
    auto& d = test_front_end().displayed;
    const size_t before = d.size();
    std::erase_if(d, [&](const auto& p) { return p.first == history; });
    return d.size() != before;
}
void free_history(watch_history* history) { *history = watch_history{}; }
int run_event_callback(int (*eval)(void*), void* callback) { return eval(callback); }
