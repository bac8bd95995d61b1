/*
 * Builds the main window and turns what the user does in it into simulator, waveform and
 * configuration actions. setup_main_frame puts up the tool bar, menus, status bar and the TextIO,
 * Watch and Trace pages, then applies the saved layout. Menu choices, tool clicks other than
 * zooming and the commands of the chained handlers meet in OnMenuCommand. FrameClass2 extends
 * COrvFrame by overriding its hooks: it adds its own items and a source window, handles their
 * commands and passes the rest to the base. Its OnClose saves the layout, takes the pages down and
 * ends the main loop.
 */
#include "gui/main_frame.h"

#include <wx/textdlg.h>

#include <optional>

#include "gui/app.h"
#include "gui/chain_handler.h"
#include "gui/console/tcl_console.h"
#include "gui/help/help_viewer.h"
#include "gui/source/source_view.h"
#include "gui/run/simulator.h"
#include "gui/menu_ids.h"
#include "gui/model/resource_file.h"
#include "gui/model/time_value.h"
#include "gui/test_log.h"
#include "gui/text_window.h"
#include "gui/tool_pictures.h"
#include "kernel/loader/debug_lines.h"
#include "gui/waves/signal_browser.h"
#include "gui/waves/trace_window.h"
#include "gui/waves/wave_commands.h"
#include "gui/waves/waves_state.h"
#include "kernel/kernel.h"
#include "kernel/runtime.h"

namespace {

constexpr char kSection[] = "orvwin";
constexpr int kStatusFields = 3;

}  // namespace

