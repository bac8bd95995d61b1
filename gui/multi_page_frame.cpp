/*
 * Shows one page window at a time inside a frame, between four edge panels of which the top one
 * draws the tabs and takes their clicks. PageModel holds the page order and the current page,
 * while windows_ maps a page to its window; a page can be in the model before it has one. Pages
 * arrive through the proxy, AddPage first and then AttachWindow with the returned id. A click on
 * the strip goes through page_at to select_page, which swaps the visible window. Only the current
 * window is kept in place by layout_pages; another one is placed when it becomes current.
 */
#include "gui/multi_page_frame.h"

#include <wx/dcbuffer.h>

#include <algorithm>

#include "gui/app.h"
#include "gui/console/tcl_console.h"
#include "gui/test_log.h"

CBorder::CBorder(wxMDFrame* frame, Side side, const char* name)
    : wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, name),
      frame_(frame),
      side_(side) {
    SetBackgroundColour(gui_grey());
    SetFont(text_font());
    Bind(wxEVT_PAINT, &CBorder::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CBorder::OnMouse, this);
}

void CBorder::OnPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    const int w = size.x, h = size.y;
    switch (side_) {
    case Side::top: {
        paint_tabs(dc);
        // Only a painted strip has its place on the screen.
        const wxPoint strip = GetScreenPosition();
        // Repaints are frequent, so a line is logged only when the strip has moved since the last
        // one.
        if (strip != logged_place_)
            test_log("tabs " + std::to_string(strip.x) + " " + std::to_string(strip.y));
        logged_place_ = strip;
        break;
    }
    case Side::bottom:
        dc.SetPen(wxPen(*wxLIGHT_GREY));
        dc.DrawLine(0, 4, w, 4);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(0, 5, w, 5);
        break;
    case Side::left:
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawLine(w - 1, 0, w - 1, h - 10);
        break;
    case Side::right:
        dc.SetPen(wxPen(wxColour(128, 128, 128)));
        dc.DrawLine(1, 30, 1, h - 10);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(3, 30, 3, h - 9);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawLine(8, 26, 8, h - 6);
        break;
    }
}

namespace {

constexpr int kLabelMargin = 4;

// The text font, made smaller until the widest label fits its tab.
wxFont tab_label_font(wxDC& dc, const PageModel& model) {
    // One size serves all tabs, and it is measured in bold because the current tab is drawn that
    // way. The loop stops above 6, so 7 points is the smallest size tried; a label still too wide
    // at 7 is drawn at 7.
    wxFont font = text_font().Bold();
    for (int points = font.GetPointSize(); points > 6; --points) {
        font.SetPointSize(points);
        dc.SetFont(font);
        int widest = 0;
        for (PageModel::PageId page : model.order())
            widest = std::max(widest, dc.GetTextExtent(model.name(page)).GetWidth());
        if (widest + 2 * kLabelMargin <= kTabWidth) break;
    }
    return font;
}

}  // namespace

// The current page's tab is open at the bottom, in the page's grey with its
// label in bold; the others are darker and closed by a white line.
void CBorder::paint_tabs(wxDC& dc) {
    const PageModel& model = frame_->pages();
    const wxSize size = GetClientSize();
    const wxFont bold = tab_label_font(dc, model);
    // GetBaseFont drops the bold but keeps the size found above.
    const wxFont plain = bold.GetBaseFont();
    const wxColour closed(168, 168, 168);
    dc.SetTextForeground(*wxBLACK);
    size_t position = 0;
    // Starting at kTabLeft lets the two closing lines at the end meet when there are no pages.
    int right_end = kTabLeft;
    for (PageId page : model.order()) {
        const bool current = model.current() == page;
        Rect tab = tab_area(position++);
        tab.height = size.y - 8;
        const int right = tab.x + tab.width - 1, bottom = tab.y + tab.height;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(current ? gui_grey() : closed));
        dc.DrawRectangle(tab.x + 1, tab.y + 1, tab.width - 2, tab.height - 1);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawLine(tab.x, bottom, tab.x, tab.y);
        dc.DrawLine(tab.x, tab.y, right, tab.y);
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(right, tab.y, right, bottom);
        dc.SetPen(wxPen(wxColour(128, 128, 128)));
        dc.DrawLine(right - 1, tab.y + 1, right - 1, bottom);
        dc.SetPen(current ? wxPen(gui_grey()) : *wxWHITE_PEN);
        // DrawLine leaves out its end point, so right + 1 is needed to cover the column of the
        // black edge.
        dc.DrawLine(tab.x, bottom, right + 1, bottom);
        dc.SetFont(current ? bold : plain);
        const wxSize label = dc.GetTextExtent(model.name(page));
        // Centres the label: one 50 pixels wide in a tab of 80 starts 15 pixels in. The height is
        // clamped so that a label taller than the tab starts at its top, not above it.
        dc.DrawText(model.name(page), tab.x + (tab.width - label.GetWidth()) / 2,
                    tab.y + std::max(0, (tab.height - label.GetHeight()) / 2));
        right_end = right + 1;
    }
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawLine(0, size.y - 4, kTabLeft, size.y - 4);
    dc.DrawLine(right_end, size.y - 4, size.x, size.y - 4);
}

