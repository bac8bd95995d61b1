// Drawing and mouse handling of the trace and watch windows.
#include "gui/waves/trace_window.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <cmath>

#include "gui/app.h"
#include "gui/test_log.h"
#include "gui/waves/waves_state.h"
#include "kernel/loader/image_header.h"
#include "kernel/scheduler/sim_cycle.h"

namespace {

// Also the vertical scroll unit and the divisor of the hit test in cursor_at, so names, waves and
// clicks agree on the rows.
constexpr int kRowHeight = 20;
constexpr int kRulerHeight = 20;
constexpr int kLeftMargin = 6;  // x of time 0 from the wave area's left limit

const wxColour kDarkRule(121, 121, 121);
const wxColour kLightRule(232, 232, 232);

// Entries newest first, as drawn.
const trace_entry* trace_row(int row) {
    // With 5 traces row 0 is entry 4 and row 4 is entry 0. Null for a row outside the list is what
    // ends the painting loops.
    const auto& traces = waves().lists.traces;
    if (row < 0 || size_t(row) >= traces.size()) return nullptr;
    return traces[traces.size() - 1 - size_t(row)].get();
}

int trace_count() { return int(waves().lists.traces.size()); }

// Time per pixel: a view of 1000000 across 500 pixels gives 2000. The lower limit avoids a
// division by zero while the window has no width.
double fs_per_pixel(int width) { return waves().view_width / std::max(width, 1); }

// White on the left and top and black on the right and bottom make the strip look raised.
void draw_raised_frame(wxDC& dc, int width) {
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawLine(0, 18, 0, 0);
    dc.DrawLine(0, 0, width - 1, 0);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(width - 1, 0, width - 1, 18);
    dc.DrawLine(width - 1, 18, 1, 18);
}

// True only for the two positions that are drawn as a low or high line; other values of a logic
// entry get a box with text. TF_ONE_BYTE tells whether the value is one byte or a 32-bit word.
bool is_level(const trace_entry& e, const uint8_t* value) {
    if (e.kind != DK_LOGIC) return false;
    const int p = (e.flags & TF_ONE_BYTE) ? value[0] : int(*reinterpret_cast<const uint32_t*>(value));
    return p == e.zero_index || p == e.one_index;
}

// Meant for values that passed is_level, since whatever is not the one position is drawn low. y
// grows downwards, so y - 7 is the high line.
int level_y(const trace_entry& e, const uint8_t* value, int y) {
    const int p = (e.flags & TF_ONE_BYTE) ? value[0] : int(*reinterpret_cast<const uint32_t*>(value));
    return p == e.one_index ? y - 7 : y + 8;
}

// One row's waveform between the pixels `from` and `to` (already limited
// to the drawing's end).
class RowPainter {
public:
    RowPainter(wxDC& dc, const trace_entry& e, int y, int right)
        : dc_(dc), e_(e), y_(y), right_(right) {}

    // Draws a value that holds from one pixel to another: a single line for a level, else an upper
    // and a lower line with the text between them. Next to an X the two lines are 2 pixels
    // shorter, because change draws the X from x - 2 to x + 2.
    void segment(const uint8_t* value, int from, int to, bool after_cross) {
        if (to < from) return;
        if (is_level(e_, value)) {
            const int ly = level_y(e_, value, y_);
            dc_.DrawLine(from, ly, to, ly);
            return;
        }
        const int start = after_cross ? from + 2 : from;
        const int end = crossing_ ? to - 2 : to;
        // The max keeps a narrow box from being drawn backwards: from 100 to 103 with an X at both
        // ends gives start 102 and end 101.
        dc_.DrawLine(start, y_ - 7, std::max(start, end), y_ - 7);
        dc_.DrawLine(start, y_ + 8, std::max(start, end), y_ + 8);
        const wxString text = wxString::FromUTF8(value_text(e_, value));
        wxCoord w, h;
        dc_.GetTextExtent(text, &w, &h);
        // The text may use neither more than its segment nor the space past the right limit, and a
        // segment with 3 pixels or less for it gets no text.
        const int box_end = std::min(from + w + 10, std::min(to, right_));
        if (box_end > from + 3) {
            // Clipping cuts a long text at the segment's end instead of letting it run into the
            // next value.
            dc_.SetClippingRegion(from + 1, y_ - 6, box_end - from - 1, 14);
            dc_.SetBrush(waves().printing ? *wxWHITE_BRUSH : wxBrush(gui_grey()));
            dc_.SetPen(*wxTRANSPARENT_PEN);
            dc_.DrawRectangle(from + 1, y_ - 6, w + 10, 12);
            dc_.DrawText(text, from + 3, y_ - 7);
            dc_.DestroyClippingRegion();
            // The rectangle needed a transparent pen; the lines drawn next count on the black one.
            dc_.SetPen(*wxBLACK_PEN);
        }
    }

