// The scrolling text terminal and the TextIO window made of it.
#pragma once

#include <wx/wx.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "gui/model/text_lines.h"

class CTextWin : public wxScrolledCanvas {
public:
    CTextWin(wxWindow* parent, const wxString& name);

    void append_line(const std::string& text, bool update);
    // The update flag applies to the last line only.
    void append_text(const std::string& text, bool update);
    void clear_text();
    void goto_line(size_t n) { lines_.goto_line(n); }
    size_t current_line() const { return lines_.current(); }
    void set_limit(std::optional<size_t> limit) { lines_.set_limit(limit); }
    void set_follow(bool follow) { follow_ = follow; }
    void show_current_line();
    void layout_text();
    size_t line_count() const { return lines_.size(); }
    const TextLines& lines() const { return lines_; }

    // Colour index 1 to 15 (0 is the background).
    void set_colour(int index, const wxColour& colour);
    void set_background_colour(const wxColour& colour);
    // Attributes of the current line; repainted when it is in view.
    void set_foreground(int index);
    void set_background(int index);
    void set_marker(int marker, bool on);
    void set_marker_picture(int marker, const wxBitmap& picture);

    // A bar under the character cell; the left button moves it.
    void set_cursor_enabled(bool on);
    // 1-based row and column.
    void set_cursor(int row, int column);
    std::pair<int, int> cursor() const { return {cursor_row_ + 1, cursor_column_ + 1}; }

private:
    void OnPaint(wxPaintEvent&);
    void OnSize(wxSizeEvent&);
    void OnLeftDown(wxMouseEvent&);
    void measure();
    void refresh_line(size_t n);

    TextLines lines_;
    bool follow_ = false;
    std::array<wxColour, 16> colours_;
    std::array<wxBitmap, 4> markers_;
    bool cursor_on_ = false;
    int cursor_row_ = 0;  // 0-based
    int cursor_column_ = 0;
    int char_width_ = 8;
    int line_height_ = 16;
    int visible_rows_ = 1;
    int visible_columns_ = 1;
};

class CTextIO : public CTextWin {
public:
    using CTextWin::CTextWin;
};
