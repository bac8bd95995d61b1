/*
 * Keeps one Tcl interpreter behind a console frame and embeds Tk's main window in a page of the
 * main frame. A typed line or a sourced file is evaluated in that interpreter, and its result goes
 * to the transcript. The windows and page ids sit in one shared state object, which the free
 * functions test before use, so many of them do nothing until open_console has run. The pages have
 * to be set before the console is first opened, because the Tk page is made together with the
 * console. Replacing the interpreter also loses Tk, which is then embedded again in the same page.
 */
#include "gui/console/tcl_console.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <tcl.h>
#include <tk.h>

#include <cstdio>

#include "gui/app.h"
#include "gui/multi_page_frame.h"
#include "gui/test_log.h"
#include "gui/text_window.h"
#include "kernel/commands/signal_api.h"
#include "kernel/commands/tcl_commands.h"
#include "kernel/kernel.h"
#include "paths/paths.h"

namespace {

constexpr size_t kTranscriptLines = 50;
constexpr int kEntryHeight = 40;

// GDK's functions are reached in the GTK libraries wx has loaded: only
// the X window id of a panel is needed of them.
unsigned long x_window_of(wxWindow* window) {
    using WidgetWindow = void* (*)(void*);
    using WindowXid = unsigned long (*)(void*);
    // Both symbols are looked up once, on the first call. When either is missing, the function
    // returns 0, which callers treat as "no X window".
    static auto widget_window = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static auto window_xid = reinterpret_cast<WindowXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    if (!widget_window || !window_xid || !window->GetHandle()) return 0;
    void* gdk_window = widget_window(window->GetHandle());
    return gdk_window ? window_xid(gdk_window) : 0;
}

// Tk's main window never asks the embedding window for another size.
void identity_request(ClientData, Tk_Window) {}
void identity_lost_slave(ClientData, Tk_Window) {}
// Tk calls the request procedure when the managed window asks for a size. As it does nothing, the
// size set by fit_tk stands.
const Tk_GeomMgr kIdentity = {"Identity", identity_request, identity_lost_slave};

class CTkPage;

class CTclConsole : public wxFrame {
public:
    CTclConsole();
    ~CTclConsole() override;

    Tcl_Interp* interp = nullptr;
    CTextWin* transcript = nullptr;
    wxTextCtrl* entry = nullptr;

private:
    void on_size(wxSizeEvent& event);
    void on_enter(wxCommandEvent&);
    void on_close(wxCloseEvent& event);
    void on_activate(wxActivateEvent& event);

    wxPanel* entry_panel_ = nullptr;
};

// The X window Tk's main window is embedded in.
class CTkPage : public wxPanel {
public:
    explicit CTkPage(wxWindow* parent)
        : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(292, 206), wxBORDER_NONE, "TkWin") {
        SetBackgroundColour(gui_grey());
        Bind(wxEVT_SIZE, &CTkPage::on_size, this);
        Bind(wxEVT_LEFT_DOWN, [](wxMouseEvent& event) {
            give_tk_focus(true);
            event.Skip();
        });
    }

    void fit_tk();

private:
    void on_size(wxSizeEvent& event) {
        fit_tk();
        event.Skip();
    }
};

struct ConsoleState {
    CFrameProxy* pages = nullptr;
    CTclConsole* console = nullptr;
    CTkPage* tk_page = nullptr;
    // -1 while there is no Tk page; destroy_console tests this before it removes one.
    PageId tk_page_id = -1;
    // Outlives a change of interpreter: the page is attached once, and later embeddings just refit
    // Tk in it.
    bool tk_page_attached = false;
};

ConsoleState state;

void append(const std::string& text) {
    if (!state.console) return;
    state.console->transcript->append_text(text, true);
    // The log gets the text without its trailing newlines: for "source a.tcl\n" the last other
    // character is at 11, so 12 characters are kept. For text that is empty or all newlines, npos
    // + 1 wraps to 0 and nothing is kept.
    test_log("transcript " + text.substr(0, text.find_last_not_of('\n') + 1));
}

Tcl_Interp* make_interpreter() {
    Tcl_Interp* interp = Tcl_CreateInterp();
    const RuntimeState& rt = kernel().runtime;
    if (rt.have_program_dir) {
        std::string library = paths::join_path(rt.program_dir, "lib/tcl8.0");
        struct stat info;
        // The variable has to be set before Tcl_Init, which looks for its start-up script there.
        // Without the directory, Tcl's own search decides.
        if (stat(library.c_str(), &info) == 0)
            Tcl_SetVar(interp, "tcl_library", library.c_str(), TCL_GLOBAL_ONLY);
    }
    Tcl_Init(interp);
    init_sim_commands(interp);
    return interp;
}