    // The change at x from one value to the next: an X for numbers and
    // names, a vertical line for two-level entries.
    void change(int x) {
        if (e_.kind != DK_LOGIC) {
            dc_.DrawLine(x - 2, y_ - 7, x + 2, y_ + 8);
            dc_.DrawLine(x - 2, y_ + 8, x + 2, y_ - 7);
            return;
        }
        dc_.DrawLine(x, y_ - 7, x, y_ + 8);
    }

    // Tells segment that an X follows at its right end; draw_trace_row sets it before each call.
    bool crossing_ = false;

private:
    wxDC& dc_;
    const trace_entry& e_;
    int y_;
    int right_;
};

// Fills the time before the first event with crossed dashes in cells of 6 pixels. A remainder
// stays blank: from 0 to 20 gives three cells, ending at 18. The black pen is put back for the
// caller.
void hatch(wxDC& dc, int from, int to, int y) {
    dc.SetPen(wxPen(wxColour("GREY"), 1, wxPENSTYLE_SHORT_DASH));
    for (int x = from; x + 6 <= to; x += 6) {
        dc.DrawLine(x, y + 8, x + 6, y - 7);
        dc.DrawLine(x, y - 7, x + 6, y + 8);
    }
    dc.SetPen(*wxBLACK_PEN);
}

// The row centred at y: only the events of the visible time window, found
// by binary search.
void draw_trace_row(wxDC& dc, const trace_entry& e, int y, int left, int right, uint32_t scroll,
                    double fs) {
    if (!e.history || e.history->times.empty()) return;
    const watch_history& h = *e.history;
    // Worked out in 64 bits because the end can lie left of the view, which would wrap around in
    // the unsigned scroll type.
    const int64_t end_px = int64_t(time_to_pixels(drawing_end_time(), fs)) + left + kLeftMargin -
                           int64_t(scroll);
    const int end = int(std::clamp<int64_t>(end_px, left, right));
    auto x_of = [&](size_t i) {
        // Events far outside the view are held just beyond its limits, so the result fits an int
        // and still counts as out of sight.
        return int(std::clamp<int64_t>(
            int64_t(time_to_pixels(h.times[i], fs)) + left + kLeftMargin - int64_t(scroll),
            -10, int64_t(right) + 10));
    };
    const sim_time visible_start = sim_time(double(scroll) * fs);
    size_t i = event_at_or_before(h.times, visible_start);
    int from = left + kLeftMargin;
    // No event lies at or before the left limit, so the row starts with hatching and the first
    // value begins at event 0.
    if (h.times[0] > visible_start) {
        const int first = std::min(x_of(0), end);
        if (first > from) hatch(dc, from, first, y);
        from = first;
        i = 0;
    }
    from = std::max(from, left);
    RowPainter painter(dc, e, y, right);
    const uint8_t* value = h.value(i);
    bool after_cross = false;
    for (size_t j = i + 1; j < h.times.size(); ++j) {
        const int x = x_of(j);
        // Times ascend, so no later event can be in view either.
        if (x > end) break;
        // Of several events on one pixel only the last is drawn. With from at 50 and three more
        // events at 50, then one at 80, the first two just replace value and the third draws the
        // change. This keeps a dense history from painting the same pixel over and over.
        if (x <= from && j + 1 < h.times.size() && x_of(j + 1) <= from) {
            value = h.value(j);
            continue;
        }
        painter.crossing_ = e.kind != DK_LOGIC;
        painter.segment(value, from, x, after_cross);
        painter.change(x);
        after_cross = e.kind != DK_LOGIC;
        value = h.value(j);
        from = x;
    }
    // The last value runs to the end of the drawing without a change there, so its lines are not
    // shortened on the right.
    painter.crossing_ = false;
    painter.segment(value, from, end, after_cross);
}

}  // namespace

