/*
 * Carries the GUI's load, run, step, reload and replay commands to the simulation kernel and
 * reports how they ended. Long commands go through RunControl, which drives the kernel by way of
 * SimKernelOperations and comes back to Simulator for messages, text input and output, and the
 * progress dialog; a single step runs directly on the GUI thread. A load passes through load_bin,
 * initialise and after_ready in that order, and run commands are refused unless ready() holds. The
 * outcome has two parts: CommandEnd selects the error message, and kernel().state decides the
 * final status text and whether more runs are allowed.
 */
#include "gui/run/simulator.h"

#include "gui/console/tcl_console.h"

#include <unistd.h>
#include <wx/gauge.h>
#include <wx/utils.h>

#include <filesystem>

#include "gui/app.h"
#include "gui/inspector/inspector.h"
#include "gui/main_frame.h"
#include "gui/model/hook_registry.h"
#include "gui/waves/waves_state.h"
#include "gui/test_log.h"
#include "kernel/commands/watch_records.h"
#include "kernel/debug/breakpoints.h"
#include "kernel/files/vhdl_files.h"
#include "kernel/front_end.h"
#include "kernel/kernel.h"
#include "kernel/loader/image_header.h"
#include "kernel/recovery.h"
#include "kernel/runtime.h"

namespace {

Simulator* the_simulator = nullptr;

constexpr char kStopKey[] = "Orv.StopedHere";

// Gives 0 without a design, so replay can compare times without asking the kernel for one that
// does not exist.
sim_time current_time() { return design_loaded() ? sim_now() : 0; }

}  // namespace

Simulator* simulator() { return the_simulator; }

// ---- the progress dialog ------------------------------------------------------

CRunStatusDlg::CRunStatusDlg(wxWindow* parent, const wxString& title, RunControl& control)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(200, 75),
               wxCAPTION, "dialogBox") {
    SetBackgroundColour(gui_grey());
    SetClientSize(200, 75);
    gauge_ = new wxGauge(this, wxID_ANY, 100, wxPoint(10, 10), wxSize(180, 20), wxGA_HORIZONTAL,
                         wxDefaultValidator, "gauge");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel", wxPoint(75, 40), wxSize(50, 25), 0,
                                wxDefaultValidator, "button");
    // The event is not skipped, so wxDialog's own handling of wxID_CANCEL does not run: the dialog
    // stays up until close_progress destroys it. The lambda keeps a reference to control, which
    // must outlive the dialog.
    cancel->Bind(wxEVT_BUTTON, [&control](wxCommandEvent&) {
        test_log("cancel");
        control.cancel_run();
    });
    // Without a window manager the size must be asked for again once shown.
    SetMinSize(wxSize(200, 75));
    Centre();
    Show();
    SetSize(wxSize(200, 75));
    Update();
}

CRunStatusDlg::~CRunStatusDlg() = default;

void CRunStatusDlg::set_progress(std::optional<int> percent) {
    // Held to the gauge's range, so 130 shows as 100; without a percentage the gauge only pulses.
    if (percent)
        gauge_->SetValue(std::clamp(*percent, 0, 100));
    else
        gauge_->Pulse();
}

// ---- the kernel as the run control drives it ------------------------------------

// Each command runs under a recovery point of its own, so that a fatal error
// in a part without one (the restart of watches on a reload) still ends it.
void SimKernelOperations::initialise(const char* setup_file, int skip) {
    // A command cut off by a fatal error leaves the kernel defunct, which makes ready() fail and
    // so turns away further runs.
    if (!run_recoverable([&] { init_kernel(setup_file, skip); }))
        kernel().state = STATE_DEFUNCT;
}

void SimKernelOperations::run(uint64_t duration) {
    if (!run_recoverable([&] { run_for(duration); })) kernel().state = STATE_DEFUNCT;
}

int32_t SimKernelOperations::startup_count() const {
    return static_cast<int32_t>(kernel().init.startup_count);
}