// Null until Tk_Init has succeeded for the current interpreter, so it also serves as the test for
// whether Tk is embedded.
Tk_Window tk_main_window() {
    return state.console && state.console->interp ? Tk_MainWindow(state.console->interp) : nullptr;
}

void CTkPage::fit_tk() {
    Tk_Window main = tk_main_window();
    // Size events can reach the page before Tk is in it.
    if (!main) return;
    const wxSize size = GetClientSize();
    Tk_UnmapWindow(main);
    Tk_ResizeWindow(main, size.x, size.y);
    Tk_GeometryRequest(main, size.x, size.y);
    Tk_MapWindow(main);
}

// Tk's main window inside the Tk page, in the GUI's grey.
void embed_tk() {
    Tcl_Interp* interp = state.console->interp;
    const unsigned long xid = x_window_of(state.tk_page);
    char use[64];
    std::snprintf(use, sizeof use, "-use 0x%lx", xid);
    // Tk_Init takes its options from the global argv, so the window id must be there first. An id
    // of 0x2a00007 gives "-use 0x2a00007".
    Tcl_SetVar(interp, "argv", use, TCL_GLOBAL_ONLY);
    // After a failure here the interpreter still has no main window, so the next open_console
    // tries again.
    if (xid == 0 || Tk_Init(interp) != TCL_OK) {
        const char* result = Tcl_GetStringResult(interp);
        if (*result) show_message(wxString::FromUTF8(result));
        return;
    }
    // Takes over the geometry of the main window; from here on the page alone decides its size.
    Tk_ManageGeometry(Tk_MainWindow(interp), &kIdentity, nullptr);
    const wxColour grey = gui_grey();
    // Room for '#', six hex digits and the terminator.
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", grey.Red(), grey.Green(), grey.Blue());
    Tcl_Eval(interp, (std::string(". configure -background ") + colour).c_str());
    Tcl_Eval(interp, (std::string("option add *background ") + colour).c_str());
    // With a new interpreter the page is already in its place, and its fresh main window needs
    // only the page's size.
    if (state.tk_page_attached) {
        state.tk_page->fit_tk();
    } else {
        state.pages->AttachWindow(state.tk_page_id, state.tk_page);
        state.tk_page_attached = true;
    }
    drain_tcl_events();
}

CTclConsole::CTclConsole()
    : wxFrame(nullptr, wxID_ANY, "Tcl Prompt", wxDefaultPosition, wxSize(500, 300),
              wxDEFAULT_FRAME_STYLE, "Tcl_Prompt") {
    SetBackgroundColour(gui_grey());
    transcript = new CTextWin(this, "Transcript");
    transcript->set_background_colour(gui_grey());
    transcript->set_follow(true);
    transcript->set_limit(kTranscriptLines);
    entry_panel_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "Entry");
    entry_panel_->SetBackgroundColour(gui_grey());
    new wxStaticText(entry_panel_, wxID_ANY, ">", wxPoint(5, 10));
    entry = new wxTextCtrl(entry_panel_, wxID_ANY, "", wxPoint(20, 5), wxDefaultSize, wxTE_PROCESS_ENTER);
    entry->Bind(wxEVT_TEXT_ENTER, &CTclConsole::on_enter, this);
    // Bound after the children are made, because on_size uses the transcript, the panel and the
    // entry without testing them.
    Bind(wxEVT_SIZE, &CTclConsole::on_size, this);
    Bind(wxEVT_CLOSE_WINDOW, &CTclConsole::on_close, this);
    Bind(wxEVT_ACTIVATE, &CTclConsole::on_activate, this);
    interp = make_interpreter();
    entry->SetFocus();
}

CTclConsole::~CTclConsole() {
    if (interp) {
        // The handlers registered for this interpreter go first, while it still exists.
        forget_interpreter_handlers(interp);
        Tcl_DeleteInterp(interp);
    }
}

void CTclConsole::on_size(wxSizeEvent& event) {
    const wxSize client = GetClientSize();
    // A client area of 500 by 300 gives a transcript 260 high, the entry panel at y 260 and an
    // entry 500 * 9 / 10 - 20 = 430 wide. The transcript keeps a height of at least 1 in a very
    // low window.
    transcript->SetSize(0, 0, client.x, std::max(1, client.y - kEntryHeight));
    entry_panel_->SetSize(0, client.y - kEntryHeight, client.x, kEntryHeight);
    entry->SetSize(20, 5, client.x * 9 / 10 - 20, -1);
    event.Skip();
}