wxFont trace_font() {
    // The modern family is fixed pitch, so one character width can measure whole columns.
    return wxFont(12, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
}

int trace_char_width(wxWindow* window) {
    wxClientDC dc(window);
    dc.SetFont(trace_font());
    // At least 1, because callers divide by it.
    return std::max(1, dc.GetCharWidth());
}

sim_time drawing_end_time() {
    // Without a running design the histories end at their last events.
    if (design_loaded() && sim_now() != kEndOfTime) return sim_now();
    // The latest event of all traces, or 0 when none has a history.
    sim_time last = 0;
    for (const auto& e : waves().lists.traces)
        if (e->history && !e->history->times.empty()) last = std::max(last, e->history->times.back());
    return last;
}

// ---- CTrace

CTrace::CTrace(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(292, 206), wxWANTS_CHARS, "TraceWin") {
    SetBackgroundColour(gui_grey());
    // The wave area comes first because the ruler and the names keep a pointer to it.
    wave_ = new CWave(this);
    ticks_ = new CTicks(this, wave_);
    names_ = new CTraceNames(this, wave_);
    Bind(wxEVT_SIZE, &CTrace::on_size, this);
    // A change of rows keeps the time position where it can, while a moved time follows the end of
    // the simulation.
    waves().traces_changed = [this] { rows_changed(); };
    waves().time_moved = [this] { rescale_trace(true, 1); };
}

CTrace::~CTrace() {
    // Both callbacks capture this and must not outlive the panel.
    waves().traces_changed = nullptr;
    waves().time_moved = nullptr;
}

void CTrace::SetColumnWidth(int characters) {
    // At least 2, since the names column keeps two characters free beside its edge. The layout is
    // then run directly, without waiting for a size event.
    columns_ = std::max(2, characters);
    wxSizeEvent event(GetSize());
    on_size(event);
}

void CTrace::on_size(wxSizeEvent&) {
    const wxSize size = GetClientSize();
    // The names column leaves at least 10 pixels where the panel is wide enough, so that its edge
    // can still be reached with the mouse.
    const int n = std::min(columns_ * trace_char_width(this), std::max(size.x - 10, 0));
    names_->SetSize(0, 0, n, size.y);
    ticks_->SetSize(n, 0, size.x - n, kRulerHeight);
    wave_->SetSize(n, kRulerHeight, size.x - n, std::max(size.y - kRulerHeight, 0));
    rescale_trace(false, 1);
}

void CTrace::rows_changed() {
    rescale_trace(false, 1);
    names_->Refresh();
}

// Sets the scroll range from the end time and the number of rows. With follow the view goes to the
// end of the drawing; otherwise the old position is multiplied by factor and pulled back if it
// would show time past the end.
void CTrace::rescale_trace(bool follow, double factor) {
    const wxSize client = wave_->GetClientSize();
    const wxPoint at = wave_->GetScreenPosition();
    const std::string place = "wave " + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
                              std::to_string(client.x) + " " + std::to_string(client.y);
    // The wave area's screen place is logged only when it differs from the last one, so plain
    // rescaling adds no line.
    if (design_loaded() && place != logged_place_) test_log(logged_place_ = place);
    const int width = std::max(client.x, 1);
    const uint32_t x = time_to_pixels(drawing_end_time(), fs_per_pixel(width));
    // A horizontal scroll unit is a tenth of the width, so ten units fill the window.
    const int unit = std::max(width / 10, 1);
    const int64_t xu = int64_t(x) / unit;
    int64_t position;
    if (follow) {
        // With the end at unit 37 the view starts at 27 and shows the last ten units.
        position = xu < 10 ? 0 : xu - 10;
    } else {
        position = int64_t(wave_->GetViewStart().x * factor);
        // A position of 30 with the end at 37 would show three units past it, so it becomes 27
        // here as well.
        if (xu < position + 10) position = xu < 10 ? 0 : xu - 10;
    }
    // Never less than the window holds, and capped so that the count fits the int that
    // SetScrollbars takes.
    const int64_t units = std::min<int64_t>(std::max<int64_t>(xu, width / unit), 1 << 28);
    const int rows = std::max(trace_count(), client.y / kRowHeight);
    // The vertical position is kept. The final true suppresses the call's own repaint, since ruler
    // and waves are repainted below.
    wave_->SetScrollbars(unit, kRowHeight, int(units), rows, int(std::min(position, units)),
                         wave_->GetViewStart().y, true);
    ticks_->Refresh();
    wave_->Refresh();
}

// ---- CWave

CWave::CWave(CTrace* trace)
    : wxScrolledCanvas(trace, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxALWAYS_SHOW_SB | wxWANTS_CHARS, "WaveWin"),
      trace_(trace) {
    SetBackgroundColour(gui_grey());
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The content is drawn with offsets worked out from the scroll position, so moving the old
    // pixels on the screen is turned off.
    EnableScrolling(false, false);
    Bind(wxEVT_PAINT, &CWave::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &CWave::on_mouse, this);
    Bind(wxEVT_RIGHT_DOWN, &CWave::on_mouse, this);
    Bind(wxEVT_LEFT_DCLICK, &CWave::on_mouse, this);
    Bind(wxEVT_RIGHT_DCLICK, &CWave::on_mouse, this);
    Bind(wxEVT_LEFT_UP, &CWave::on_mouse, this);
    Bind(wxEVT_RIGHT_UP, &CWave::on_mouse, this);
    Bind(wxEVT_MIDDLE_DOWN, &CWave::on_mouse, this);
    // The ruler and the names are separate windows that depend on this scroll position, so each
    // kind of scrolling has to redraw them.
    for (auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                      wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                      wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &CWave::on_scroll, this);
}

// The horizontal position in pixels: 27 units of 29 pixels give 783.
uint32_t CWave::scroll_offset() const {
    int ux = 1, uy = 1;
    GetScrollPixelsPerUnit(&ux, &uy);
    return uint32_t(std::max(GetViewStart().x, 0)) * uint32_t(std::max(ux, 1));
}

int CWave::first_row() const { return std::max(GetViewStart().y, 0); }

void CWave::on_scroll(wxScrollWinEvent& event) {
    // Skipping lets the canvas take over its new position; the queued repaint runs after that and
    // reads the new value.
    event.Skip();
    CallAfter([this] {
        trace_->Refresh();
        Refresh();
    });
}

// Draws on a given DC within left and right, moved down by offset. The time scale comes from that
// span, not from the window, so another drawing area gets the whole view width too.
void CWave::draw_trace_rows(wxDC& dc, int left, int right, int top, int first, int rows,
                            uint32_t scroll, int offset) {
    const double fs = waves().view_width / std::max(right - left, 1);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetTextForeground(*wxBLACK);
    for (int i = 0; i < rows; ++i) {
        const trace_entry* e = trace_row(first + i);
        if (!e) break;
        // The + 10 is the middle of a 20-pixel row, which the waveforms are centred on.
        draw_trace_row(dc, *e, offset + top + kRowHeight * i + 10, left, right, scroll, fs);
    }
    dc.SetPen(*wxRED_PEN);
    dc.SetTextForeground(*wxRED);
    const int bottom = offset + top + kRowHeight * trace_count();
    for (const Marker& m : waves().markers) {
        // Marker positions are pixels, as on_mouse passes them, and are compared with the limits
        // directly.
        if (m.x < left || m.x > right) continue;
        dc.DrawText(wxString::FromUTF8(m.text), m.x + 20, m.y);
        dc.DrawLine(m.x, offset + top, m.x, bottom);
    }
    dc.SetTextForeground(*wxBLACK);
}

void CWave::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(gui_grey()));
    dc.Clear();
    dc.SetFont(trace_font());
    const wxSize client = GetClientSize();
    // One row more than fits, for the partly shown row at the bottom.
    draw_trace_rows(dc, 0, client.x, 0, first_row(), client.y / kRowHeight + 1, scroll_offset(), 0);
    if (cursor_) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawText(wxString::FromUTF8(cursor_->text), cursor_->x + 20, cursor_->y);
        dc.DrawLine(cursor_->x, 0, cursor_->x, cursor_->bottom);
    }
    if (trace_->drag_x) {
        // drag_x counts from the panel's left side: 250 with the wave area at 200 is pixel 50
        // here. The names column draws the line when it lies over the names.
        const int x = *trace_->drag_x - GetPosition().x;
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(x, 0, x, client.y);
    }
}

