// The source window: the design's VHDL source at the bottom of the main
// frame, the line where the simulation stopped in red, and breakpoints on
// the line under the text cursor.
#pragma once

#include <string>

#include "gui/model/source_text.h"

class CTextWin;
class FrameClass2;

class CSourceView {
public:
    // Makes the window in the frame's bottom third.
    explicit CSourceView(FrameClass2& frame);

    CTextWin* window() const { return window_; }

    // The "Orv.StopedHere" text: the file, a blank and the line; line 0
    // removes the highlight.
    void show_stop_position(const std::string& text);
    // Loads the file (".vhd" added when it has no extension).
    void show_file(const std::string& file);
    void show_line(const std::string& file, int line);
    void clear_line();
    // The text cursor's line, 0 without a file.
    int cursor_line() const;
    void set_breakpoint_mark(int line, bool on);
    void toggle_breakpoint();
    void select_source();

private:
    void highlight(int line);

    FrameClass2& frame_;
    CTextWin* window_ = nullptr;
    std::string file_;         // the file shown, empty for none
    int highlighted_ = -1;     // its highlighted line
    SourcePosition stop_{"", -1};
    BreakpointMarks marks_;
};