uint32_t SimKernelOperations::resumed_count() const { return kernel().cycle.resumed_count; }

bool SimKernelOperations::stop_requested() const { return kernel().cycle.stop_request; }

// The :: is needed to reach the kernel's function; without it this method would call itself.
int SimKernelOperations::run_progress() const { return ::run_progress(); }

// Only sets the flag that stop_requested reads and returns at once; nothing here waits for the run
// to end.
void SimKernelOperations::request_stop() { kernel().cycle.stop_request = true; }

void SimKernelOperations::mark_halted() { kernel().state = STATE_HALTED; }

// ---- the simulator ----------------------------------------------------------------

Simulator::Simulator(FrameClass2& frame, HookRegistry& hooks, std::chrono::milliseconds tick)
    : frame_(frame), hooks_(hooks), control_(kernel_ops_, *this, tick) {
    // A failed registration does not stop construction; kMaxKeys then stands in as the key.
    stop_key_ = hooks_.register_caller(kStopKey).value_or(HookRegistry::kMaxKeys);
    the_simulator = this;
}

Simulator::~Simulator() { the_simulator = nullptr; }

bool Simulator::ready() const {
    // loaded_ alone is not enough: it stays true after a run that completes or halts the design,
    // and while a command is in flight.
    return loaded_ && kernel().state == STATE_READY && !control_.busy();
}

bool Simulator::image_loaded() const { return kernel().loader.image_base != nullptr; }

void Simulator::set_status(int field, const wxString& text) { frame_.set_status(field, text); }

// What a new load or a reload drops of the last design.
void Simulator::unload() {
    close_inspectors();
    close_vhdl_files();
    unload_bin();
    frame_.clear_textio();
    remake_interpreter();
    loaded_ = false;
}

bool Simulator::load_executable(const std::string& path, const std::string& setup_file) {
    // A refused load reports on the design already there, not on the requested one.
    if (control_.busy()) return loaded_;
    // Absolute before the working directory follows the executable, so
    // that Reload and Replay find it.
    std::error_code error;
    std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error) absolute = path;
    // A first load may have read its image and then failed to initialise; first_load_ is still
    // true then, so the image test is what gets it unloaded.
    if (!first_load_ || image_loaded()) {
        // Only a new load drops the watches; reload_executable leaves this call out.
        free_kwatches();
        unload();
    }
    loaded_ = false;
    set_status(0, "loading...");
    if (load_bin(absolute.c_str())) {
        // Set only once the image has been read, so after a failed load_bin a reload still names
        // the previous executable.
        executable_ = absolute;
        setup_file_ = setup_file;
        // For /work/top the directory is /work; for /top the slash is at 0 and the root itself is
        // used. A failed chdir is reported but does not stop the load.
        const size_t slash = absolute.rfind('/');
        if (slash != std::string::npos) {
            const std::string directory = slash == 0 ? "/" : absolute.substr(0, slash);
            if (chdir(directory.c_str()) != 0) show_message("Cannot change to " + directory);
        }
        std::string script = absolute;
        strip_extension(script);
        script += ".tcl";
        // An empty name means that no companion script was found, and after_ready then runs none.
        script_ = search_path(script.c_str()).value_or("");
        frame_.set_title("Orvalis - " + wxString::FromUTF8(kernel().loader.header));
        if (initialise(setup_file, 0)) {
            after_ready();
            first_load_ = false;
        }
    }
    set_status(0, "Ready");
    return loaded_;
}

void Simulator::reload_executable() {
    if (control_.busy() || executable_.empty()) return;
    unload();
    set_status(0, "loading...");
    if (load_bin(executable_.c_str())) {
        // unload has cleared loaded_ and only initialise sets it again, so a failed load_bin
        // leaves it false, which replay checks.
        if (initialise(setup_file_, 1)) after_ready();
    }
    set_status(0, "Ready");
}

