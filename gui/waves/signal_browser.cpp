// Drawing and clicks of the signal browsers.
#include "gui/waves/signal_browser.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <functional>

#include "gui/app.h"
#include "gui/inspector/inspector.h"
#include "gui/waves/trace_window.h"
#include "gui/waves/waves_state.h"
#include "kernel/kernel.h"
#include "kernel/commands/watch_records.h"
#include "kernel/front_end.h"
#include "kernel/loader/hierarchy.h"
#include "kernel/values/simtype.h"

namespace {

// Row height for drawing, hit tests and the scroll unit alike; if they differed, a click would
// reach the wrong row.
constexpr int kLine = 20;
constexpr int kColumn = 18;  // width of one check column

const char kRecordMessage[] =
    "Cannot watch or trace record values.  Use the right mouse button to view its current "
    "value.";

// The drawn lines of the tree: each block with its depth, expanded levels only.
void tree_lines(BrowserBlock* block, int depth, std::vector<std::pair<BrowserBlock*, int>>& out) {
    // A block comes before its sub-blocks, and a collapsed block hides all below it, whatever
    // their own expanded flags say.
    out.emplace_back(block, depth);
    if (block->expanded)
        for (auto& sub : block->blocks) tree_lines(sub.get(), depth + 1, out);
}

}  // namespace

// A white pane of a browser that paints itself and takes left clicks.
class BrowserPane : public wxScrolledCanvas {
protected:
    explicit BrowserPane(wxBrowse* browser)
        : wxScrolledCanvas(browser, wxID_ANY), browser_(browser) {
        SetBackgroundColour(*wxWHITE);
        // wxAutoBufferedPaintDC needs this style; the panes clear their whole area themselves.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        // paint and click are virtual, but these handlers run at event time, when the derived pane
        // is complete.
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) { paint(); });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { click(e); });
    }
    virtual void paint() = 0;
    virtual void click(wxMouseEvent& e) = 0;

    wxBrowse* browser_;
};

// The block pane keeps no rows of its own. lines() walks the model afresh for painting and for
// clicks, so both number the rows alike.
class CBTree : public BrowserPane {
public:
    explicit CBTree(wxBrowse* browser) : BrowserPane(browser) {}

    std::vector<std::pair<BrowserBlock*, int>> lines() const {
        std::vector<std::pair<BrowserBlock*, int>> out;
        if (BrowserBlock* root = browser_->model_root()) tree_lines(root, 0, out);
        return out;
    }

private:
    void paint() override {
        wxAutoBufferedPaintDC dc(this);
        DoPrepareDC(dc);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(trace_font());
        const int cw = dc.GetCharWidth();
        int y = 5;
        for (auto [block, depth] : lines()) {
            // Two characters of indent per level: with 10-pixel characters a block at depth 2 has
            // its sign at x 50 and its name at 70. click repeats this sum.
            const int x = 10 + 2 * cw * depth;
            dc.SetTextForeground(*wxBLACK);
            if (!block->blocks.empty()) dc.DrawText(block->expanded ? "-" : "+", x, y);
            dc.SetTextForeground(block->selected ? *wxBLUE : *wxBLACK);
            dc.DrawText(wxString::FromUTF8(block->name), x + 2 * cw, y);
            y += kLine;
        }
    }

    void click(wxMouseEvent& e) override {
        const wxPoint p = CalcUnscrolledPosition(e.GetPosition());
        const int cw = trace_char_width(this);
        const auto drawn = lines();
        // y 47 gives (47 - 5) / 20 = 2, the third row. The strip above the rows needs its own
        // test, because a small negative value also divides to 0.
        const int row = (p.y - 5) / kLine;
        if (p.y < 5 || row >= int(drawn.size())) return;
        auto [block, depth] = drawn[size_t(row)];
        const int x = 10 + 2 * cw * depth;
        // The sign's two-character cell opens or closes a block that has sub-blocks. A click
        // further right selects the block, even past the end of its name.
        if (p.x >= x && p.x < x + 2 * cw && !block->blocks.empty())
            block->expanded = !block->expanded;
        else if (p.x >= x + 2 * cw && !block->selected)
            browser_->select_block(block);
        // The rows are counted again, since the click may have opened or closed a block.
        SetScrollbars(cw, kLine, 40, int(lines().size()) + 1);
        Refresh();
    }
};

class CBList : public BrowserPane {
public:
    explicit CBList(wxBrowse* browser) : BrowserPane(browser) {
        Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& e) { right_click(e); });
    }
    // Not owned: wxBrowse sets it together with selected_, and null leaves the pane blank. It must
    // be reset when the model goes, or the next paint would read freed memory.
    BrowserBlock* block = nullptr;