std::optional<CWave::Cursor> CWave::cursor_at(int x, int y) {
    const int row = y / kRowHeight;
    const trace_entry* e = trace_row(first_row() + row);
    if (!e || !e->history) return std::nullopt;  // below the last row: no entry
    const watch_history& h = *e->history;
    const double fs = fs_per_pixel(GetClientSize().x);
    const int64_t scroll = scroll_offset();
    // The mouse position on the time axis in pixels: x 56 with a scroll of 100 gives 150.
    const int64_t target = x + scroll - kLeftMargin;
    // The nearest event within 5 pixels, found around the mouse's time.
    std::optional<size_t> nearest;
    int64_t best = 5;
    const sim_time at = sim_time(std::max<double>(0, double(target) * fs));
    const size_t mid = event_at_or_before(h.times, at);
    // Looks at one event before the mouse's time and two after the one found, enough to allow for
    // rounding between times and pixels.
    for (size_t i = mid > 0 ? mid - 1 : 0; i < std::min(h.times.size(), mid + 3); ++i) {
        const int64_t d = std::llabs(int64_t(time_to_pixels(h.times[i], fs)) - target);
        // The comparison is strict, so an event 5 pixels away does not count, and of two equally
        // near ones the earlier wins.
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    const TimeUnit unit = pick_time_unit(waves().view_width / 100);
    const double scale = std::pow(10.0, unit.power);
    Cursor c;
    c.y = y;
    c.bottom = kRowHeight * (trace_count() - first_row());
    // Near an event the cursor snaps to its pixel and shows the event's own time. Elsewhere it
    // stays at the mouse with the time worked out from the pixel, and its line is 5 pixels
    // shorter.
    if (nearest) {
        c.x = int(int64_t(time_to_pixels(h.times[*nearest], fs)) - scroll + kLeftMargin);
        c.text = wxString::Format("%g%s", double(h.times[*nearest]) / scale, unit.name).ToStdString();
    } else {
        c.x = x;
        c.text = wxString::Format("%.6g%s", double(target) * fs / scale, unit.name).ToStdString();
        c.bottom -= 5;
    }
    return c;
}

// The cursor lives while a button is held: a press makes it, and a release or the middle button
// removes it. A right press also toggles a marker at the cursor's place, snapped to an event if
// one is near.
void CWave::on_mouse(wxMouseEvent& event) {
    const wxPoint p = event.GetPosition();
    // A quick second click comes as a double click: it is a click too.
    const bool right = event.RightDown() || event.RightDClick();
    if (event.LeftDown() || event.LeftDClick() || right) {
        cursor_ = cursor_at(p.x, p.y);
        if (cursor_ && right) toggle_marker(cursor_->x, cursor_->y, cursor_->text);
        Refresh();
    } else if (cursor_) {
        cursor_.reset();
        Refresh();
    }
    event.Skip();
}

// ---- CTicks

CTicks::CTicks(CTrace* trace, CWave* wave)
    : wxWindow(trace, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "TicksWin"), wave_(wave) {
    SetBackgroundColour(gui_grey());
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTicks::on_paint, this);
}