void CBorder::OnMouse(wxMouseEvent& event) {
    // The handler is bound on all four edges, but tabs exist only on the top one.
    if (side_ != Side::top) return;
    if (std::optional<PageId> page = frame_->pages().page_at(event.GetX()))
        frame_->select_page(*page);
}

wxMDFrame::wxMDFrame(const wxString& title, const wxSize& size, const wxString& name)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, size, wxDEFAULT_FRAME_STYLE, name) {
    SetBackgroundColour(gui_grey());
    const wxSize client = GetClientSize();
    area_ = {0, 0, client.x, client.y};
    // The edges are children of the frame, and wxWidgets deletes them with it, so plain pointers
    // suffice.
    left_ = new CBorder(this, CBorder::Side::left, "left_edge");
    right_ = new CBorder(this, CBorder::Side::right, "right_edge");
    top_ = new CBorder(this, CBorder::Side::top, "top_edge");
    bottom_ = new CBorder(this, CBorder::Side::bottom, "bottom_edge");
    // Must follow the creation of all four edges, since layout_pages sizes and refreshes each of
    // them.
    layout_pages(area_.x, area_.y, area_.width, area_.height);
}

wxMDFrame::~wxMDFrame() = default;

PageId wxMDFrame::wxMDFrameProxy::AddPage(const std::string& name) {
    PageId page = frame_.model_.add_page(name);
    frame_.top_->Refresh();
    return page;
}

void wxMDFrame::wxMDFrameProxy::AttachWindow(PageId page, wxWindow* window) {
    frame_.windows_[page] = window;
    window->Hide();
    // The window stays hidden unless no page is current yet; then this page is shown at once. The
    // model is told first because place_current_window asks it for the current page.
    if (!frame_.model_.current()) {
        frame_.model_.attach(page);
        frame_.place_current_window();
        window->Show();
        frame_.top_->Refresh();
    }
}

void wxMDFrame::wxMDFrameProxy::RemovePage(PageId page) {
    wxWindow* window = frame_.windows_.count(page) ? frame_.windows_[page] : nullptr;
    frame_.windows_.erase(page);
    // Read before the removal, which can change the current page.
    const bool was_current = frame_.model_.current() == page;
    frame_.model_.remove(page);
    if (window) {
        window->Hide();
        // The attached window ends with its page, so a caller must not use its pointer after
        // RemovePage.
        window->Destroy();
    }
    if (was_current && frame_.model_.current()) {
        frame_.place_current_window();
        if (wxWindow* next = frame_.windows_[*frame_.model_.current()]) next->Show();
    }
    frame_.top_->Refresh();
}

void wxMDFrame::remove_all_pages() {
    for (PageId page : model_.order()) proxy_.RemovePage(page);
}

std::optional<PageId> wxMDFrame::select_page(PageId page) {
    std::optional<PageId> old = model_.current();
    if (old == page) return old;
    if (old && windows_.count(*old)) windows_[*old]->Hide();
    model_.select(page);
    if (model_.current() != page) return old;
    test_log("page " + model_.name(page));
    // After the click that chose the page, or GTK takes the focus back.
    const bool to_tk = model_.name(page) == "Tk";
    // The name is compared beforehand and only the bool is captured, so the deferred call does not
    // depend on the page still existing.
    CallAfter([to_tk] { give_tk_focus(to_tk); });
    place_current_window();
    if (wxWindow* window = windows_.count(page) ? windows_[page] : nullptr) {
        window->Show();
        window->SetFocus();
    }
    top_->Refresh();
    return old;
}

void wxMDFrame::layout_pages(int left, int top, int width, int height) {
    // Stored first, as place_current_window computes the window's place from area_.
    area_ = {left, top, width, height};
    const PageEdges edges = page_edges(area_);
    left_->SetSize(edges.left.x, edges.left.y, edges.left.width, edges.left.height);
    right_->SetSize(edges.right.x, edges.right.y, edges.right.width, edges.right.height);
    top_->SetSize(edges.top.x, edges.top.y, edges.top.width, edges.top.height);
    bottom_->SetSize(edges.bottom.x, edges.bottom.y, edges.bottom.width, edges.bottom.height);
    for (CBorder* edge : {left_, right_, top_, bottom_}) edge->Refresh();
    place_current_window();
}

void wxMDFrame::place_current_window() {
    if (!model_.current() || !windows_.count(*model_.current())) return;
    wxWindow* window = windows_[*model_.current()];
    const Rect place = page_window_area(area_);
    // A window already in place is left alone, which spares it a needless resize.
    if (window->GetRect() != wxRect(place.x, place.y, place.width, place.height))
        window->SetSize(place.x, place.y, place.width, place.height);
}
