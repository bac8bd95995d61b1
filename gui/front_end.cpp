// orvwin's front-end hooks: kernel output goes to windows and message boxes.
#include <wx/textdlg.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "gui/app.h"
#include "gui/console/tcl_console.h"
#include "gui/main_frame.h"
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

void api_error(const char* text) { console_error(text); }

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

void set_watch_trace(interface_t* node, int watch, int on) {
    if (on)
        add_kwatch(node, watch);
    else
        remove_kwatch(node->name, watch);
}

// The signal browser is not built yet: there is nothing to mark.
void mark_browser_signal(interface_t*, int) {}

interface_t* hex_signal_of(interface_t* node) { return hex_signal_node(node); }

void* find_linked_symbol(const char*) { return nullptr; }