bool Simulator::initialise(const std::string& setup_file, int skip) {
    set_status(0, "initializing simulation...");
    const CommandEnd end = run_disabled([&] { return control_.initialise(setup_file, skip); });
    report_end(end);
    // Both tests are needed: a fatal error caught inside SimKernelOperations::initialise lets the
    // command return normally but leaves the kernel defunct.
    loaded_ = end == CommandEnd::done && kernel().state == STATE_READY;
    return loaded_;
}

CommandEnd Simulator::run_disabled(const std::function<CommandEnd()>& command) {
    // Disabling the window that has the keyboard focus takes the focus away,
    // and enabling it again does not give it back: the frame would take no
    // key (F4) until clicked.
    wxWeakRef<wxWindow> focus(wxWindow::FindFocus());
    // Disables the windows that exist now. The progress dialog is created later, during the
    // command, so its Cancel button still works.
    disabler_ = std::make_unique<wxWindowDisabler>();
    const CommandEnd end = command();
    disabler_.reset();
    // Comes after the reset, since a disabled window cannot take the focus. The weak reference is
    // null if the window was destroyed meanwhile.
    if (focus) focus->SetFocus();
    return end;
}

void Simulator::after_ready() {
    notify_stopped_here();
    waves_after_load();
    show_time_status();
    // Runs last, when hooks, waves and status already reflect the new design. It also runs on each
    // successful reload, under the name found at load time.
    if (!script_.empty()) source_script(script_);
}

void Simulator::run_duration(sim_time duration) {
    if (!ready()) return report_not_ready();
    set_status(0, "Running...");
    const CommandEnd end = run_disabled([&] { return control_.run(duration); });
    report_end(end);
    // An aborted or faulted run has no stopping place to announce, so the hooks are called only
    // after a normal end.
    if (end == CommandEnd::done) notify_stopped_here();
    refresh_console_handlers();
    show_time_status();
    show_state_status();
}

void Simulator::step_gui(int into) {
    if (!ready()) return report_not_ready();
    set_status(0, "Running...");
    // The statement runs here, on the GUI thread; a fault in it returns to
    // the recovery point like a fatal error.
    run_recoverable([&] { step_statement(into); });
    // A step does not pass through report_end, so the fault is fetched and the halted state set
    // here; ready() then refuses further runs.
    if (RunControl::take_fault()) {
        kernel().state = STATE_HALTED;
        report_exception();
    } else {
        notify_stopped_here();
    }
    refresh_console_handlers();
    show_time_status();
    show_state_status();
}

void Simulator::replay() {
    if (control_.busy()) return;
    // Must be read before the reload, which starts the simulation time afresh.
    const sim_time reached = current_time();
    reload_executable();
    if (!loaded_) return;
    const sim_time now = current_time();
    // Runs only the remainder: with 500 reached before and 20 after initialising, 480. If the new
    // time is not behind, the duration is 0, as the subtraction must not go below zero.
    run_duration(reached > now ? reached - now : 0);
}

void Simulator::run_go() {
    if (!ready()) return report_not_ready();
    std::optional<wxString> answer = ask_time_value(&frame_, "Run duration", go_duration_);
    if (!answer) return;
    sim_time duration = 0;
    parse_time(answer->utf8_str(), &duration);
    // Remembered for the next call of ask_time_value.
    go_duration_ = duration;
    run_duration(duration);
}

// The final state text stays: "Simulation Complete" or "Simulation Halted".
void Simulator::run_forever() {
    set_status(0, "Running...");
    run_duration(kEndOfTime);
}

void Simulator::report_end(CommandEnd end) {
    if (end == CommandEnd::aborted)
        report_not_responding();
    else if (end == CommandEnd::exception)
        report_exception();
}

