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
    measure();
    Bind(wxEVT_PAINT, &CTextWin::OnPaint, this);
    Bind(wxEVT_SIZE, &CTextWin::OnSize, this);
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
    SetVirtualSize(static_cast<int>(lines_.longest() + visible_columns_) * char_width_,
                   static_cast<int>(lines_.size() + visible_rows_) * line_height_);
    Refresh();
}

void CTextWin::append_line(const std::string& text, bool update) {
    lines_.append_line(text);
    if (update) layout_text();
    if (follow_) {
        lines_.move_to_last();
        show_current_line();
    }
}

void CTextWin::append_text(const std::string& text, bool update) {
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
    GetViewStart(&x, &first);
    const int bottom = first + GetClientSize().y / line_height_ + 1;
    for (int row = first; row < bottom && row < static_cast<int>(lines_.size()); ++row) {
        const TextLine& line = lines_.line(row + 1);
        dc.SetTextForeground(colours_[line.foreground & 15]);
        dc.SetTextBackground(colours_[line.background & 15]);
        dc.DrawText(wxString::FromUTF8(line.text), 0, row * line_height_);
    }
}

void CTextWin::OnSize(wxSizeEvent& event) {
    measure();
    layout_text();
    event.Skip();
}