void CTicks::draw_ruler(wxDC& dc, int width, bool frame, int offset, uint32_t scroll) {
    const double view = waves().view_width;
    const double fs = view / std::max(width, 1);
    const RulerTicks ticks = ruler_ticks(view, fs, scroll);
    const double scale = std::pow(10.0, ticks.unit.power);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetTextForeground(*wxBLACK);
    double t = ticks.first;
    int64_t free_from = 0;  // labels do not overlap: a crowded one is left out
    // The guard ends the loop even if the step is too small to reach the right limit.
    for (int guard = 0; guard < 10000; ++guard, t += ticks.step) {
        // The 6 added to x below is the left margin of the wave area, so ticks stand over their
        // times.
        const int64_t x = offset + int64_t(t / fs) - int64_t(scroll);
        if (x - offset + 6 >= width) break;
        if (x < 0) continue;
        if (x + 6 >= free_from) dc.DrawLine(int(x) + 6, 5, int(x) + 6, 15);
        const wxString label =
            wxString::Format("%lld%s", (long long)std::llround(t / scale), ticks.unit.name);
        // The label starts 4 pixels right of its tick and must end inside the width. One that ends
        // at 90 sets free_from to 94, so a tick at x 80 gets neither line nor label.
        const int64_t label_end = x + 10 + dc.GetTextExtent(label).x;
        if (label_end < width && x + 10 >= free_from) {
            dc.DrawText(label, int(x) + 10, 1);
            free_from = label_end + 4;
        }
    }
    if (frame) draw_raised_frame(dc, width);
}