// Asks for a time in a modal dialog that starts with the given one, split into number and unit.
// Returns text such as "10 ns" for the caller to parse and check, or nothing when the dialog is
// not closed with Ok.
std::optional<wxString> ask_time_value(wxWindow* parent, const wxString& title, sim_time time) {
    TimeValueText value = split_time_value(time);
    if (value.unit == "sec") {  // the choice ends at ms
        // Three more zeros turn 2 sec into 2000 ms.
        value.number += "000";
        value.unit = "ms";
    }
    wxDialog dialog(parent, wxID_ANY, title, wxPoint(300, 300), wxDefaultSize,
                    wxDEFAULT_DIALOG_STYLE, "dialogBox");
    dialog.SetBackgroundColour(gui_grey());
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(&dialog, wxID_ANY, "Time value: "), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 4);
    auto* text = new wxTextCtrl(&dialog, wxID_ANY, value.number, wxDefaultPosition,
                                wxSize(dialog.GetCharWidth() * 11, -1), wxTE_PROCESS_ENTER,
                                wxDefaultValidator, "text");
    row->Add(text, 0, wxALL, 4);
    wxArrayString units;
    for (const char* unit : {"fs", "ps", "ns", "us", "ms"}) units.Add(unit);
    auto* choice = new wxChoice(&dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, units, 0,
                                wxDefaultValidator, "choice");
    choice->SetStringSelection(value.unit);
    row->Add(choice, 0, wxALL, 4);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(&dialog, wxID_OK, "Ok"), 0, wxALL, 4);
    buttons->Add(new wxButton(&dialog, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    column->Add(buttons);
    dialog.SetSizerAndFit(column);
    // Enter in the text field counts as Ok; wx sends this event only because the field has
    // wxTE_PROCESS_ENTER.
    text->Bind(wxEVT_TEXT_ENTER, [&](wxCommandEvent&) { dialog.EndModal(wxID_OK); });
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return text->GetValue() + " " + choice->GetStringSelection();
}

// The bars and pages are left to setup_main_frame: building them calls hooks that FrameClass2
// overrides, and a virtual call made from this constructor would not reach the derived class.
COrvFrame::COrvFrame() : wxMDFrame("Orvalis", wxSize(600, 450), "MainFrame") {
    test_log("title Orvalis");
    wxIcon icon;
    icon.CopyFromBitmap(tool_bitmap(frame_icon_xpm));
    SetIcon(icon);
    Bind(wxEVT_MENU, &COrvFrame::on_menu, this);
    Bind(wxEVT_SIZE, &COrvFrame::on_size, this);
    Bind(wxEVT_CLOSE_WINDOW, &COrvFrame::on_close, this);
}

COrvFrame::~COrvFrame() = default;

// Call it once, after construction, as each call would add the pages again. The trace window must
// exist before the saved column width can be applied, and the three page windows before the
// handlers are chained to them.
void COrvFrame::setup_main_frame(const std::string& resource_file) {
    build_tool_bar();
    build_menus();
    CreateStatusBar(kStatusFields);
    // The state field takes the menu help texts too: it gets what the time
    // and the source position leave.
    static constexpr int kStatusWidths[kStatusFields] = {-1, 150, 150};
    SetStatusWidths(kStatusFields, kStatusWidths);
    set_status(0, "Ready");

    CFrameProxy& pages = proxy();
    const PageId textio_page = pages.AddPage("TextIO");
    const PageId watch_page = pages.AddPage("Watch");
    const PageId trace_page = pages.AddPage("Trace");
    trace_ = new CTrace(pages.GetWindow(trace_page));
    pages.AttachWindow(trace_page, trace_);
    watch_ = new CWatch(pages.GetWindow(watch_page));
    pages.AttachWindow(watch_page, watch_);
    textio_ = new CTextIO(pages.GetWindow(textio_page), "TextIOWin");
    textio_->SetBackgroundColour(gui_grey());
    pages.AttachWindow(textio_page, textio_);
    wxSafeYield();

    resource_file_ = resource_file;
    // A missing or malformed entry leaves the value it would replace: the size given to the
    // constructor or the current names_columns_.
    const ResourceFile resources = ResourceFile::read(resource_file);
    if (auto text = resources.get(kSection, "geometry"))
        if (std::optional<Rect> geometry = parse_geometry(*text))
            SetSize(geometry->x, geometry->y, geometry->width, geometry->height);
    if (auto text = resources.get(kSection, "traceLayout"))
        if (std::optional<int> columns = parse_columns(*text)) names_columns_ = *columns;
    trace_window()->SetColumnWidth(names_columns_);

    for (wxWindow* window :
         {static_cast<wxWindow*>(this), trace_, watch_, static_cast<wxWindow*>(textio_)})
        carry_global_handler(window);
    set_page_interface(&pages);
    Show();
    set_status(1, "Time: 0 ns");
}

void COrvFrame::textio_output(const std::string& text) {
    test_log("textio " + text);
    // textio_ is null once FrameClass2 has closed, and the text is then only logged. The second
    // argument tells the window whether its page is the one shown.
    if (textio_) textio_->append_line(text, current_page() == find_page("TextIO"));
}

// Brings the TextIO page to the front, asks for a line, echoes it through textio_output and goes
// back to the page select_page returned. Blocks until the dialog closes; an empty line is returned
// like any other.
std::string COrvFrame::read_textio_input() {
    std::optional<PageId> before;
    if (std::optional<PageId> page = find_page("TextIO")) before = select_page(*page);
    wxTextEntryDialog dialog(this, "Enter input: ", "TextIO Input", "", wxOK | wxCENTRE);
    dialog.SetPosition(wxPoint(300, 300));
    dialog.ShowModal();
    const std::string line = dialog.GetValue().ToStdString();
    textio_output(line);
    if (before) select_page(*before);
    return line;
}

void COrvFrame::clear_textio() {
    if (textio_) textio_->clear_text();
}

void COrvFrame::set_title(const wxString& title) {
    test_log("title " + title.ToStdString());
    SetTitle(title);
}

void COrvFrame::add_tool(wxToolBar* bar, int id, const char* const* xpm, const wxString& short_help,
                         const wxString& long_help) {
    bar->AddTool(id, short_help, tool_bitmap(xpm), short_help);
    bar->SetToolLongHelp(id, long_help);
}

// Builds the bar from the table. AddTools is called with a tool's id just before that tool is
// added, and with -1 at the end, which gives the derived frame its places to insert.
void COrvFrame::build_tool_bar() {
    struct Tool {
        int id;  // kSeparator for a separator
        const char* const* picture = nullptr;
        const char* short_help = nullptr;
        const char* long_help = nullptr;
    };
    static constexpr int kSeparator = 0;
    static const Tool kTools[] = {
        {tool::kPrint, print_xpm, "Print", "Print waveform display"},
        {kSeparator},
        {tool::kAddWatch, add_watch_xpm, "Add watch", "Add signals to the watch window"},
        {kSeparator},
        {tool::kStep, step_xpm, "Single step", "Simulate for the step duration"},
        {tool::kStepInto, step_into_xpm, "Step Into", "Single step into statement"},
        {tool::kStepOver, step_over_xpm, "Step Over", "Single step over statement"},
        {tool::kReplay, replay_xpm, "Replay", "Re-simulate from time 0 to the current time"},
        {kSeparator},
        {tool::kLoadWave, load_wave_xpm, "Load waveform", "Load a waveform file"},
        {tool::kSaveWave, save_wave_xpm, "Save waveform", "Save a trace to a waveform file"},
        {kSeparator},
        {tool::kZoomIn, zoom_in_xpm, "Zoom In", "Zoom in on waveform display"},
        {tool::kZoomOut, zoom_out_xpm, "Zoom Out", "Zoom out on waveform display"},
    };
    tool_bar_ = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
    tool_bar_->SetBackgroundColour(gui_grey());
    tool_bar_->SetMargins(5, 5);
    tool_bar_->SetToolBitmapSize(wxSize(26, 24));
    for (const Tool& t : kTools) {
        if (t.id == kSeparator) {
            tool_bar_->AddSeparator();
            continue;
        }
        AddTools(tool_bar_, t.id);
        add_tool(tool_bar_, t.id, t.picture, t.short_help, t.long_help);
    }
    AddTools(tool_bar_, -1);
    tool_bar_->Realize();
    tool_bar_->Bind(wxEVT_TOOL, &COrvFrame::on_tool, this);
}

void COrvFrame::AddMenuItem(wxMenu* menu, int id, const wxString& text, const wxString& help) {
    menu->Append(id, text, help);
}

// Fills one menu at a time: items go into current until a kMenuEnd entry, whose text is the title
// under which the menu joins the bar. Print, a separator and Exit thus become File. The menu left
// open after Configuration becomes Help.
void COrvFrame::build_menus() {
    struct Item {
        int id;  // kSeparator for a separator, kMenuEnd after a menu's items
        const char* text = nullptr;
        const char* help = nullptr;
    };
    // No command may use 0 or -1, as the loop below reads these ids as marks.
    static constexpr int kSeparator = 0, kMenuEnd = -1;
    static const Item kItems[] = {
        {menu::kPrint, "&Print", "Print waveform display"},
        {kSeparator},
        {menu::kExit, "E&xit", "Minimize Orv"},
        {kMenuEnd, "&File"},
        {menu::kStep, "&Step (F4)", "Simulate for the step duration"},
        {menu::kGo, "&Go (F5)", "Simulate for any give amount of time"},
        {menu::kReplay, "&Replay", "Re-simulate from time 0 to current time"},
        {kSeparator},
        {menu::kStepInto, "Step &Into (F7)", "Single step into"},
        {menu::kStepOver, "Step &Over (F8)", "Single step over"},
        {kSeparator},
        {menu::kRunForever, "Run &forever", "Simulate until time'high"},
        {kMenuEnd, "&Execution"},
        {menu::kAddTraceWatch, "Add &Trace/Watch", "Add signals to the trace/watch window"},
        {kSeparator},
        {menu::kLoadTrace, "&Load Trace", "Load a waveform file"},
        {menu::kSaveTrace, "&Save Trace", "Save a trace to a waveform file"},
        {kMenuEnd, "&Debug"},
        {menu::kConfigOpen, "&Open", "Open a configuration file"},
        {menu::kConfigSave, "&Save", "Save current settings in a configuration file"},
        {kSeparator},
        {menu::kTimeStep, "&Time Step", "Set the time step duration"},
        {menu::kViewInterval, "&View interval", "Set the time interaval of the trace window"},
        {kSeparator},
        {menu::kTclConsole, "T&cl Console", "Opens a Tcl command window"},
        {kMenuEnd, "&Configuration"},
    };
    auto* bar = new wxMenuBar;
    auto* current = new wxMenu;
    for (const Item& item : kItems) {
        if (item.id == kMenuEnd) {
            bar->Append(current, item.text);
            current = new wxMenu;
        } else if (item.id == kSeparator) {
            current->AppendSeparator();
        } else {
            AddMenuItem(current, item.id, item.text, item.help);
        }
    }
    add_help_items(current);
    bar->Append(current, "&Help");
    SetMenuBar(bar);
}

void COrvFrame::on_menu(wxCommandEvent& event) { OnMenuCommand(event.GetId()); }

// Offers the click to OnToolClick first, then maps the tool to a menu command, so that both share
// one path. Zooming has no such command here and acts directly.
void COrvFrame::on_tool(wxCommandEvent& event) {
    const int id = event.GetId();
    if (OnToolClick(id)) return;
    switch (id) {
    case tool::kAddWatchToo:
    case tool::kAddWatch: OnMenuCommand(menu::kAddTraceWatch); break;
    case tool::kStep: OnMenuCommand(menu::kStep); break;
    case tool::kStepInto: OnMenuCommand(menu::kStepInto); break;
    case tool::kStepOver: OnMenuCommand(menu::kStepOver); break;
    case tool::kReplay: OnMenuCommand(menu::kReplay); break;
    case tool::kLoadWave: OnMenuCommand(menu::kLoadTrace); break;
    case tool::kSaveWave: OnMenuCommand(menu::kSaveTrace); break;
    case tool::kPrint: OnMenuCommand(menu::kPrint); break;
    case tool::kZoomIn:
    case tool::kZoomOut:
        // The first test matters: two empty optionals compare equal, so without it a frame with
        // neither a current page nor a Trace page would pass.
        if (current_page() && current_page() == find_page("Trace")) {
            if (id == tool::kZoomIn)
                zoom_in(trace_window());
            else
                zoom_out(trace_window());
        }
        break;
    default: break;
    }
}

// Carries out the commands common to the base and derived frames. The simulator may be null;
// running, stepping, loading and adding signals then do nothing, while the dialogs for time step
// and view interval still work.
void COrvFrame::OnMenuCommand(int id) {
    Simulator* sim = simulator();
    switch (id) {
    case menu::kExit: Iconize(); break;
    case menu::kStep:
        if (sim) sim->run_duration(kernel().setup.step_duration);
        break;
    case menu::kGo:
        if (sim) sim->run_go();
        break;
    case menu::kReplay:
        if (sim) sim->replay();
        break;
    case menu::kStepInto:
    case menu::kStepOver:
        if (sim) sim->step_gui(id == menu::kStepInto ? 1 : 0);
        break;
    case menu::kRunForever:
        if (sim) sim->run_forever();
        break;
    case menu::kConfigOpen:
        if (sim && !sim->ready())
            sim->report_not_ready();
        else if (sim)
            open_configuration(this, trace_window());
        break;
    case menu::kSaveTrace: save_trace(this); break;
    case menu::kLoadTrace:
        if (sim && !sim->ready())
            sim->report_not_ready();
        else if (sim)
            load_trace(this);
        break;
    case menu::kAddTraceWatch:
    case menu::kAddTraceWatchToo:
        if (sim && sim->ready()) {
            if (!browser_) browser_ = new SBrowse(this);
            browser_->show_model();
        }
        break;
    case menu::kTimeStep: ask_step_duration(); break;
    case menu::kPrint: print_waveforms(trace_window()); break;
    case menu::kConfigSave: save_configuration(this, kernel().setup.step_duration); break;
    case menu::kViewInterval: ask_view_interval(); break;
    case menu::kTclConsole: show_console(true); break;
    default: break;
    }
}

void COrvFrame::not_available(const wxString& what) {
    show_message(what + " is not available in this version.");
}

// Cancelling, or text that parse_time rejects, leaves the step duration as it was.
void COrvFrame::ask_step_duration() {
    if (std::optional<wxString> answer = ask_time_value(this, "Time step", kernel().setup.step_duration)) {
        sim_time duration = 0;
        if (parse_time(answer->utf8_str(), &duration)) kernel().setup.step_duration = duration;
    }
}

// trace_ is held as a wxWindow pointer but is only set to a CTrace or null, so the cast holds. The
// result is null after FrameClass2 has closed.
CTrace* COrvFrame::trace_window() const { return static_cast<CTrace*>(trace_); }

void COrvFrame::ask_view_interval() {
    const sim_time width = sim_time(waves().view_width);
    if (std::optional<wxString> answer = ask_time_value(this, "View range", width)) {
        sim_time duration = 0;
        // Zero is refused here because the view needs a span of time to show; the old width then
        // stays.
        if (parse_time(answer->utf8_str(), &duration) && duration > 0)
            set_view_width(trace_window(), double(duration));
    }
}

void COrvFrame::set_status(int field, const wxString& text) {
    test_log("status " + std::to_string(field) + " " + text.ToStdString());
    SetStatusText(text, field);
}

// Lets a handler on this window send its commands to OnMenuCommand. The lambda holds the frame's
// pointer, so the window is noted for OnClose to unhook before the frame goes.
void COrvFrame::carry_global_handler(wxWindow* window) {
    install_chain_handler(new CGlobalHandler([this](int command) { OnMenuCommand(command); }), window);
    handled_windows_.push_back(window);
}

// Places the bottom window first, as its height decides what is left for the pages: with 600
// pixels and a source window open, the pages get 400. Skip lets wx go on with its own size
// handling.
void COrvFrame::on_size(wxSizeEvent& event) {
    const wxSize client = GetClientSize();
    const int bottom = place_bottom_window(client);
    layout_pages(0, 0, client.x, client.y - bottom);
    event.Skip();
}

// Call it while trace_ is still set, so that the current column width is saved; with trace_ null
// the last known width is written.
void COrvFrame::save_resources() {
    if (resource_file_.empty()) return;
    // Read again before writing, so the file's other entries are carried over with the two set
    // here.
    ResourceFile resources = ResourceFile::read(resource_file_);
    const wxRect r = GetRect();
    resources.set(kSection, "geometry", format_geometry({r.x, r.y, r.width, r.height}));
    if (trace_) names_columns_ = trace_window()->column_width();
    resources.set(kSection, "traceLayout", std::to_string(names_columns_));
    resources.write(resource_file_);
}

// A close that may be refused only minimizes the frame; a forced one destroys it.
void COrvFrame::OnClose(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
        Iconize();
        return;
    }
    Destroy();
}