void CTclConsole::on_enter(wxCommandEvent&) {
    const std::string line = entry->GetValue().ToStdString();
    append("% " + line);
    Tcl_Eval(interp, line.c_str());
    // The result is the command's value or, after an error, its message; both are shown the same
    // way.
    append(Tcl_GetStringResult(interp));
    entry->Clear();
    test_log("transcript lines " + std::to_string(transcript->line_count()) + ", first " +
             transcript->lines().line(1).text);
    drain_tcl_events();
}

// Closing only hides: the transcript and the interpreter live on.
void CTclConsole::on_close(wxCloseEvent& event) {
    // A close that cannot be vetoed goes on to the default handling, which destroys the frame.
    if (event.CanVeto()) {
        event.Veto();
        Hide();
    } else {
        event.Skip();
    }
}

void CTclConsole::on_activate(wxActivateEvent& event) {
    if (event.GetActive()) entry->SetFocus();
    event.Skip();
}

}  // namespace

void set_page_interface(CFrameProxy* pages) {
    // Moving to other pages while a console exists starts a fresh interpreter; the first call just
    // stores the pointer.
    if (state.pages && state.pages != pages && state.console) remake_interpreter();
    state.pages = pages;
}

// Can be called repeatedly: existing windows are kept, and Tk is embedded whenever the current
// interpreter lacks it.
void open_console() {
    if (!state.console) {
        state.console = new CTclConsole();
        if (state.pages) {
            state.tk_page_id = state.pages->AddPage("Tk");
            state.tk_page = new CTkPage(state.pages->GetWindow(state.tk_page_id));
        }
    }
    if (state.tk_page && !tk_main_window()) embed_tk();
}

void show_console(bool show) {
    // Runs for hiding too, so the console exists afterwards in either case.
    open_console();
    state.console->Show(show);
    if (!show) return;
    state.console->Raise();
    state.console->entry->SetFocus();
    // SetFocus moves the focus within wx; the X focus may still be with Tk's window and has to be
    // fetched separately.
    focus_x_window(state.console);
}

void source_script(const std::string& file) {
    open_console();
    append("source " + file + "\n");
    Tcl_EvalFile(state.console->interp, file.c_str());
    append(Tcl_GetStringResult(state.console->interp));
    drain_tcl_events();
}

void remake_interpreter() {
    if (!state.console) return;
    state.console->transcript->clear_text();
    // The order matters: handlers are dropped while the old interpreter is valid, and Tk is
    // embedded once the new one is in the shared state, where embed_tk looks for it.
    forget_interpreter_handlers(state.console->interp);
    Tcl_DeleteInterp(state.console->interp);
    state.console->interp = make_interpreter();
    if (state.tk_page) embed_tk();
}

bool console_exists() { return state.console != nullptr; }

void destroy_console() {
    if (!state.console) return;
    if (state.pages && state.tk_page_id >= 0) state.pages->RemovePage(state.tk_page_id);
    state.tk_page = nullptr;
    state.tk_page_id = -1;
    state.tk_page_attached = false;
    // wx deletes the frame later, and its destructor then deletes the interpreter. Clearing the
    // pointer at once makes the other functions treat the console as gone.
    state.console->Destroy();
    state.console = nullptr;
}

void refresh_console_handlers() {
    if (state.console) run_refresh_handlers(state.console->interp);
}

void console_error(const std::string& text) {
    if (!state.console) return;
    state.console->transcript->append_line("Error: " + text, true);
    test_log("transcript Error: " + text);
}

Tcl_Interp* console_interpreter() { return state.console ? state.console->interp : nullptr; }

// Takes the keyboard from Tk's window for a window of ours.
void focus_x_window(wxWindow* window) {
    Tk_Window main = tk_main_window();
    unsigned long xid = x_window_of(window);
    // Without a Tk main window there is no focus to take back and no display to use.
    if (!main || !xid) return;
    XSetInputFocus(Tk_Display(main), xid, RevertToParent, CurrentTime);
    // Tk has its own connection to the X server, so the request is sent now and does not wait for
    // Tk's next event round.
    XFlush(Tk_Display(main));
}

// Tk cannot take the keyboard inside a foreign container by itself.
void give_tk_focus(bool to_tk) {
    Tk_Window main = tk_main_window();
    if (!main) return;
    Display* display = Tk_Display(main);
    if (to_tk) {
        // The wrapper is the parent of the main window's own X window.
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, Tk_WindowId(main), &root, &parent, &children, &count)) {
            // Xlib allocates the list of children, which must be freed although just the parent is
            // wanted.
            if (children) XFree(children);
            XSetInputFocus(display, parent, RevertToParent, CurrentTime);
            XFlush(display);
        }
    } else if (wxWindow* top = wxTheApp->GetTopWindow()) {
        focus_x_window(top);
    }
}
