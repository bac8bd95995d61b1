// A frame showing its windows as pages in one area, one at a time, below a
// strip of named tabs (the newest page leftmost).
#pragma once

#include <wx/wx.h>

#include <map>
#include <optional>
#include <string>

#include "gui/model/page_model.h"

using PageId = PageModel::PageId;

// How other windows reach the pages without knowing the frame's class.
class CFrameProxy {
public:
    virtual ~CFrameProxy() = default;
    // The parent to use for the page's content.
    virtual wxWindow* GetWindow(PageId page) = 0;
    virtual void AttachWindow(PageId page, wxWindow* window) = 0;
    virtual PageId AddPage(const std::string& name) = 0;
    virtual void RemovePage(PageId page) = 0;
};

class wxMDFrame;

// An edge panel around the page area; the top edge is the tab strip.
class CBorder : public wxPanel {
public:
    enum class Side { left, right, top, bottom };
    CBorder(wxMDFrame* frame, Side side, const char* name);

private:
    void OnPaint(wxPaintEvent&);
    void OnMouse(wxMouseEvent&);
    void paint_tabs(wxDC& dc);

    wxMDFrame* frame_;
    Side side_;
    wxPoint logged_place_{-1, -1};  // of the tab strip, in the test log
};

class wxMDFrame : public wxFrame {
public:
    wxMDFrame(const wxString& title, const wxSize& size, const wxString& name);
    ~wxMDFrame() override;

    CFrameProxy& proxy() { return proxy_; }
    // Makes the page current; returns the page that was current.
    std::optional<PageId> select_page(PageId page);
    std::optional<PageId> current_page() const { return model_.current(); }
    std::optional<PageId> find_page(const std::string& name) const { return model_.find(name); }
    void layout_pages(int left, int top, int width, int height);
    const PageModel& pages() const { return model_; }

protected:
    // Removes every page with its window.
    void remove_all_pages();

private:
    class wxMDFrameProxy : public CFrameProxy {
    public:
        explicit wxMDFrameProxy(wxMDFrame& frame) : frame_(frame) {}
        wxWindow* GetWindow(PageId) override { return &frame_; }
        void AttachWindow(PageId page, wxWindow* window) override;
        PageId AddPage(const std::string& name) override;
        void RemovePage(PageId page) override;

    private:
        wxMDFrame& frame_;
    };

    void place_current_window();

    wxMDFrameProxy proxy_{*this};
    PageModel model_;
    std::map<PageId, wxWindow*> windows_;
    Rect area_;
    CBorder* left_;
    CBorder* right_;
    CBorder* top_;
    CBorder* bottom_;
};
