// The trace window: a names column, a time ruler and the waveform pane,
// and the watch window listing the watched signals with their values.
#pragma once

#include <wx/scrolwin.h>
#include <wx/wx.h>

#include <optional>
#include <string>

#include "kernel/sim_time.h"

class CTicks;
class CWave;
class CTraceNames;

class CTrace : public wxPanel {
public:
    explicit CTrace(wxWindow* parent);
    ~CTrace() override;

    void SetColumnWidth(int characters);
    int column_width() const { return columns_; }
    // Recomputes the wave pane's scroll range and position: with `follow`
    // the current time is brought to the right edge; otherwise the position
    // is multiplied by `factor` (a zoom).
    void rescale_trace(bool follow, double factor);
    // The rows changed (records made or removed).
    void rows_changed();
    CWave* wave() const { return wave_; }

    // The x of the names column's divider while it is dragged, in this
    // window's coordinates; drawn by the panes it crosses.
    std::optional<int> drag_x;

private:
    void on_size(wxSizeEvent& event);

    int columns_ = 20;
    std::string logged_place_;  // the wave pane's screen place, for the test log
    CTicks* ticks_;
    CWave* wave_;
    CTraceNames* names_;
};

class CWave : public wxScrolledCanvas {
public:
    CWave(CTrace* trace);
    uint32_t scroll_offset() const;  // pixels
    int first_row() const;
    // Draws the rows and markers; `all_rows` for printing.
    void draw_trace_rows(wxDC& dc, int left, int right, int top, int first, int rows,
                         uint32_t scroll, int offset);

private:
    struct Cursor {
        int x;
        int y;
        int bottom;
        std::string text;
    };
    void on_paint(wxPaintEvent& event);
    void on_mouse(wxMouseEvent& event);
    void on_scroll(wxScrollWinEvent& event);
    std::optional<Cursor> cursor_at(int x, int y);

    CTrace* trace_;
    std::optional<Cursor> cursor_;
};

class CTicks : public wxWindow {
public:
    CTicks(CTrace* trace, CWave* wave);
    // The time ruler over a width, its labels one unit apart.
    static void draw_ruler(wxDC& dc, int width, bool frame, int offset, uint32_t scroll);

private:
    void on_paint(wxPaintEvent& event);
    CWave* wave_;
};

class CTraceNames : public wxWindow {
public:
    CTraceNames(CTrace* trace, CWave* wave);

private:
    void on_paint(wxPaintEvent& event);
    void on_mouse(wxMouseEvent& event);
    CTrace* trace_;
    CWave* wave_;
    bool dragging_ = false;
};

class CWatch : public wxScrolledCanvas {
public:
    explicit CWatch(wxWindow* parent);
    ~CWatch() override;
    void layout_watch();

private:
    void on_paint(wxPaintEvent& event);
};

// The trace font (12-point modern) and its character width.
wxFont trace_font();
int trace_char_width(wxWindow* window);
// The end of the drawn waveforms: now, or the last event at the end of time.
sim_time drawing_end_time();
