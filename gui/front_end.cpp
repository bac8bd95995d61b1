// orvwin's front-end hooks: kernel output goes to windows and message boxes.
#include <wx/textdlg.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "gui/app.h"
#include "gui/main_frame.h"
#include "gui/waves/waves_state.h"
#include "kernel/kernel.h"
#include "kernel/front_end.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/runtime.h"
#include "kernel/commands/watch_records.h"

void textio_write_line(const char* text) {
    if (FrameClass2* frame = wxGetApp().main_frame()) frame->textio_output(text);
}

char* textio_read_line() {
    std::string line;
    if (FrameClass2* frame = wxGetApp().main_frame()) line = frame->read_textio_input();
    return sim_strdup(line.c_str());
}

void error_message(const char* text) { show_message(wxString::FromUTF8(text)); }

// No kernel operation runs from this front end yet, so no operation can be
// ended and resumed: a fatal error ends the program.
void fatal_error(const char* text) { fatal_message(wxString::FromUTF8(text)); }

void api_error(const char* text) { show_message("Error: " + wxString::FromUTF8(text)); }

void api_run_for(const sim_time*) { show_message("No executable loaded."); }

FILE* search_open(const char* name, const char* mode) {
    return search_file(name, mode, nullptr, "help");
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
