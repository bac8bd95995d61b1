// Zoom, configuration and waveform files, printing.
#include "gui/waves/wave_commands.h"

#include <wx/choicdlg.h>
#include <wx/cmndata.h>
#include <wx/dcps.h>
#include <wx/filedlg.h>
#include <wx/generic/dcpsg.h>
#include <wx/printdlg.h>
#include <wx/prntbase.h>

#include <cstdio>

#include "gui/app.h"
#include "gui/waves/signal_browser.h"
#include "gui/waves/trace_window.h"
#include "gui/waves/waves_state.h"
#include "kernel/commands/setup_files.h"
#include "kernel/kernel.h"
#include "kernel/loader/hierarchy.h"

// Carries out the zoom, configuration, waveform file and print commands on the shared state from
// waves(). Zooming goes through set_view_width, which stores the new width before the trace window
// rescales by old / new: from 200 to 100 the factor is 2, so the scroll position doubles. With a
// null trace the width still changes. The file commands end without effect when a dialog is
// cancelled, and printing draws the ruler and rows again on a PostScript page.
void set_view_width(CTrace* trace, double width) {
    const double old = waves().view_width;
    waves().view_width = width;
    if (trace) trace->rescale_trace(false, old / width);
}

void zoom_in(CTrace* trace) {
    const double width = zoom_in_width(waves().view_width);
    // An unchanged width means there is no step to take, so the scroll position is left alone.
    if (width != waves().view_width) set_view_width(trace, width);
}

void zoom_out(CTrace* trace) {
    const double width = zoom_out_width(waves().view_width);
    if (width != waves().view_width) set_view_width(trace, width);
}

void save_configuration(wxWindow* parent, sim_time step_duration) {
    wxFileDialog dialog(parent, "Save Configuration", "", "", "*.env", wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK) return;  // cancelled: no action
    FILE* file = std::fopen(dialog.GetPath().utf8_str(), "w");
    if (!file) {
        show_message("Couldn't create configuration file.");
        return;
    }
    const std::string text = configuration_text(waves().lists, step_duration, waves().view_width);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

void open_configuration(wxWindow* parent, CTrace* trace) {
    wxFileDialog dialog(parent, "Load Configuration", "", "", "*.env", wxFD_OPEN);
    if (dialog.ShowModal() != wxID_OK) return;
    SetupState& setup = kernel().setup;
    // Zero stands for "no width given": a file that sets none keeps the current zoom, because only
    // a positive value is applied below.
    setup.view_width = 0;
    read_setup_file(dialog.GetPath().utf8_str(), 0);
    if (setup.view_width > 0) set_view_width(trace, setup.view_width);
    if (trace) trace->rows_changed();
    if (waves().watches_changed) waves().watches_changed();
    if (waves().marks_changed) waves().marks_changed();
}

// A name without a trace counts as success and creates no file; false is returned only when the
// file cannot be opened.
bool write_waveform(const std::string& file, const std::string& name) {
    const trace_entry* e = waves().lists.find_trace(name);
    if (!e) return true;
    FILE* out = std::fopen(file.c_str(), "wt");
    if (!out) {
        show_message("S0009 : Could not create trace file");
        return false;
    }
    const std::string text = waveform_text(*e);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return true;
}

void save_trace(wxWindow* parent) {
    const std::vector<std::string> names = waves().lists.trace_names();
    if (names.empty()) {
        show_message("No available traces to save");
        return;
    }
    wxArrayString choices;
    for (const std::string& n : names) choices.Add(wxString::FromUTF8(n));
    wxSingleChoiceDialog select(parent, "Select signal:", "Save trace select", choices);
    select.SetSize(200, 150);
    if (select.ShowModal() != wxID_OK) return;
    // The choices were added in the order of names, so the selected index finds the original
    // string without converting the dialog's text back.
    const std::string name = names[size_t(select.GetSelection())];
    wxFileDialog dialog(parent, "Save trace", "", "", "*.wav", wxFD_SAVE);
    if (dialog.ShowModal() != wxID_OK) return;
    write_waveform(dialog.GetPath().utf8_str().data(), name);
}

void load_trace(wxWindow* parent) {
    // The file dialog opens inside the callback, after a signal is picked; a null node ends the
    // command. The lambda holds parent as a plain pointer, so that window must still exist when it
    // runs.
    open_signal_selection(parent, [parent](interface_t* node) {
        if (!node) return;
        wxFileDialog dialog(parent, "Load trace", "", "", "*.wav", wxFD_OPEN);
        if (dialog.ShowModal() != wxID_OK) return;
        read_stimulus_file(dialog.GetPath().utf8_str(), node);
    });
}

void print_waveforms(CTrace* trace) {
    if (!trace) return;
    wxPrintFactory::SetPrintFactory(new wxNativePrintFactory);
    wxPrintDialogData data;
    data.SetPrintToFile(true);
    wxPrintDialog dialog(trace, &data);
    if (dialog.ShowModal() != wxID_OK) return;
    wxPostScriptDC dc(dialog.GetPrintDialogData().GetPrintData());
    if (!dc.IsOk()) return;
    // One user unit is one point.
    const double scale = dc.GetPPI().x / 72.0;
    // With 72 points to the inch, a device of 600 pixels per inch gets a scale of about 8.33.
    dc.SetUserScale(scale, scale);
    const wxFont font = trace_font();
    const int point = font.GetPointSize();
    CWave* wave = trace->wave();
    const int width = wave->GetClientSize().x;
    const uint32_t scroll = wave->scroll_offset();
    // The early returns all lie above, so the flag is cleared at the end; a return added in
    // between would leave it on for later screen painting.
    waves().printing = true;  // backgrounds print white
    dc.StartDoc("Traces");
    dc.StartPage();
    dc.SetFont(font);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawLine(0, 0, 0, point);
    dc.SetPen(*wxBLACK_PEN);
    // The raw PostScript moves the origin for what is drawn after it, so it has to precede the
    // ruler and the rows. A scroll of 100 gives 15 - 100 = -85, which brings the visible part back
    // to the left of the page.
    if (auto* ps = wxDynamicCast(dc.GetImpl(), wxPostScriptDCImpl))
        ps->PsPrint(wxString::Format("%d  -25 translate\n", 15 - int(scroll)));
    CTicks::draw_ruler(dc, width, false, point, scroll);
    // Row 0 and the full trace count are passed, so rows scrolled out of view are printed too,
    // while the width stays that of the window.
    wave->draw_trace_rows(dc, point, point + width, point, 0, int(waves().lists.traces.size()),
                          scroll, 16);
    dc.EndPage();
    dc.EndDoc();
    waves().printing = false;
}
