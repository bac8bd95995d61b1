#include "gui/app.h"

#include <tcl.h>
#include <wx/generic/msgdlgg.h>

#include <cstdlib>

#include "gui/main_frame.h"
#include "gui/run/simulator.h"
#include "gui/test_log.h"
#include "gui/model/xpm_colours.h"
#include "kernel/kernel.h"
#include "kernel/runtime.h"
#include "kernel/files/vhdl_files.h"

namespace {

// Tcl events are served from wx's loop at this interval.
constexpr int kTclPumpMs = 15;

}  // namespace

// The program's entry makes the application object itself (it needs the
// options), so wx's application macros are not used.
AppClass& wxGetApp() { return *static_cast<AppClass*>(wxApp::GetInstance()); }

namespace {

// The watchdog's tick; tests shorten it (ORVWIN_TICK_MS).
std::chrono::milliseconds watchdog_tick() {
    const char* text = std::getenv("ORVWIN_TICK_MS");
    const int ms = text ? std::atoi(text) : 0;
    return std::chrono::milliseconds(ms > 0 ? ms : 1000);
}

}  // namespace

AppClass::AppClass(GuiOptions options) : options_(std::move(options)), tcl_timer_(this) {
    Bind(wxEVT_TIMER, &AppClass::pump_tcl, this);
}

bool AppClass::OnInit() {
    SetExitOnFrameDelete(true);
    init_miniheap();
    init_vhdl_files();
    SimSettings& s = kernel().settings;
    if (options_.timing_checks_off) s.timing_checks_off = true;
    if (options_.debug_number) s.debug_number = *options_.debug_number;
    if (options_.severity_threshold) s.severity_threshold = *options_.severity_threshold;

    main_frame_ = new FrameClass2();
    SetTopWindow(main_frame_);
    wxSafeYield();
    std::string home = wxGetHomeDir().ToStdString();
    main_frame_->setup_main_frame(home + "/.wxorv");
    // Where a simulation stops goes to every listener of this key.
    hooks_.add_hook("Orv.StopedHere", [](const std::string& position) {
        test_log("stopped " + position);
    });
    simulator_ = std::make_unique<Simulator>(*main_frame_, hooks_, watchdog_tick());
    if (!options_.executable.empty())
        main_frame_->set_design(options_.executable, options_.setup_file);
    tcl_timer_.Start(kTclPumpMs);
    return true;
}

int AppClass::OnExit() {
    tcl_timer_.Stop();
    simulator_.reset();
    close_vhdl_files();
    return wxApp::OnExit();
}

// Tcl waits while the kernel thread works: its commands may reach the kernel.
void AppClass::pump_tcl(wxTimerEvent&) {
    if (simulator_ && simulator_->control().busy()) return;
    drain_tcl_events();
}

void drain_tcl_events() {
    while (Tcl_DoOneEvent(TCL_DONT_WAIT))
        ;
}

void show_message(const wxString& text) {
    test_log("message Message: " + text.ToStdString());
    wxGenericMessageDialog(wxGetApp().main_frame(), text, "Message", wxOK).ShowModal();
}

void fatal_message(const wxString& text) {
    test_log("message Fatal error: " + text.ToStdString());
    wxGenericMessageDialog(nullptr, text, "Fatal error", wxOK | wxICON_ERROR).ShowModal();
    std::exit(1);
}

wxColour gui_grey() { return wxColour(kGuiGrey.red, kGuiGrey.green, kGuiGrey.blue); }

wxFont text_font() {
    return wxFont(12, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false);
}