FrameClass2::FrameClass2() = default;
FrameClass2::~FrameClass2() = default;

// Creates the source window at the first call that finds debug lines and returns null until then,
// so callers must test the result. The size event makes on_size run and give the new window its
// share of the frame.
CSourceView* FrameClass2::source_view() {
    if (!source_ && have_debug_lines()) {
        source_ = std::make_unique<CSourceView>(*this);
        SendSizeEvent();
    }
    return source_.get();
}

void FrameClass2::show_stop_position(const std::string& text) {
    if (CSourceView* view = source_view()) view->show_stop_position(text);
}

// The source window takes the bottom third of the client area.
int FrameClass2::place_bottom_window(const wxSize& client) {
    if (!source_) return 0;
    // Integer division leaves the odd pixels to the pages: a client height of 500 gives 166 here,
    // with the top at 334.
    const int height = client.y / 3;
    source_->window()->SetSize(0, client.y - height, client.x, height);
    return height;
}

void FrameClass2::set_design(const std::string& executable, const std::string& setup_file) {
    if (Simulator* sim = simulator()) sim->load_executable(executable, setup_file);
}

// Adds to the menus by item id: Open, Reload and a separator go before Print, and the two source
// items follow Add Trace/Watch. The calls name COrvFrame explicitly, since a plain call would come
// back here.
void FrameClass2::AddMenuItem(wxMenu* menu, int id, const wxString& text, const wxString& help) {
    switch (id) {
    case menu::kPrint:
        COrvFrame::AddMenuItem(menu, menu::kOpen, "&Open", "Open a binary");
        COrvFrame::AddMenuItem(menu, menu::kReload, "&Reload", "Resets the current simulation");
        menu->AppendSeparator();
        break;
    default: break;
    }
    COrvFrame::AddMenuItem(menu, id, text, help);
    if (id == menu::kAddTraceWatch) {
        COrvFrame::AddMenuItem(menu, menu::kToggleBreakpoint, "Toggle &Breakpoint",
                               "Set/remove a breakpoint on the cursor line");
        COrvFrame::AddMenuItem(menu, menu::kSelectSource, "Select &Source",
                               "Select a source file to display");
    }
}

