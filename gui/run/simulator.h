// The simulator behind the main frame: loading, reloading, running,
// stepping and replaying a design through the run control, the progress
// dialog, and the status texts and messages of these flows.
#pragma once

#include <wx/wx.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gui/model/run/run_control.h"
#include "kernel/sim_time.h"

class FrameClass2;
class HookRegistry;
class wxGauge;
class wxWindowDisabler;

// The progress dialog of a long command; its Cancel stops the run.
class CRunStatusDlg : public wxDialog {
public:
    CRunStatusDlg(wxWindow* parent, const wxString& title, RunControl& control);
    ~CRunStatusDlg() override;
    void set_progress(std::optional<int> percent);

private:
    wxGauge* gauge_;
};

// The kernel as the run control drives it.
class SimKernelOperations : public KernelOperations {
public:
    void initialise(const char* setup_file, int skip) override;
    void run(uint64_t duration) override;
    int32_t startup_count() const override;
    uint32_t resumed_count() const override;
    bool stop_requested() const override;
    int run_progress() const override;
    void request_stop() override;
    void mark_halted() override;
};

class Simulator : public RunFrontEnd {
public:
    Simulator(FrameClass2& frame, HookRegistry& hooks,
              std::chrono::milliseconds tick = std::chrono::seconds(1));
    ~Simulator() override;

    RunControl& control() { return control_; }

    // The flows of the menus, tools and keys.
    bool load_executable(const std::string& path, const std::string& setup_file);
    void reload_executable();
    void run_duration(sim_time duration);
    void step_gui(int into);
    void replay();
    void run_go();
    void run_forever();

    // Status field 1: the simulation time.
    void show_time_status();
    // A design is loaded and ready to run.
    bool ready() const;
    // The message of a run command that finds no ready design.
    void report_not_ready();

    // RunFrontEnd.
    std::string read_textio_line() override;
    void textio_output(const std::string& text) override;
    void show_message(const std::string& text) override;
    void open_progress(const std::string& title) override;
    void update_progress(std::optional<int> percent) override;
    void close_progress() override;
    void keep_alive() override;
    [[noreturn]] void fatal(const std::string& text) override;

private:
    void unload();
    bool image_loaded() const;
    // Initialises the loaded image on the kernel thread; true when ready.
    bool initialise(const std::string& setup_file, int skip);
    void after_ready();
    // Runs a command on the kernel thread with every window disabled.
    CommandEnd run_disabled(const std::function<CommandEnd()>& command);
    // Reports an aborted or faulted command.
    void report_end(CommandEnd end);
    void notify_stopped_here();
    void show_state_status();
    void report_not_responding();
    void report_exception();
    void set_status(int field, const wxString& text);

    FrameClass2& frame_;
    HookRegistry& hooks_;
    size_t stop_key_;
    SimKernelOperations kernel_ops_;
    RunControl control_;
    std::unique_ptr<wxWindowDisabler> disabler_;  // while a command is in flight
    CRunStatusDlg* progress_ = nullptr;

    bool loaded_ = false;
    bool first_load_ = true;
    std::string executable_;  // absolute; of the last load that read the image
    std::string setup_file_;
    std::string script_;  // the companion script's full name, or empty
    sim_time go_duration_ = 0;
};

// The simulator of the program, null before the main frame is set up.
Simulator* simulator();
