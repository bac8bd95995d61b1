/*
 * Draws a TextLines buffer on a scrolled canvas. Attribute calls change the buffer's current line
 * and repaint just that row, while layout_text sets the scroll range from the buffer's size and
 * repaints everything. measure turns font and client size into the cell size and row count that
 * layout, scrolling, painting and clicks rely on, so it has to run before them.
 */
#include "gui/text_window.h"

#include <wx/dcclient.h>

#include <algorithm>

#include "gui/app.h"

CTextWin::CTextWin(wxWindow* parent, const wxString& name)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxWANTS_CHARS, name) {
    colours_.fill(*wxBLACK);
    colours_[0] = wxColour(211, 211, 211);
    SetFont(text_font());
    SetBackgroundColour(colours_[0]);
    // Needs the font set above; later size changes come through OnSize.
    measure();
    Bind(wxEVT_PAINT, &CTextWin::OnPaint, this);
    Bind(wxEVT_SIZE, &CTextWin::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CTextWin::OnLeftDown, this);
}

void CTextWin::set_colour(int index, const wxColour& colour) {
    // Index 0 is refused here because the background also has to be given to the canvas, which
    // set_background_colour does.
    if (index >= 1 && index < static_cast<int>(colours_.size())) colours_[index] = colour;
}

void CTextWin::set_background_colour(const wxColour& colour) {
    colours_[0] = colour;
    SetBackgroundColour(colour);
    Refresh();
}

void CTextWin::set_foreground(int index) {
    // 0 means that there is no current line to change.
    if (lines_.current() == 0) return;
    // The mask keeps the index inside the 16 colours: 17 becomes 1.
    lines_.current_line().foreground = index & 15;
    refresh_line(lines_.current());
}

void CTextWin::set_background(int index) {
    if (lines_.current() == 0) return;
    lines_.current_line().background = index & 15;
    refresh_line(lines_.current());
}

void CTextWin::set_marker(int marker, bool on) {
    if (lines_.current() == 0 || marker < 0 || marker >= 4) return;
    lines_.current_line().markers.set(static_cast<size_t>(marker), on);
    refresh_line(lines_.current());
}

void CTextWin::set_marker_picture(int marker, const wxBitmap& picture) {
    if (marker >= 0 && marker < 4) markers_[static_cast<size_t>(marker)] = picture;
}

void CTextWin::set_cursor_enabled(bool on) {
    cursor_on_ = on;
    Refresh();
}

// Repaints the old row as well as the new one, or the old bar would stay on the screen.
void CTextWin::set_cursor(int row, int column) {
    refresh_line(static_cast<size_t>(cursor_row_ + 1));
    cursor_row_ = std::max(0, row - 1);
    cursor_column_ = std::max(0, column - 1);
    refresh_line(static_cast<size_t>(cursor_row_ + 1));
}

void CTextWin::refresh_line(size_t n) {
    int x = 0, first = 0;
    GetViewStart(&x, &first);
    const int row = static_cast<int>(n) - 1 - first;
    if (row < 0 || row > visible_rows_ + 1) return;
    RefreshRect(wxRect(0, row * line_height_, GetClientSize().x, line_height_));
}

void CTextWin::OnLeftDown(wxMouseEvent& event) {
    if (cursor_on_) {
        const wxPoint at = CalcUnscrolledPosition(event.GetPosition());
        // With 16-pixel lines a click at y 35 gives row 35 / 16 + 1 = 3. The row may lie below the
        // last line.
        set_cursor(at.y / line_height_ + 1, at.x / char_width_ + 1);
    }
    SetFocus();
    event.Skip();
}

void CTextWin::measure() {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    char_width_ = std::max(1, dc.GetCharWidth());
    line_height_ = std::max(1, dc.GetCharHeight());
    const wxSize client = GetClientSize();
    visible_rows_ = std::max(1, client.y / line_height_ - 1);
    visible_columns_ = std::max(1, (client.x - 5) / char_width_);
}

void CTextWin::layout_text() {
    SetScrollRate(char_width_, line_height_);
    // The extra visible_rows_ let the last line be scrolled up to about the top of the window.
    SetVirtualSize(static_cast<int>(lines_.longest() + visible_columns_) * char_width_,
                   static_cast<int>(lines_.size() + visible_rows_) * line_height_);
    Refresh();
}

void CTextWin::append_line(const std::string& text, bool update) {
    lines_.append_line(text);
    // The layout comes before the scrolling because Scroll cannot pass the range set here.
    if (update) layout_text();
    if (follow_) {
        lines_.move_to_last();
        show_current_line();
    }
}

void CTextWin::append_text(const std::string& text, bool update) {
    // Splits at the last newline: of "a\nb\nc" the buffer takes "a\nb" and append_line gets "c". A
    // text ending in a newline passes an empty last line.
    const size_t end = text.rfind('\n');
    if (end != std::string::npos) lines_.append_text(std::string_view(text).substr(0, end));
    append_line(end == std::string::npos ? text : text.substr(end + 1), update);
}

void CTextWin::clear_text() {
    lines_.clear();
    Scroll(0, 0);
    layout_text();
}

void CTextWin::show_current_line() {
    if (lines_.current() == 0) return;
    int x = 0, first = 0;
    GetViewStart(&x, &first);
    const int line = static_cast<int>(lines_.current()) - 1;  // 0-based row
    const int count = static_cast<int>(lines_.size());
    if (line < first)
        Scroll(x, std::max(0, line - 1));
    else if (line >= first + visible_rows_)
        Scroll(x, std::max(0, std::min(line - visible_rows_ * 2 / 3, count - visible_rows_)));
}

void CTextWin::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    DoPrepareDC(dc);
    dc.SetFont(GetFont());
    int x = 0, first = 0;
    // The scroll unit is one character cell, so this start is in rows, not pixels.
    GetViewStart(&x, &first);
    const int bottom = first + GetClientSize().y / line_height_ + 1;
    const int width = std::max(GetClientSize().x, GetVirtualSize().x);
    for (int row = first; row < bottom && row < static_cast<int>(lines_.size()); ++row) {
        const TextLine& line = lines_.line(row + 1);
        const int y = row * line_height_;
        // A coloured background fills the whole row.
        if (line.background != 0) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(colours_[line.background & 15]));
            dc.DrawRectangle(0, y, width, line_height_);
        }
        dc.SetTextForeground(colours_[line.foreground & 15]);
        dc.DrawText(wxString::FromUTF8(line.text), 0, y);
        int x_marker = 0;
        // Markers lie over the start of the text, side by side in index order; one without a
        // picture takes no room.
        for (size_t m = 0; m < markers_.size(); ++m) {
            if (!line.markers.test(m) || !markers_[m].IsOk()) continue;
            dc.DrawBitmap(markers_[m], x_marker, y + (line_height_ - markers_[m].GetHeight()) / 2, true);
            x_marker += markers_[m].GetWidth() + 1;
        }
    }
    if (cursor_on_ && cursor_row_ >= first && cursor_row_ < bottom) {
        const int bar = std::max(1, line_height_ / 5);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawRectangle(cursor_column_ * char_width_, (cursor_row_ + 1) * line_height_ - bar, char_width_, bar);
    }
}

void CTextWin::OnSize(wxSizeEvent& event) {
    measure();
    layout_text();
    event.Skip();
}
