// The "Trace/Watch Selection" browser: the design's blocks on the left,
// the selected block's signals with a watch and a trace column on the right.
#pragma once

#include <wx/scrolwin.h>
#include <wx/wx.h>

struct BrowserBlock;
struct BrowserSignal;

class SBrowse : public wxFrame {
public:
    explicit SBrowse(wxWindow* parent);
    ~SBrowse() override;
    // Shows the browser over the current model.
    void show_model();
    // The model was made again (a load): the selection starts afresh.
    void reset_model();

private:
    friend class CBTree;
    friend class CBList;
    void on_size(wxSizeEvent& event);
    void on_close(wxCloseEvent& event);
    void select_block(BrowserBlock* block);
    // A check column of a signal was flipped (0 watch, 1 trace).
    void OnItemClick(BrowserSignal& entry, int column);
    // Opens a value inspector on the signal.
    void OnItemRightClick(BrowserSignal& entry);

    wxWindow* head_;
    wxPanel* foot_;
    class CBTree* tree_;
    class CBList* list_;
    BrowserBlock* selected_ = nullptr;
};
