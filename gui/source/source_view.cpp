/*
 * Links stop positions and breakpoints to a CTextWin. A stop text is parsed into file and line,
 * the file is loaded unless it is already shown, and the line is painted in the highlight colour.
 * Breakpoint marks are held in marks_ apart from the window's lines, so that they can be set again
 * when a file is loaded. The window's attribute calls act on its current line, so the code here
 * first goes to the line it wants to change.
 */
#include "gui/source/source_view.h"

#include <wx/choicdlg.h>

#include <sstream>
#include <vector>

#include "gui/app.h"
#include "gui/main_frame.h"
#include "gui/source/source_pictures.h"
#include "gui/test_log.h"
#include "gui/text_window.h"
#include "kernel/debug/breakpoints.h"
#include "kernel/front_end.h"
#include "kernel/loader/debug_lines.h"
#include "paths/paths.h"

namespace {

constexpr int kHighlight = 2;  // colour index of the stop line
constexpr int kBreakpointMarker = 0;
constexpr int kPositionField = 2;

// The lines of a source file found by the program's file search.
std::optional<std::vector<std::string>> load_source(const std::string& name) {
    FILE* file = search_open(name.c_str(), "r");
    if (!file) return std::nullopt;
    std::string text;
    char buffer[4096];
    // fread gives 0 at the end of the file and on a read error alike, so an error yields the text
    // read so far.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    fclose(file);
    std::istringstream in(text);
    return read_source_lines(in);
}

}  // namespace

CSourceView::CSourceView(FrameClass2& frame) : frame_(frame) {
    window_ = new CTextWin(&frame, "SourceFrame");
    window_->SetSize(600, 450);
    window_->set_background_colour(gui_grey());
    window_->set_colour(kHighlight, *wxRED);
    window_->set_marker_picture(kBreakpointMarker, tool_bitmap(breakpoint_xpm));
    window_->set_cursor_enabled(true);
    frame.carry_global_handler(window_);
}

void CSourceView::show_stop_position(const std::string& text) {
    std::optional<SourcePosition> stop = parse_stop_position(text);
    if (!stop) return;
    if (stop->line != 0)
        show_line(stop->file, stop->line);
    else
        clear_line();
}

// ".vhd" is added to a name without extension; a name whose extension is
// not found is tried with ".vhd" in its place.
void CSourceView::show_file(const std::string& file) {
    window_->clear_text();
    std::string name = file;
    paths::add_extension(name, "vhd");
    std::optional<std::vector<std::string>> lines = load_source(name);
    // For "alu.txt" the first try is that name and the second "alu.vhd"; for "alu" both tries use
    // "alu.vhd".
    if (!lines) {
        name = file;
        paths::strip_extension(name);
        name += ".vhd";
        lines = load_source(name);
    }
    // Reset before the failure return: the window is already empty, so no file may count as shown
    // and no line as highlighted.
    file_.clear();
    highlighted_ = -1;
    if (!lines) {
        frame_.set_status(kPositionField, wxString::Format("Couldn't open %s", file));
        return;
    }
    // false skips the layout for each line; layout_text below does it once for the whole file.
    for (const std::string& line : *lines) window_->append_line(line, false);
    // The name as given is kept, not the one opened, because show_line compares it with its
    // argument and marks_ is keyed by it.
    file_ = file;
    test_log("source " + file);
    for (int line : marks_.lines_of(file_)) {
        window_->goto_line(static_cast<size_t>(line));
        window_->set_marker(kBreakpointMarker, true);
    }
    window_->layout_text();
    // Brings the highlight back when the user returns to the file of the last stop after looking
    // at another.
    if (stop_.file == file_ && stop_.line > 0) highlight(stop_.line);
}

void CSourceView::show_line(const std::string& file, int line) {
    // After a failed load file_ is empty, so the next stop in the same file tries to load it
    // again.
    if (file_.empty() || file_ != file) {
        stop_ = {file, line};
        show_file(file);
    }
    stop_ = {file, line};
    highlight(line);
    frame_.set_status(kPositionField, wxString::FromUTF8(std::string(paths::base_name(file))) +
                                          wxString::Format(":%d", line));
}

// Background 0 takes the colour off the old line. A line outside 1 to line_count, such as the -1
// from clear_line, only removes the highlight.
void CSourceView::highlight(int line) {
    if (highlighted_ > 0) {
        window_->goto_line(static_cast<size_t>(highlighted_));
        window_->set_background(0);
    }
    highlighted_ = -1;
    if (line < 1 || static_cast<size_t>(line) > window_->line_count()) return;
    window_->goto_line(static_cast<size_t>(line));
    window_->set_background(kHighlight);
    window_->show_current_line();
    highlighted_ = line;
}

void CSourceView::clear_line() {
    highlight(-1);
    stop_ = {"", -1};
    frame_.set_status(kPositionField, "No line");
}

// cursor() counts from 1, so 0 cannot be mistaken for a line.
int CSourceView::cursor_line() const { return file_.empty() ? 0 : window_->cursor().first; }

// The text cursor stays where it was.
void CSourceView::set_breakpoint_mark(int line, bool on) {
    if (file_.empty()) return;
    const size_t current = window_->current_line();
    window_->goto_line(static_cast<size_t>(line));
    // The cursor may stand below the last line; the check keeps the mark off another line if
    // goto_line did not get there.
    if (window_->current_line() == static_cast<size_t>(line)) window_->set_marker(kBreakpointMarker, on);
    window_->goto_line(current);
    marks_.set({file_, line}, on);
}

void CSourceView::toggle_breakpoint() {
    const std::string position = file_ + ":" + std::to_string(cursor_line());
    // find_breakpoint decides, not marks_, so a breakpoint without a mark is cleared too.
    if (find_breakpoint(position.c_str())) {
        clear_breakpoint(position.c_str());
        set_breakpoint_mark(cursor_line(), false);
        test_log("breakpoint off " + position);
    } else {
        std::string name;
        const bool set = set_breakpoint(position.c_str(), &name);
        // Only a breakpoint the kernel could place gets a mark.
        if (set) set_breakpoint_mark(cursor_line(), true);
        test_log("breakpoint " + std::string(set ? "on " : "refused ") + position);
    }
}

void CSourceView::select_source() {
    std::vector<const char*> files = debug_source_files();
    if (files.empty()) {
        show_message("Debugging information not available");
        return;
    }
    wxArrayString choices;
    for (const char* file : files) choices.Add(wxString::FromUTF8(file));
    wxSingleChoiceDialog dialog(&frame_, "Select source:", "Source Select", choices);
    dialog.SetSize(200, 150);
    if (dialog.ShowModal() == wxID_OK) show_file(dialog.GetStringSelection().ToStdString());
}