private:
    void paint() override {
        wxAutoBufferedPaintDC dc(this);
        DoPrepareDC(dc);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(trace_font());
        if (!block) return;
        int y = 5;
        const int columns = browser_->columns_;
        for (const BrowserSignal& s : block->signals) {
            for (int c = 0; c < columns; ++c) {
                // Each column takes 19 pixels: the second starts at x 29, and with two columns the
                // names start at 10 + 38 + 4 = 52.
                const int x = 10 + c * (kColumn + 1);
                dc.SetPen(*wxBLACK_PEN);
                dc.SetBrush(*wxWHITE_BRUSH);
                dc.DrawRectangle(x + 2, y + 3, kColumn - 4, kColumn - 4);
                if (s.marks[c]) {
                    // Blue for the first column and black for the second, as in the legend that
                    // SBrowse paints in the foot.
                    dc.SetPen(wxPen(c == 0 ? *wxBLUE : *wxBLACK, 2));
                    dc.DrawLine(x + 4, y + 9, x + 7, y + 13);
                    dc.DrawLine(x + 7, y + 13, x + 13, y + 5);
                }
            }
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(wxString::FromUTF8(s.name), 10 + columns * (kColumn + 1) + 4, y);
            y += kLine;
        }
    }

    // The signal on the row under the mouse, none below the last.
    BrowserSignal* signal_at(const wxPoint& p) {
        const int row = (p.y - 5) / kLine;
        if (!block || p.y < 5 || row >= int(block->signals.size())) return nullptr;
        return &block->signals[size_t(row)];
    }

    void click(wxMouseEvent& e) override {
        const wxPoint p = CalcUnscrolledPosition(e.GetPosition());
        BrowserSignal* s = signal_at(p);
        if (!s) return;
        // x 35 gives (35 - 10) / 19 = 1, the second check column. With no check columns, as in
        // SSelect, each click on a signal's row is reported as -1.
        const int column = (p.x - 10) / (kColumn + 1);
        if (p.x < 10 || column >= browser_->columns_) {
            // Return without touching s or the pane: SSelect frees the model, and s with it,
            // during this call.
            browser_->OnItemClick(*s, -1);
            return;
        }
        // Flipped before the call, so that the handler sees the wanted state and can put the mark
        // back if it refuses. The repaint afterwards shows the outcome.
        s->marks[column] = !s->marks[column];
        browser_->OnItemClick(*s, column);
        Refresh();
    }

    void right_click(wxMouseEvent& e) {
        if (BrowserSignal* s = signal_at(CalcUnscrolledPosition(e.GetPosition())))
            browser_->OnItemRightClick(*s);
    }
};

wxBrowse::wxBrowse(wxWindow* parent, const wxString& title, const wxSize& size, int columns,
                   const wxString& name)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, size, wxDEFAULT_FRAME_STYLE, name),
      columns_(columns) {
    SetBackgroundColour(gui_grey());
    head_ = new wxWindow(this, wxID_ANY);
    head_->SetBackgroundColour(gui_grey());
    head_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(head_);
        dc.SetFont(trace_font());
        dc.DrawText("Blocks", 10, 10);
        dc.DrawText("Signals", head_->GetClientSize().x / 2 + 10, 10);
    });
    foot_ = new wxPanel(this, wxID_ANY);
    foot_->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(foot_);
        OnPaintFoot(dc);
    });
    close_ = new wxButton(foot_, wxID_CLOSE, "Close", wxPoint(10, 5), wxSize(60, -1));
    close_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCloseButton(); });
    tree_ = new CBTree(this);
    list_ = new CBList(this);
    // Bound once the children exist, since on_size places all four of them.
    Bind(wxEVT_SIZE, &wxBrowse::on_size, this);
}

// Head and foot each take an eighth of the height, at least 40 pixels, and the panes share the
// rest. A client area of 300 x 400 gives u 50 and panes 144 wide and 300 high. The lower limits
// keep the pane sizes positive in a tiny frame.
void wxBrowse::on_size(wxSizeEvent&) {
    const wxSize c = GetClientSize();
    const int u = std::max(c.y / 8, 40);
    const int p = std::max((c.x - 12) / 2, 1);
    const int h = std::max(c.y - 2 * u, 1);
    head_->SetSize(0, 0, c.x, u);
    tree_->SetSize(3, u, p, h);
    list_->SetSize(c.x / 2 + 3, u, p, h);
    foot_->SetSize(0, c.y - u, c.x, u);
}

int wxBrowse::legend_left() const { return close_->GetRect().GetRight() + 8; }

void wxBrowse::select_first_block() {
    // The old selection may point into a model that has been replaced, so it goes before the new
    // root is asked for. Without a model nothing is selected.
    drop_selection();
    if (BrowserBlock* top = model_root())
        select_block(top->blocks.empty() ? top : top->blocks.front().get());
    refresh_lists();
}

// Both pointers lead into the model and have to be cleared together.
void wxBrowse::drop_selection() {
    selected_ = nullptr;
    list_->block = nullptr;
}

void wxBrowse::refresh_lists() {
    tree_->Refresh();
    list_->Refresh();
}

void wxBrowse::select_block(BrowserBlock* block) {
    // The selected flag is kept in each block, so it is cleared in the whole tree, collapsed parts
    // included; otherwise two names could be drawn in blue.
    std::function<void(BrowserBlock&)> clear = [&](BrowserBlock& b) {
        b.selected = false;
        for (auto& sub : b.blocks) clear(*sub);
    };
    if (BrowserBlock* root = model_root()) clear(*root);
    block->selected = true;
    selected_ = block;
    list_->block = block;
    // The scroll range follows the new block's signal count, with one spare row and a width of 40
    // characters.
    list_->SetScrollbars(trace_char_width(list_), kLine, 40, int(block->signals.size()) + 1);
    refresh_lists();
}

