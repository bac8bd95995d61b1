// The scrolling text terminal and the TextIO window made of it.
#pragma once

#include <wx/wx.h>

#include <array>
#include <optional>
#include <string>

#include "gui/model/text_lines.h"

class CTextWin : public wxScrolledCanvas {
public:
    CTextWin(wxWindow* parent, const wxString& name);

    void append_line(const std::string& text, bool update);
    // The update flag applies to the last line only.
    void append_text(const std::string& text, bool update);
    void clear_text();
    void goto_line(size_t n) { lines_.goto_line(n); }
    void set_limit(std::optional<size_t> limit) { lines_.set_limit(limit); }
    void set_follow(bool follow) { follow_ = follow; }
    void show_current_line();
    void layout_text();
    size_t line_count() const { return lines_.size(); }

private:
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void measure();

    TextLines lines_;
    bool follow_ = false;
    std::array<wxColour, 16> colours_;
    int char_width_ = 8;
    int line_height_ = 16;
    int visible_rows_ = 1;
    int visible_columns_ = 1;
};

class CTextIO : public CTextWin {
public:
    using CTextWin::CTextWin;
};
