// The signal browsers: the design's blocks on the left, the selected
// block's signals on the right.  "Trace/Watch Selection" has a watch and a
// trace check column per signal; "Signal Selection" picks one signal.
#pragma once

#include <functional>
#include <memory>

#include <wx/scrolwin.h>
#include <wx/wx.h>

struct BrowserBlock;
struct BrowserSignal;
struct interface_t;
class CBTree;
class CBList;

// The frame both browsers share; `columns` check columns before the names.
class wxBrowse : public wxFrame {
public:
    wxBrowse(wxWindow* parent, const wxString& title, const wxSize& size, int columns,
             const wxString& name);

protected:
    friend class CBTree;
    friend class CBList;
    // The model shown (holder of the top block), or null.
    virtual BrowserBlock* model_root() const = 0;
    // A signal was clicked: in a check column (its mark already flipped),
    // or elsewhere on its row (column -1).  May free the model and the frame.
    virtual void OnItemClick(BrowserSignal& entry, int column) = 0;
    virtual void OnItemRightClick(BrowserSignal& entry) = 0;
    virtual void OnCloseButton() = 0;
    virtual void OnPaintFoot(wxDC&) {}
    // Where the foot's legend may start: right of the Close button.
    int legend_left() const;
    // Selects the first block under the root, or the root when it has none.
    void select_first_block();
    void select_block(BrowserBlock* block);
    // Forgets the selected block, whose model is about to go.
    void drop_selection();
    void refresh_lists();
    BrowserBlock* selected() const { return selected_; }

    const int columns_;

private:
    void on_size(wxSizeEvent& event);

    wxWindow* head_;
    wxPanel* foot_;
    wxButton* close_;
    CBTree* tree_;
    CBList* list_;
    BrowserBlock* selected_ = nullptr;
};

// Trace/Watch Selection: lives as long as the program, only hidden and
// shown; it shows the program-wide model kept across loads.
class SBrowse : public wxBrowse {
public:
    explicit SBrowse(wxWindow* parent);
    ~SBrowse() override;
    // Shows the browser over the current model.
    void show_model();
    // The model was made again (a load): the selection starts afresh.
    void reset_model();

private:
    BrowserBlock* model_root() const override;
    void OnItemClick(BrowserSignal& entry, int column) override;
    // Opens a value inspector on the signal.
    void OnItemRightClick(BrowserSignal& entry) override;
    void OnCloseButton() override { Hide(); }
    void OnPaintFoot(wxDC& dc) override;
    void on_close(wxCloseEvent& event);
};

// Signal Selection: made for one choice over a model of its own; the
// callback gets the chosen signal, or null for Close.  Then the frame goes.
class SSelect : public wxBrowse {
public:
    SSelect(wxWindow* parent, std::function<void(interface_t*)> chosen);
    ~SSelect() override;

private:
    BrowserBlock* model_root() const override { return model_.get(); }
    void OnItemClick(BrowserSignal& entry, int column) override;
    void OnItemRightClick(BrowserSignal&) override {}
    void OnCloseButton() override;
    // Calls the callback once, then frees the model and the frame.
    void finish(interface_t* node);

    std::unique_ptr<BrowserBlock> model_;
    std::function<void(interface_t*)> chosen_;
};

// The "Signal Selection" browser; `chosen` is called with the signal picked,
// or null when it is closed.
void open_signal_selection(wxWindow* parent, std::function<void(interface_t*)> chosen);