SBrowse::SBrowse(wxWindow* parent)
    : wxBrowse(parent, "Trace/Watch Selection", wxSize(300, 300), 2, "browser frame") {
    Bind(wxEVT_CLOSE_WINDOW, &SBrowse::on_close, this);
    // These callbacks capture this, so the destructor has to take them out of the shared state.
    waves().marks_changed = [this] { refresh_lists(); };
    waves().model_changed = [this] { reset_model(); };
}

SBrowse::~SBrowse() {
    waves().marks_changed = nullptr;
    waves().model_changed = nullptr;
}

// A close that can be refused just hides the frame, which keeps the selection and the callbacks in
// place. One that cannot be refused destroys it.
void SBrowse::on_close(wxCloseEvent& event) {
    if (event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    Destroy();
}

BrowserBlock* SBrowse::model_root() const { return waves().model.get(); }

void SBrowse::OnPaintFoot(wxDC& dc) {
    // What the right button does, and which check column is which.
    const int w = dc.GetSize().x;
    // Left of the middle, but clear of the Close button: at a width of 300 the sum gives 64, and
    // the button's right end at 69 plus 8 moves it to 77.
    const int left = std::max(w / 2 - 86, legend_left());
    dc.SetFont(*wxSMALL_FONT);
    const int line = dc.GetCharHeight();
    dc.DrawText("Right button:", left, 4);
    dc.DrawText("QuickInspect", left, 4 + line);
    const int x = std::max(w / 2 + 35, left + dc.GetTextExtent("Right button:").x + 10);
    const char* names[] = {"Watch", "Trace"};
    for (int c = 0; c < 2; ++c) {
        const int y = 4 + c * line;
        dc.SetPen(wxPen(c == COLUMN_WATCH ? *wxBLUE : *wxBLACK, 2));
        dc.DrawLine(x, y + line / 2, x + 3, y + line - 2);
        dc.DrawLine(x + 3, y + line - 2, x + 9, y + 2);
        dc.DrawText(names[c], x + 14, y);
    }
}

void SBrowse::reset_model() { select_first_block(); }

void SBrowse::show_model() {
    // An earlier selection is kept when the browser is shown again; only without one is the first
    // block chosen.
    if (!selected()) reset_model();
    Show();
    Raise();
    refresh_lists();
}

void SBrowse::OnItemRightClick(BrowserSignal& entry) { open_inspector(entry.node); }

void SBrowse::OnItemClick(BrowserSignal& entry, int column) {
    // A click on the name itself changes nothing here.
    if (column < 0) return;
    interface_t* node = hex_signal_of(entry.node);
    const int watch = column == 0 ? 1 : 0;
    // The pane has already flipped the mark, so a set mark means add and a cleared one means
    // remove.
    if (entry.marks[column]) {
        if (node->desc && is_record_simtype(base_simtype(node->desc->type))) {
            show_message(kRecordMessage);
            // The record is refused, so the mark goes back; CBList repaints after this returns.
            entry.marks[column] = 0;
            return;
        }
        add_kwatch(node, watch);
    } else {
        remove_kwatch(kwatch_name(node).c_str(), watch);
    }
}

SSelect::SSelect(wxWindow* parent, std::function<void(interface_t*)> chosen)
    : wxBrowse(parent, "Signal Selection", wxSize(300, 300), 0, "selector frame"),
      chosen_(std::move(chosen)) {
    Kernel& k = kernel();
    model_ = build_browser_model(k.hierarchy.root, k.loader.header);
    // Closing from the title bar also ends in finish, so the callback gets its null there too. The
    // event is not skipped because finish destroys the frame.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCloseButton(); });
    // Has to follow the filling of model_. The virtual model_root reaches this class's version
    // here because the base constructor is done.
    select_first_block();
}

// Defined here, where BrowserBlock is a complete type, as unique_ptr needs to delete it.
SSelect::~SSelect() = default;

void SSelect::OnItemClick(BrowserSignal& entry, int) { finish(entry.node); }

void SSelect::OnCloseButton() { finish(nullptr); }

// chosen_ is emptied before the call, so a click or close arriving while the callback runs returns
// at once. It is set to null explicitly because a moved-from std::function need not be empty.
void SSelect::finish(interface_t* node) {
    if (!chosen_) return;  // a second click before the frame went
    auto chosen = std::move(chosen_);
    chosen_ = nullptr;
    Hide();
    chosen(node);
    // The selection goes before the model it points into. Destroy on a frame is delayed, so a
    // paint may still come, and the list must then find no block.
    drop_selection();
    model_.reset();
    Destroy();
}

// No pointer to the frame is kept; it destroys itself in finish.
void open_signal_selection(wxWindow* parent, std::function<void(interface_t*)> chosen) {
    (new SSelect(parent, std::move(chosen)))->Show();
}
