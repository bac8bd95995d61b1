// orvwin's front-end hooks: kernel output goes to windows and message boxes,
// through the run control's pipes when the kernel thread asks.
#include <cstdlib>
#include <optional>
#include <string>

#include "gui/app.h"
#include "gui/console/tcl_console.h"
#include "gui/main_frame.h"
#include "gui/waves/waves_state.h"
#include "gui/run/simulator.h"
#include "kernel/cancel_guard.h"
#include "kernel/commands/watch_records.h"
#include "kernel/front_end.h"
#include "kernel/kernel.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/recovery.h"
#include "kernel/runtime.h"

// The kernel's requests allocate: design code that calls them is not
// cancelled halfway through.
void textio_write_line(const char* text) {
    without_cancellation([&] {
        if (Simulator* sim = simulator()) sim->control().textio_write_line(text);
    });
}

// The line typed, with its line end as the console gives it.
char* textio_read_line() {
    return without_cancellation([&] {
        std::string line;
        if (Simulator* sim = simulator()) line = sim->control().textio_read_line() + "\n";
        return sim_strdup(line.c_str());
    });
}

void error_message(const char* text) {
    without_cancellation([&] {
        if (Simulator* sim = simulator())
            sim->control().error_message(text);
        else
            show_message(wxString::FromUTF8(text));
    });
}

// The kernel operation in progress ends; the design is defunct until it is
// loaded again.  Outside every operation the program ends.
void fatal_error(const char* text) {
    if (!current_recovery_point) fatal_message(wxString::FromUTF8(text));
    error_message(text);
    kernel().state = STATE_DEFUNCT;
    return_to_recovery_point();
}

void api_error(const char* text) { console_error(text); }

void api_run_for(const sim_time* duration) {
    if (Simulator* sim = simulator()) sim->run_duration(*duration);
}

FILE* search_open(const char* name, const char* mode, paths::opened_files accept) {
    return search_file(name, mode, nullptr, "help", accept);
}

std::optional<std::string> search_path(const char* name) {
    if (std::optional<std::string> path = search_file_path(name)) return path;
    std::string found;
    if (FILE* file = search_file(name, "r", &found, "help")) {
        fclose(file);
        return found;
    }
    return std::nullopt;
}

namespace {

void refresh_after(int watch) {
    WavesState& w = waves();
    const auto& repaint = watch ? w.watches_changed : w.traces_changed;
    if (repaint) repaint();
    if (w.marks_changed) w.marks_changed();
}

bool has_record(const std::string& name, int watch) {
    for (const auto& r : kernel().watches.records)
        if (r->name == name && bool(r->flags & KW_TRACE) == !watch) return true;
    return false;
}

}  // namespace

void set_watch_trace(interface_t* node, int watch, int on) {
    const std::string name = kwatch_name(node);
    if (on)
        add_kwatch(node, watch);
    else
        remove_kwatch(name.c_str(), watch);
    if (BrowserSignal* s = find_model_entry(waves().model.get(), name))
        s->marks[watch ? COLUMN_WATCH : COLUMN_TRACE] = on;
    refresh_after(watch);
}

// A setup-file line is about to make a record: the signal's entries are
// marked, and a record of that kind made before goes, so that reading a
// configuration again keeps one record per signal and kind.
void mark_browser_signal(interface_t* node, int watch) {
    const std::string name = kwatch_name(node);
    if (has_record(name, watch)) remove_kwatch(name.c_str(), watch);
    if (!waves().model) return;
    for_each_signal(*waves().model, [&](BrowserSignal& s) {
        if (s.node == node || hex_signal_node(s.node) == node)
            s.marks[watch ? COLUMN_WATCH : COLUMN_TRACE] = 1;
    });
}

interface_t* hex_signal_of(interface_t* node) { return hex_signal_node(node); }

void* find_linked_symbol(const char*) { return nullptr; }

// Tcl belongs to the GUI thread: a callback met on the kernel thread is run
// there through the run control.
int run_event_callback(int (*eval)(void*), void* callback) {
    if (Simulator* sim = simulator()) return sim->control().run_callback(eval, callback);
    return eval(callback);
}
