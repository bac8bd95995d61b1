// The waveform windows' state and the kernel's display-entry hooks.
#include "gui/waves/waves_state.h"

#include <algorithm>
#include <cstring>

#include <wx/thread.h>

#include "gui/model/waves/display_form.h"
#include "kernel/commands/setup_files.h"
#include "kernel/commands/watch_records.h"
#include "kernel/kernel.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/front_end.h"
#include "kernel/values/simtype.h"
#include "kernel/vx_abi.h"

// Holds the waveform windows' state in one object, built on the first call of waves(), and fills
// its lists as display records are added and removed. A record ties a name and a display form to a
// history, whose pointer is also the key for removal. Windows learn of changes through callbacks
// that may be unset. After a load the browser model is rebuilt first, then the windows are told.
WavesState& waves() {
    static WavesState state;
    return state;
}

bool toggle_marker(int x, int y, const std::string& text) {
    auto& markers = waves().markers;
    // Both bounds are strict: a click at 100 hits markers at 98 to 102, not at 97 or 103. Only the
    // first hit is removed.
    auto near = std::find_if(markers.begin(), markers.end(),
                             [&](const Marker& m) { return x - 3 < m.x && m.x < x + 3; });
    if (near != markers.end()) {
        markers.erase(near);
        return false;
    }
    markers.push_back({x, y, text});
    return true;
}

void waves_after_load() {
    WavesState& w = waves();
    Kernel& k = kernel();
    // The new model replaces the old one, so names already in the lists are marked in it again
    // before model_changed runs.
    w.model = build_browser_model(k.hierarchy.root, k.loader.header);
    std::vector<std::string> watched;
    for (const auto& e : w.lists.watches) watched.push_back(e->name);
    mark_names(w.model.get(), watched, COLUMN_WATCH);
    mark_names(w.model.get(), w.lists.trace_names(), COLUMN_TRACE);
    if (k.setup.view_width > 0) w.view_width = k.setup.view_width;
    if (w.model_changed) w.model_changed();
    if (w.traces_changed) w.traces_changed();
    waves_after_run();
}

void waves_after_run() {
    WavesState& w = waves();
    if (w.time_moved) w.time_moved();
    if (w.watches_changed) w.watches_changed();
}

namespace {

// Records are also made on the kernel thread while a design initialises:
// the windows are refreshed when the kernel is done.
void notify(bool trace) {
    if (!wxThread::IsMain()) return;
    const auto& repaint = trace ? waves().traces_changed : waves().watches_changed;
    if (repaint) repaint();
}

}  // namespace

int add_trace_entry(watch_history* history, const char* name, simtype* type, int integer,
                    int trace, int /*scalar*/, const int32_t* pair) {
    auto e = std::make_unique<trace_entry>();
    simtype* t = base_simtype(type);
    const uint8_t* value = history->value(0);
    if (t->kind == vx::TK_CARRAY || t->kind == vx::TK_UARRAY) {
        simtype* element = base_simtype(array_element_base(t));
        if (element && (element->kind == vx::TK_BIT || element->kind == vx::TK_ENUM ||
                        element->kind == vx::TK_CHARACTER)) {
            e->flags |= TF_VECTOR;
            // An array shown as an integer skips this and keeps the default element count and data
            // offset.
            if (!integer) {
                e->element_count = simtype_length(t, value);
                const uint8_t* data = value_data(t, value);
                // The offset is stored only when the elements lie inside the recorded value: data
                // 16 bytes past its start gives 16. Otherwise the default offset stays.
                if (data >= value && data < value + history->size)
                    e->data_offset = uint32_t(data - value);
            }
            // From here on the element type decides the one-byte flag and the display form.
            t = element;
        }
    }
    if (t->flags & SF_ONE_BYTE) e->flags |= TF_ONE_BYTE;
    // A type without a display form adds no entry, yet the result is still 1.
    if (!display_form(t, *e)) return 1;
    finish_trace_entry(*e);
    // Set after display_form and finish_trace_entry, so that neither can replace the integer kind.
    if (integer) {
        e->kind = DK_INTEGER;
        e->flags |= TF_HEX_INTEGER;
    }
    if (pair) e->slice = TraceSlice{uint32_t(pair[0]), uint32_t(pair[1])};
    e->name = name;
    e->history = history;
    waves().lists.add(std::move(e), trace != 0);
    notify(trace != 0);
    return 1;
}

int add_ax_trace_entry(watch_history* history, const char* name, int trace) {
    auto e = std::make_unique<trace_entry>();
    e->kind = DK_LOGIC;
    e->literals = std_logic_literals();
    // No type is passed in, so the form is filled in by hand: in the std_logic order U, X, 0, 1
    // the zero is at index 2 and the one at 3.
    e->zero_index = 2;
    e->one_index = 3;
    e->name = name;
    e->history = history;
    waves().lists.add(std::move(e), trace != 0);
    notify(trace != 0);
    return 1;
}

int remove_trace_entries(watch_history* history) {
    const bool found = waves().lists.remove(history);
    if (found) {
        // The removal does not tell which list held the entry, so both the traces and the watches
        // are refreshed.
        notify(true);
        notify(false);
    }
    return found ? 1 : 0;
}

// Resets the contents but does not delete the object. Entries pointing to it stay in the lists
// until remove_trace_entries takes them out.
void free_history(watch_history* history) { *history = watch_history{}; }
