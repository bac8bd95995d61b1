/*
 * Shows help pages in a frame of their own, with links, a history and Home and Previous buttons.
 * Opening a page parses its file into the shared viewer state and loads its pictures; the canvas
 * lays the page out again on each paint and keeps the resulting link areas for later clicks.
 * Fonts, page and history live in that state and not in the frame, so a closed frame can be made
 * anew with the same page. The first show_help call must come before the rest, since it registers
 * the XPM reader and makes the fonts.
 */
#include "gui/help/help_viewer.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/scrolwin.h>
#include <wx/toolbar.h>
#include <wx/wx.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "gui/app.h"
#include "gui/help/help_pictures.h"
#include "gui/model/help_layout.h"
#include "gui/model/help_page.h"
#include "gui/test_log.h"
#include "kernel/front_end.h"

namespace {

enum { kHomeTool = 1, kPreviousTool = 2 };

constexpr int kVerticalUnit = 20;
constexpr int kPageMargin = 40;

// By default a report ends the program. The code after a report runs only with a handler that
// returns.
std::function<void(const wxString&)> error_handler = [](const wxString& text) { fatal_message(text); };

void report(const wxString& text) { error_handler(text); }

// Bitmaps of XPM files found by the program's file search; id 0 is the
// bullet of unnumbered list items, the others belong to the page shown.
class FilePictures : public HelpPictures {
public:
    std::optional<Picture> load(const std::string& name) override {
        std::optional<wxBitmap> bitmap = read(name);
        if (!bitmap) {
            report(wxString::Format("Cannot open help file %s", wxString::FromUTF8(name)));
            return std::nullopt;
        }
        bitmaps.push_back(*bitmap);
        // The id is the position in the list: with the bullet in slot 0, a page's first picture
        // gets 1 and the next 2.
        return Picture{static_cast<int>(bitmaps.size() - 1), bitmap->GetHeight()};
    }

    // The bullet, or none when its file is missing.
    std::optional<int> load_bullet() {
        std::optional<wxBitmap> ball = read("ball.xpm");
        if (!ball) {
            report("Cannot open help file ball.xpm");
            return std::nullopt;
        }
        // Replaces the whole list, so the bullet has to be loaded before any page picture.
        bitmaps.assign(1, *ball);
        return 0;
    }

    // Keeps slot 0, so that the ids of the next page start at 1 again; an empty list stays empty.
    void forget_page_pictures() { bitmaps.resize(bitmaps.empty() ? 0 : 1); }

    std::vector<wxBitmap> bitmaps;

private:
    // A file that is not found and one that cannot be read as XPM give the same empty result.
    // LoadFile needs the XPM handler that show_help registers.
    static std::optional<wxBitmap> read(const std::string& name) {
        std::optional<std::string> path = search_path(help_file_name(name, "xpm").c_str());
        if (!path) return std::nullopt;
        wxImage image;
        if (!image.LoadFile(wxString::FromUTF8(*path), wxBITMAP_TYPE_XPM)) return std::nullopt;
        return wxBitmap(image);
    }
};

// Measures and draws on a device context.
class DcCanvas : public HelpCanvas {
public:
    DcCanvas(wxDC& dc, const std::vector<wxFont> (&fonts)[2], const std::vector<wxBitmap>& pictures)
        : dc_(dc), fonts_(fonts), pictures_(pictures) {}

    // The flag picks the font set: false is 0, the normal one, and true is 1, the italic one.
    void set_font(int index, bool italic) override { dc_.SetFont(fonts_[italic][index]); }
    int text_width(std::string_view text) override {
        // The length is in bytes of UTF-8, not in characters.
        return dc_.GetTextExtent(wxString::FromUTF8(text.data(), text.size())).GetWidth();
    }
    int font_height(int index) override {
        // Measuring must not disturb the font chosen for the text being laid out, so it is put
        // back afterwards.
        wxFont kept = dc_.GetFont();
        dc_.SetFont(fonts_[0][index]);
        int height = dc_.GetCharHeight();
        dc_.SetFont(kept);
        return height;
    }
    void set_text_colour(HelpColour colour) override { dc_.SetTextForeground(wx_colour(colour)); }
    void draw_text(std::string_view text, int x, int y) override {
        dc_.DrawText(wxString::FromUTF8(text.data(), text.size()), x, y);
    }
    // An id outside the list throws, as at() checks it.
    int picture_width(int picture) override { return pictures_.at(picture).GetWidth(); }
    int picture_height(int picture) override { return pictures_.at(picture).GetHeight(); }
    void draw_picture(int picture, int x, int y) override {
        dc_.DrawBitmap(pictures_.at(picture), x, y, true);
    }
    void draw_line(HelpColour pen, int x0, int y0, int x1, int y1) override {
        dc_.SetPen(wxPen(wx_colour(pen), 1));
        dc_.DrawLine(x0, y0, x1, y1);
    }

private:
    static wxColour wx_colour(HelpColour colour) {
        switch (colour) {
        case HelpColour::red: return *wxRED;
        case HelpColour::blue: return *wxBLUE;
        case HelpColour::white: return *wxWHITE;
        default: return *wxBLACK;
        }
    }