void CTicks::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(gui_grey()));
    dc.Clear();
    dc.SetFont(trace_font());
    // Uses the wave area's client width, not its own, because the scroll bar there narrows the
    // span that the time scale is based on.
    draw_ruler(dc, wave_->GetClientSize().x, true, 0, wave_->scroll_offset());
}

// ---- CTraceNames

CTraceNames::CTraceNames(CTrace* trace, CWave* wave)
    : wxWindow(trace, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "NamesWin"),
      trace_(trace),
      wave_(wave) {
    SetBackgroundColour(gui_grey());
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTraceNames::on_paint, this);
    Bind(wxEVT_MOTION, &CTraceNames::on_mouse, this);
    Bind(wxEVT_LEFT_DOWN, &CTraceNames::on_mouse, this);
    Bind(wxEVT_LEFT_UP, &CTraceNames::on_mouse, this);
    // The system can take the mouse away in mid-drag; the drag is then dropped and the width stays
    // as it was.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        dragging_ = false;
        trace_->drag_x.reset();
    });
}

void CTraceNames::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(gui_grey()));
    dc.Clear();
    dc.SetFont(trace_font());
    const wxSize size = GetClientSize();
    const int w = size.x;
    const int cw = std::max(1, dc.GetCharWidth());
    dc.SetTextForeground(*wxBLACK);
    dc.DrawText("Signal", 3, 3);
    draw_raised_frame(dc, w);
    const int first = wave_->first_row();
    for (int i = 0; kRowHeight * i + 20 + kRowHeight < size.y - 3 + kRowHeight; ++i) {
        const trace_entry* e = trace_row(first + i);
        // Only rows that fit whole above the last 3 pixels get a name: a height of 206 holds nine.
        if (!e || kRowHeight * i + 20 + kRowHeight > size.y - 3) break;
        std::string name = e->name;
        const int room = (trace_->column_width() - 2) * cw - 4;
        bool cut = false;
        // Long names lose characters at the front, since the end tells the signals of one block
        // apart. A "~" then stands before the rest.
        while (!name.empty() && dc.GetTextExtent(wxString::FromUTF8(name)).x > room) {
            name.erase(0, 1);
            cut = true;
        }
        const wxString text = wxString::FromUTF8(name);
        const int right = (trace_->column_width() - 2) * cw;
        const int x = right - dc.GetTextExtent(text).x;
        dc.DrawText(text, x, kRowHeight * i + 23);
        if (cut) dc.DrawText("~", x - dc.GetTextExtent("~").x, kRowHeight * i + 23);
    }
    dc.SetPen(wxPen(kDarkRule));
    dc.DrawLine(w - 3, 23, w - 3, size.y - 3);
    dc.SetPen(wxPen(kLightRule));
    dc.DrawLine(w - 4, 23, w - 4, size.y - 3);
    // The part of the drag line over the names; CWave draws it when it is further right.
    if (trace_->drag_x && *trace_->drag_x < w) {
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(*trace_->drag_x, 0, *trace_->drag_x, size.y);
    }
}

