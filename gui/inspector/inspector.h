// Value inspectors: frames showing a signal's current value as a tree that
// opens level by level.
#pragma once

#include <wx/scrolwin.h>
#include <wx/wx.h>

#include <memory>

#include "gui/model/inspector/value_tree.h"

struct interface_t;
class CInspectorCanvas;

class CInspector : public wxFrame {
public:
    CInspector(wxWindow* parent, std::unique_ptr<value_node> root);
    ~CInspector() override;
    CInspectorCanvas* canvas() const { return canvas_; }

private:
    void on_size(wxSizeEvent& event);
    CInspectorCanvas* canvas_;
};

class CInspectorCanvas : public wxScrolledCanvas {
public:
    CInspectorCanvas(wxWindow* parent, std::unique_ptr<value_node> root);

private:
    void on_paint(wxPaintEvent& event);
    void on_size(wxSizeEvent& event);
    void on_mouse(wxMouseEvent& event);
    // Sets the scroll range when the tree's width or line count changed.
    void fit_scroll_range(bool always);
    // The x of a line's picture.
    int picture_x(int depth) const;

    std::unique_ptr<value_node> root_;
    wxBitmap expanded_;
    wxBitmap collapsed_;
    wxFont font_;
    int spacing_ = 8;
    int line_height_ = 16;
    int tree_width_ = 0;  // characters
    int tree_lines_ = 0;
    int visible_rows_ = 0;
    int visible_columns_ = 0;
};

// Opens an inspector on a signal node, over the main frame; nothing for a
// node without a value.
void open_inspector(interface_t* node);
// Repaints every open inspector (their values are read at each repaint).
void repaint_inspectors();
// Destroys every open inspector.
void close_inspectors();