void Simulator::notify_stopped_here() {
    std::string position;
    // Looking for the next statement must not move the simulation on.
    if (!run_recoverable([&] { waiting_position(&position); })) return;
    if (position == "error:-1") return;
    // Only the last colon is replaced, so top.vhd:42 becomes "top.vhd 42" and a colon within the
    // path survives.
    const size_t colon = position.rfind(':');
    if (colon != std::string::npos) position[colon] = ' ';
    hooks_.call_hooks(stop_key_, position);
}

void Simulator::show_state_status() {
    switch (kernel().state) {
    case STATE_HALTED: set_status(0, "Simulation Halted"); break;
    case STATE_COMPLETE: set_status(0, "Simulation Complete"); break;
    default: set_status(0, "Ready"); break;
    }
}

void Simulator::show_time_status() {
    // The run and step commands rely on this method to refresh the waves and inspectors too, not
    // just the status field.
    waves_after_run();
    repaint_inspectors();
    if (!image_loaded() || !design_loaded()) return set_status(1, "Time: 0 ns");
    set_status(1, "Time: " + wxString::FromUTF8(time_text(sim_now(), 6)) + " ns ");
}

void Simulator::report_not_ready() {
    if (!image_loaded()) return show_message("No executable loaded.");
    switch (kernel().state) {
    case STATE_COMPLETE: show_message("Simulation complete (no remaining events)."); break;
    case STATE_HALTED:
    case STATE_DEFUNCT: show_message("Simulator is halted."); break;
    // Also reached with the state still STATE_READY, when ready() failed because a command is in
    // flight.
    default: show_message("Simulator is already running."); break;
    }
}

namespace {

// The source position of the code where the kernel last resumed a process.
bool last_resumed_line(const char** file, int* line) {
    int kind = 0;
    const uintptr_t address = kernel().processes.sw.continuation;
    // file and line may be used only when this returns true; otherwise both callers fall back to a
    // message without a position.
    return address && address_to_line(address, line, file, &kind) && kind != 4;
}

}  // namespace

void Simulator::report_not_responding() {
    const char* file = nullptr;
    int line = 0;
    // The process resumed last is the likely one not to have given control back, so its position
    // is offered as the place to look for the loop.
    if (last_resumed_line(&file, &line))
        show_message("Simulator terminated (not responding).\nCheck for infinite loop at " +
                     std::string(file) + "(" + std::to_string(line) + ").");
    else
        show_message("Simulator terminated (not responding).");
}

void Simulator::report_exception() {
    const char* file = nullptr;
    int line = 0;
    // The position is where the process was resumed, not where it faulted, hence "near" in the
    // text.
    if (last_resumed_line(&file, &line))
        show_message("Simulator exception near " + std::string(file) + "(" +
                     std::to_string(line) + ").");
    else
        show_message("Simulator exception.");
}

// ---- what the run control asks of the windows ---------------------------------------

std::string Simulator::read_textio_line() { return frame_.read_textio_input(); }

void Simulator::textio_output(const std::string& text) { frame_.textio_output(text); }

// The :: selects the free function; the plain name would mean this method.
void Simulator::show_message(const std::string& text) { ::show_message(wxString::FromUTF8(text)); }

void Simulator::open_progress(const std::string& title) {
    test_log("progress " + title);
    progress_ = new CRunStatusDlg(&frame_, wxString::FromUTF8(title), control_);
}

void Simulator::update_progress(std::optional<int> percent) {
    if (progress_) progress_->set_progress(percent);
}

void Simulator::close_progress() {
    // Destroy may put off deleting a top-level window until pending events are handled. Clearing
    // the pointer at once makes a later update_progress do nothing.
    if (progress_) progress_->Destroy();
    progress_ = nullptr;
}

// Windows repaint and the progress dialog takes input; every other window
// is disabled, and Tcl is not served, while the kernel thread works.
void Simulator::keep_alive() { wxTheApp->Yield(true); }

void Simulator::fatal(const std::string& text) { fatal_message(wxString::FromUTF8(text)); }