void CTraceNames::on_mouse(wxMouseEvent& event) {
    const int w = GetClientSize().x;
    const int x = event.GetX();
    // The grip is 4 pixels wide: 195 to 198 in a column of 200.
    const bool on_edge = w - 6 < x && x < w - 1;
    SetCursor(on_edge || dragging_ ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
    if (event.LeftDown() && on_edge) {
        dragging_ = true;
        // With the mouse captured, motion outside this narrow window still arrives here.
        CaptureMouse();
    } else if (event.Dragging() && dragging_) {
        const int limit = trace_->GetClientSize().x - 2;
        // The inner max is needed because std::clamp requires an upper limit not below the lower
        // one, which a very narrow panel would break.
        trace_->drag_x = std::clamp(x, 2, std::max(2, limit));
        Refresh();
        wave_->Refresh();
    } else if (event.LeftUp() && dragging_) {
        dragging_ = false;
        if (HasCapture()) ReleaseMouse();
        // Read before the reset: a click on the edge without any motion leaves the width alone.
        const bool moved = trace_->drag_x.has_value();
        trace_->drag_x.reset();
        if (moved) {
            // Pixels to whole characters: x 157 with 10-pixel characters gives 15 columns.
            const int columns = x / trace_char_width(this);
            trace_->SetColumnWidth(columns <= 1 ? 2 : columns);
        }
        Refresh();
        wave_->Refresh();
    }
    event.Skip();
}

// ---- CWatch

CWatch::CWatch(wxWindow* parent)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxSize(292, 206),
                       wxBORDER_SUNKEN | wxHSCROLL | wxVSCROLL | wxWANTS_CHARS, "WatchWin") {
    SetBackgroundColour(gui_grey());
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    EnableScrolling(false, false);
    Bind(wxEVT_PAINT, &CWatch::on_paint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        layout_watch();
        e.Skip();
    });
    // Captures this, so the destructor clears it. The layout comes before the repaint because the
    // number of rows may have changed.
    waves().watches_changed = [this] {
        layout_watch();
        Refresh();
    };
}

CWatch::~CWatch() { waves().watches_changed = nullptr; }

void CWatch::layout_watch() {
    const wxSize client = GetClientSize();
    // At least as many rows as fit, so a short list leaves nothing to scroll. The view returns to
    // the top on each layout.
    const int rows = std::max(int(waves().lists.watches.size()), client.y / kRowHeight);
    SetScrollbars(10, kRowHeight, std::max(client.x / 10, 1), rows, 0, 0, true);
}

void CWatch::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(gui_grey()));
    dc.Clear();
    dc.SetFont(trace_font());
    dc.SetTextForeground(*wxBLUE);
    const wxPoint start = GetViewStart();
    const int left = -start.x * 10;
    const int top = -start.y * kRowHeight;
    const auto& watches = waves().lists.watches;
    int i = 0;
    // Newest first, like the traces. i also counts entries without a value, which leave their row
    // blank.
    for (auto it = watches.rbegin(); it != watches.rend(); ++it, ++i) {
        const trace_entry& e = **it;
        if (!e.history || e.history->times.empty()) continue;
        const std::string text =
            e.name + "=" + value_text(e, e.history->value(e.history->times.size() - 1));
        dc.DrawText(wxString::FromUTF8(text), left + 5, top + 17 * i);
    }
}
