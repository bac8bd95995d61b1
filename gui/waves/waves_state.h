// State shared by the waveform windows and the kernel hooks that feed them:
// the display lists, the browser model, the view width and the markers.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/model/waves/browser_model.h"
#include "gui/model/waves/time_scale.h"
#include "gui/model/waves/trace_entry.h"

struct Marker {
    int x;
    int y;
    std::string text;
};

struct WavesState {
    TraceLists lists;
    std::unique_ptr<BrowserBlock> model;  // the Trace/Watch browser's model
    double view_width = kDefaultViewWidth;
    std::vector<Marker> markers;  // oldest first
    bool printing = false;        // white in place of the GUI grey
    // Repaints of the windows after the lists changed (set by the windows).
    std::function<void()> traces_changed;
    std::function<void()> watches_changed;
    std::function<void()> marks_changed;
    std::function<void()> model_changed;  // the model was made again
    // The simulation time moved: the trace follows it (set by the trace window).
    std::function<void()> time_moved;
};

WavesState& waves();

// A design is loaded and ready: the browser model is made again from its
// hierarchy with the marks of the lists, and the windows are refreshed.
void waves_after_load();
// A run, step or load ended: the windows show the new time.
void waves_after_run();

// Removes the marker within 2 pixels of x and returns false, or adds one
// and returns true.
bool toggle_marker(int x, int y, const std::string& text);