// Here position is the id of the tool about to be added, or -1 for the end of the bar. Open
// therefore lands just before Print, and Help after a last separator.
void FrameClass2::AddTools(wxToolBar* bar, int position) {
    if (position == tool::kPrint) {
        add_tool(bar, tool::kOpen, open_xpm, "Open Executable", "Open Executable");
    } else if (position == -1) {
        bar->AddSeparator();
        add_tool(bar, tool::kHelp, help_xpm, "Help", "Help");
    }
}

void FrameClass2::add_help_items(wxMenu* menu) {
    COrvFrame::AddMenuItem(menu, menu::kHelp, "&Help", "On-line help");
    menu->AppendSeparator();
}

// Returns true for a tool handled here, which stops on_tool from looking further.
bool FrameClass2::OnToolClick(int id) {
    switch (id) {
    case tool::kHelp: OnMenuCommand(menu::kHelp); return true;
    case tool::kOpen: OnMenuCommand(menu::kOpen); return true;
    default: return false;
    }
}

// Handles this frame's own commands and hands the rest to COrvFrame. Exit is caught here, so it
// closes the frame where the base would minimize it.
void FrameClass2::OnMenuCommand(int id) {
    switch (id) {
    case menu::kExit: Close(true); break;
    case menu::kOpen: {
        const wxString file = wxFileSelector("Load Executable", "", "", "vx", "*.vx", wxFD_OPEN, this);
        if (!file.empty())
            if (Simulator* sim = simulator()) sim->load_executable(file.utf8_string(), "");
        break;
    }
    case menu::kReload:
        if (Simulator* sim = simulator()) sim->reload_executable();
        break;
    case menu::kToggleBreakpoint:
        // Uses source_ directly: with no source window there is no cursor line to mark, so none is
        // created. Select Source goes through source_view, which can create it.
        if (source_) source_->toggle_breakpoint();
        break;
    case menu::kSelectSource:
        if (CSourceView* view = source_view())
            view->select_source();
        else
            show_message("Debugging information not available");
        break;
    case menu::kHelp: show_help("Orvalis Help"); break;
    default: COrvFrame::OnMenuCommand(id); break;
    }
}

void FrameClass2::OnClose(wxCloseEvent& event) {
    // Not while the kernel thread works: its windows stay until it answers.
    if (Simulator* sim = simulator(); sim && sim->control().busy() && event.CanVeto()) {
        event.Veto();
        return;
    }
    // The order counts from here on: the layout is saved while the trace window exists, and the
    // handlers come off while their windows do. Only then may the pages go.
    save_resources();
    for (wxWindow* window : handled_windows_) remove_chain_handler(window);
    handled_windows_.clear();
    destroy_console();
    remove_all_pages();
    // Null makes textio_output and clear_textio skip the removed window, and trace_window return
    // null.
    textio_ = nullptr;
    trace_ = watch_ = nullptr;
    wxGetApp().main_frame_closed();
    // Other top-level windows must not keep the program alive.
    for (wxWindow* window : wxTopLevelWindows)
        if (window != this) window->Destroy();
    // wx defers the deletion of a frame, so this object is still valid for the rest of the method.
    Destroy();
    wxGetApp().ExitMainLoop();
}
