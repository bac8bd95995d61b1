// Value inspector frames and their tree canvas.
#include "gui/inspector/inspector.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <vector>

#include "gui/inspector/inspector_pictures.h"
#include "gui/test_log.h"

namespace {

// The open inspectors, newest first.
std::vector<CInspector*>& inspectors() {
    // Shared by the constructor, the destructor and the two functions that act on the open frames.
    // It holds plain pointers and owns nothing.
    static std::vector<CInspector*> list;
    return list;
}

const wxColour kNameColour(0, 0, 255);
constexpr int kTop = 2;
constexpr int kLeft = 2;

}  // namespace

// The canvas is a child window, so wx deletes it with the frame; the value tree passes on to the
// canvas, which owns it from then on.
CInspector::CInspector(wxWindow* parent, std::unique_ptr<value_node> root)
    : wxFrame(parent, wxID_ANY, "Inspector", wxDefaultPosition, wxSize(300, 300),
              wxDEFAULT_FRAME_STYLE, "Inspector frame") {
    canvas_ = new CInspectorCanvas(this, std::move(root));
    Bind(wxEVT_SIZE, &CInspector::on_size, this);
    inspectors().insert(inspectors().begin(), this);
}

// Unregisters the frame so that repaint_inspectors cannot reach a deleted one. Once
// close_inspectors has emptied the list, nothing is found and the erase covers an empty range.
CInspector::~CInspector() {
    auto& list = inspectors();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void CInspector::on_size(wxSizeEvent&) { canvas_->SetSize(GetClientSize()); }

CInspectorCanvas::CInspectorCanvas(wxWindow* parent, std::unique_ptr<value_node> root)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxHSCROLL | wxVSCROLL | wxFULL_REPAINT_ON_RESIZE, "InspectorCanvas"),
      root_(std::move(root)),
      expanded_(expanded_xpm),
      collapsed_(collapsed_xpm),
      font_(12, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL) {
    // wxAutoBufferedPaintDC needs this style; on_paint then clears the background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    wxClientDC dc(this);
    dc.SetFont(font_);
    // This width and the line height below are divisors later, so neither may be zero. The line
    // height also leaves a pixel above and below the picture.
    spacing_ = std::max(1, dc.GetCharWidth());
    line_height_ = std::max({1, dc.GetCharHeight(), expanded_.GetHeight() + 2});
    Bind(wxEVT_PAINT, &CInspectorCanvas::on_paint, this);
    Bind(wxEVT_SIZE, &CInspectorCanvas::on_size, this);
    Bind(wxEVT_LEFT_DOWN, &CInspectorCanvas::on_mouse, this);
    // A second quick click toggles again.
    Bind(wxEVT_LEFT_DCLICK, &CInspectorCanvas::on_mouse, this);
    fit_scroll_range(true);
}

// With an 11-pixel picture and a spacing of 8, each level moves right by 19, so depth 2 gives 2 +
// 2 * 19 = 40.
int CInspectorCanvas::picture_x(int depth) const {
    return kLeft + depth * (expanded_.GetWidth() + spacing_);
}

void CInspectorCanvas::on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // Shifts the origin by the scroll position, so the lines below are placed in tree coordinates.
    DoPrepareDC(dc);
    dc.SetFont(font_);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    int y = kTop;
    const int picture_top = (line_height_ - expanded_.GetHeight()) / 2;
    for (const tree_line& line : tree_lines(*root_)) {
        const value_node& n = *line.node;
        int x = picture_x(line.depth);
        // Names line up whether a picture precedes them or not.
        if (n.composite())
            dc.DrawBitmap(n.expanded ? expanded_ : collapsed_, x, y + picture_top, true);
        x += expanded_.GetWidth() + spacing_;
        dc.SetTextForeground(kNameColour);
        dc.DrawText(wxString::FromUTF8(n.name), x, y);
        // A node that is not expanded shows its value after its name; an expanded one shows only
        // the name.
        if (!n.expanded) {
            x += dc.GetTextExtent(wxString::FromUTF8(n.name)).GetWidth() + spacing_;
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(wxString::FromUTF8(node_value_text(n)), x, y);
        }
        y += line_height_;
    }
}

void CInspectorCanvas::on_mouse(wxMouseEvent& event) {
    const wxPoint at = CalcUnscrolledPosition(event.GetPosition());
    // Division rounds toward zero, so a click just above kTop would also give row 0; the test of
    // at.y below rejects it. With 16-pixel lines, y = 40 gives (40 - 2) / 16 = row 2.
    const int row = (at.y - kTop) / line_height_;
    std::vector<tree_line> lines = tree_lines(*root_);
    if (at.y < kTop || row >= int(lines.size())) return;
    const tree_line& line = lines[size_t(row)];
    const int x = picture_x(line.depth);
    if (at.x < x - 2 || at.x > x + expanded_.GetWidth() + spacing_) return;
    if (!toggle_value(*line.node)) return;
    test_log((line.node->expanded ? "inspector expanded " : "inspector collapsed ") +
             line.node->name);
    fit_scroll_range(false);
    Refresh();
}

void CInspectorCanvas::on_size(wxSizeEvent& event) {
    const wxSize size = GetClientSize();
    test_log("inspector layout " + std::to_string(line_height_) + " " +
             std::to_string(picture_x(1) - picture_x(0)));
    visible_rows_ = std::max(0, size.GetHeight() / line_height_ - 1);
    visible_columns_ = std::max(0, (size.GetWidth() - 5) / spacing_);
    fit_scroll_range(true);
    event.Skip();
}

void CInspectorCanvas::fit_scroll_range(bool always) {
    // Indentation in characters: the picture and one spacing per level.
    const int indent = (expanded_.GetWidth() + spacing_ + spacing_ - 1) / spacing_;
    const int width = tree_width(*root_, indent);
    const int lines = int(tree_lines(*root_).size());
    if (!always && width == tree_width_ && lines == tree_lines_) return;
    tree_width_ = width;
    tree_lines_ = lines;
    int x = 0;
    int y = 0;
    GetViewStart(&x, &y);
    // The extra rows and columns let the end of the tree scroll well into the window. The current
    // position is passed back in scroll units, and the last argument leaves the repaint to the
    // callers.
    SetScrollbars(spacing_, line_height_, width + visible_columns_, lines + 1 + visible_rows_, x, y,
                  true);
}

void open_inspector(interface_t* node) {
    std::unique_ptr<value_node> root = signal_value_root(node);
    if (!root) return;
    const std::string name = root->name;
    auto* frame = new CInspector(wxTheApp->GetTopWindow(), std::move(root));
    frame->Show();
    test_log("inspector " + name);
}

void repaint_inspectors() {
    for (CInspector* inspector : inspectors()) inspector->canvas()->Refresh();
}

void close_inspectors() {
    // Hidden and unlinked at once: the values they read go with the image.
    std::vector<CInspector*> open;
    // The destructor erases its frame from the shared list, so the loop walks a private copy that
    // cannot change under it.
    open.swap(inspectors());
    for (CInspector* inspector : open) {
        inspector->Hide();
        inspector->Destroy();
    }
}
