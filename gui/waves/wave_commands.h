// The menu commands of the waveform windows: zoom, configurations,
// waveform files and printing.
#pragma once

#include <wx/wx.h>

#include "kernel/sim_time.h"

class CTrace;

void zoom_in(CTrace* trace);
void zoom_out(CTrace* trace);
// Sets the view width and rescales by old / new width.
void set_view_width(CTrace* trace, double width);
void save_configuration(wxWindow* parent, sim_time step_duration);
// Reads a configuration; the caller checks that a design is ready.
void open_configuration(wxWindow* parent, CTrace* trace);
void save_trace(wxWindow* parent);
// Writes the waveform of the named trace; false when the file cannot be
// made (after the message).
bool write_waveform(const std::string& file, const std::string& name);
// Drives the signal picked in the Signal Selection browser from a waveform file.
void load_trace(wxWindow* parent);
void print_waveforms(CTrace* trace);