    wxDC& dc_;
    const std::vector<wxFont> (&fonts_)[2];
    const std::vector<wxBitmap>& pictures_;
};

class CHTMLFrame;

// Viewer state, kept while the program runs: the frame comes and goes.
struct HelpViewer {
    CHTMLFrame* frame = nullptr;
    std::string home = "home";
    // True until the first show_help, which makes the fonts and opens the first page.
    bool first_use = true;
    HelpHistory history;
    HelpPage page;
    FilePictures pictures;
    // Empty when the bullet's file could not be loaded.
    std::optional<int> bullet;
    std::vector<wxFont> fonts[2];  // normal and italic sets
    // The result of the last paint; clicks are looked up in its link areas.
    HelpDrawing drawing;
    // A starting value, replaced by the measured text height on every paint.
    int line_height = 16;
};

HelpViewer viewer;

void make_fonts() {
    for (int italic = 0; italic < 2; ++italic) {
        for (int index = 0; index < help_font::kCount; ++index) {
            bool fixed = index == help_font::kFixed;
            // The fixed font is never slanted, so both sets hold the same one at this index. The
            // loops append in index order, which lets the help_font constants index the vectors
            // directly.
            viewer.fonts[italic].emplace_back(
                help_font::kPoints[index], fixed ? wxFONTFAMILY_MODERN : wxFONTFAMILY_ROMAN,
                italic && !fixed ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
        }
    }
    viewer.bullet = viewer.pictures.load_bullet();
}

// Shows the page: under "htm", else "html".  A page that cannot be found
// is reported and the page shown stays.
bool open_help_page(const std::string& name) {
    std::ifstream in(search_path(help_file_name(name, "htm").c_str()).value_or(""));
    // A successful open clears the failed state, so the test below sees the outcome of the second
    // attempt.
    if (!in) in.open(search_path(help_file_name(name, "html").c_str()).value_or(""));
    if (!in) {
        report(wxString::Format("Cannot open help file %s.", wxString::FromUTF8(name)));
        return false;
    }
    // The history, pictures and page change only once a file is open. The old pictures must go
    // before the parse, which adds the new page's pictures to the same list.
    viewer.history.push(name);
    viewer.pictures.forget_page_pictures();
    viewer.page = parse_help_page(in, viewer.pictures);
    test_log("help page " + name);
    return true;
}

class CHTML : public wxScrolledCanvas {
public:
    explicit CHTML(wxWindow* parent) : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                        wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE,
                                                        "HTMLWin") {
        SetBackgroundColour(gui_grey());
        // Scrolls by single pixels across and by 20 pixels down.
        SetScrollRate(1, kVerticalUnit);
        Bind(wxEVT_PAINT, &CHTML::on_paint, this);
        Bind(wxEVT_LEFT_DOWN, &CHTML::on_left_down, this);
    }

private:
    void on_paint(wxPaintEvent&) {
        wxPaintDC dc(this);
        // Shifts the origin by the scroll position, so the page is drawn in page coordinates.
        DoPrepareDC(dc);
        dc.SetBackground(wxBrush(gui_grey()));
        dc.Clear();
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        // A client area 600 wide leaves 560 for the layout.
        int page_width = GetClientSize().GetWidth() - kPageMargin;
        DcCanvas canvas(dc, viewer.fonts, viewer.pictures.bitmaps);
        viewer.line_height = canvas.font_height(help_font::kText);
        viewer.drawing = draw_help_page(viewer.page, canvas, page_width, viewer.bullet);
        // The scroll area is set again only when the height differs from the last one; the initial
        // -1 makes the first paint set it.
        if (viewer.drawing.height != drawn_height_) {
            drawn_height_ = viewer.drawing.height;
            test_log("help layout " + std::to_string(page_width) + " " + std::to_string(drawn_height_));
            // Rounds to whole scroll units with some room below the text: a height of 450 gives
            // (22 + 2) * 20 = 480. The spare room is 21 to 40 pixels.
            SetVirtualSize(page_width + kPageMargin, (drawn_height_ / kVerticalUnit + 2) * kVerticalUnit);
        }
    }

    void on_left_down(wxMouseEvent& event) {
        // Link areas are in page coordinates, so the click is converted from its place in the
        // window.
        wxPoint at = CalcUnscrolledPosition(event.GetPosition());
        if (const HelpLinkArea* link = find_help_link(viewer.drawing, at.x, at.y, viewer.line_height)) {
            // Copied, because the link points into the drawing, which the next paint replaces.
            std::string target = link->target;
            if (open_help_page(target)) {
                Scroll(0, 0);
                Refresh();
            }
        }
        event.Skip();
    }

    int drawn_height_ = -1;
};

class CHTMLFrame : public wxFrame {
public:
    explicit CHTMLFrame(const wxString& title)
        : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxSize(600, 450),
                  wxDEFAULT_FRAME_STYLE, "HTMLFrame") {
        wxIcon icon;
        icon.CopyFromBitmap(tool_bitmap(help_book_xpm));
        SetIcon(icon);
        SetBackgroundColour(gui_grey());
        wxToolBar* bar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
        bar->SetBackgroundColour(gui_grey());
        bar->SetMargins(5, 5);
        bar->SetToolBitmapSize(wxSize(26, 24));
        bar->AddTool(kHomeTool, "Home page", tool_bitmap(home_xpm), "Home page");
        bar->SetToolLongHelp(kHomeTool, "Return to home page");
        bar->AddTool(kPreviousTool, "Previous page", tool_bitmap(previous_xpm), "Previous page");
        bar->SetToolLongHelp(kPreviousTool, "Return to previous page");
        bar->Realize();
        CreateStatusBar();
        canvas_ = new CHTML(this);
        Bind(wxEVT_TOOL, &CHTMLFrame::on_tool, this);
        Bind(wxEVT_CLOSE_WINDOW, &CHTMLFrame::on_close, this);
        Centre(wxBOTH);
    }

