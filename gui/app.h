// The application object of orvwin and the program-wide GUI services.
#pragma once

#include <wx/wx.h>

#include <memory>
#include <string>

#include "gui/model/hook_registry.h"
#include "gui/model/options.h"

class FrameClass2;
class Simulator;

class AppClass : public wxApp {
public:
    explicit AppClass(GuiOptions options);

    bool OnInit() override;
    int OnExit() override;

    FrameClass2* main_frame() const { return main_frame_; }
    // Called by the main frame when it goes.
    void main_frame_closed() { main_frame_ = nullptr; }
    HookRegistry& hooks() { return hooks_; }
    Simulator* simulator() { return simulator_.get(); }

private:
    void pump_tcl(wxTimerEvent&);

    GuiOptions options_;
    FrameClass2* main_frame_ = nullptr;
    wxTimer tcl_timer_;
    HookRegistry hooks_;
    std::unique_ptr<Simulator> simulator_;
};

wxDECLARE_APP(AppClass);

// A modal box titled "Message".
void show_message(const wxString& text);
// A modal box titled "Fatal error"; then the program ends.
[[noreturn]] void fatal_message(const wxString& text);
// Processes pending Tcl events without waiting.
void drain_tcl_events();

// The GUI grey, its font: shared by every window of the program.
wxColour gui_grey();
wxFont text_font();
