// The Tcl console "Tcl Prompt" and the "Tk" page: the program's one Tcl
// interpreter, with the simulator's commands and Tk embedded in a page of
// the main frame.  Everything here runs on the GUI thread.
#pragma once

#include <string>

struct Tcl_Interp;
class CFrameProxy;
class wxWindow;

// The main frame's pages, where the "Tk" page goes.
void set_page_interface(CFrameProxy* pages);

// Makes the console, its interpreter and the Tk page when they are missing.
void open_console();
// "T&cl Console": shows or hides the console frame.
void show_console(bool show);
// Sources a file into the interpreter, noted in the transcript.
void source_script(const std::string& file);
// Before every load and reload: an empty transcript and a new interpreter,
// without the handlers and callbacks of the old one.
void remake_interpreter();
bool console_exists();
// The main frame's close.
void destroy_console();
// After every run and step.
void refresh_console_handlers();
// A Tcl command's error, "Error: %s" in the transcript.
void console_error(const std::string& text);
// The interpreter, null before the console is made.
Tcl_Interp* console_interpreter();
// Gives a window of ours the keyboard while Tk may hold it.
void focus_x_window(wxWindow* window);
// Gives Tk the keyboard (the Tk page is selected or clicked), or the GTK
// top-level back.
void give_tk_focus(bool to_tk);