    void repaint() { canvas_->Refresh(); }

private:
    void on_tool(wxCommandEvent& event) {
        if (event.GetId() == kHomeTool) {
            // Opening the home page pushes it again, so the history starts over from there.
            viewer.history.clear();
            open_help_page(viewer.home);
        } else if (event.GetId() == kPreviousTool) {
            std::optional<std::string> previous = viewer.history.take_previous();
            if (!previous) return;
            // The entry was taken out of the history and a failed open pushes nothing, so it is
            // put back by hand.
            if (!open_help_page(*previous)) viewer.history.push(*previous);
        }
        canvas_->Scroll(0, 0);
        canvas_->Refresh();
    }

    void on_close(wxCloseEvent& event) {
        // Cleared before the frame goes, so the next show_help makes a new one.
        viewer.frame = nullptr;
        // As the application's top window the frame leaves the closing to wx's default handling.
        if (wxTheApp->GetTopWindow() == this) {
            event.Skip();
            return;
        }
        Destroy();
    }

    CHTML* canvas_ = nullptr;
};

}  // namespace

void set_help_error_handler(std::function<void(const wxString&)> handler) {
    // The handler must be callable: an empty function would throw at the next report.
    error_handler = std::move(handler);
}

// The title counts only when a frame is made. The page is opened on the first call alone; later
// calls show the page last viewed and merely change where the Home button leads.
wxFrame* show_help(const wxString& title, const char* page) {
    if (viewer.first_use) {
        // Must precede make_fonts, which also loads the bullet from an XPM file.
        wxImage::AddHandler(new wxXPMHandler);
        make_fonts();
    }
    viewer.home = page ? page : "home";
    if (viewer.frame) {
        viewer.frame->Hide();
    } else {
        viewer.frame = new CHTMLFrame(title);
    }
    if (viewer.first_use) {
        viewer.first_use = false;
        open_help_page(viewer.home);
    }
    viewer.frame->Show();
    viewer.frame->Raise();
    viewer.frame->repaint();
    return viewer.frame;
}
