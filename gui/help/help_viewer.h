// The help viewer: a frame with Home and Previous tools over a canvas that
// draws help pages found by the program's file search.
#pragma once

#include <wx/string.h>

#include <functional>

class wxFrame;

// How the viewer reports a page or picture it cannot open.  The main
// program shows a message and stays on the page shown; the viewer alone
// ends the program.
void set_help_error_handler(std::function<void(const wxString&)> handler);

// Opens (or brings back) the viewer with the title, on `page` or "home".
wxFrame* show_help(const wxString& title, const char* page = nullptr);
