/*
 * Holds the frame's pages in tab order and works out its rectangles. New pages go in at the front,
 * which shifts every position, so callers hold on to ids, which count up and are not reused. The
 * current page is empty until a page is attached or selected, and removal moves it to a neighbour.
 */
#include "gui/model/page_model.h"

#include <algorithm>
#include <stdexcept>

Rect page_window_area(const Rect& area) {
    // The 40 taken off are the edges: 10 left and 30 right, 30 above and 10 below.
    return {area.x + 10, area.y + kTabStripHeight, area.width - 40, area.height - 40};
}

// The right edge has the full height and the others stop short of it, so no two edges overlap at a
// corner.
PageEdges page_edges(const Rect& a) {
    const int right = a.x + a.width, bottom = a.y + a.height;
    return {
        {a.x, a.y + 30, 10, a.height - 30},
        {right - 30, a.y, 30, a.height},
        {a.x, a.y, a.width - 30, 30},
        {a.x + 10, bottom - 10, a.width - 40, 10},
    };
}

Rect tab_area(size_t position) {
    return {kTabLeft + static_cast<int>(position) * (kTabWidth + kTabGap), kTabTop, kTabWidth,
            kTabStripHeight - 8};
}

PageModel::PageId PageModel::add_page(const std::string& name) {
    pages_.insert(pages_.begin(), Page{next_id_, name});
    return next_id_++;
}

void PageModel::attach(PageId page) {
    if (!current_) current_ = page;
}

std::optional<PageModel::PageId> PageModel::select(PageId page) {
    std::optional<PageId> old = current_;
    // An id not in the list changes nothing, yet the current page is still returned.
    if (std::any_of(pages_.begin(), pages_.end(), [&](const Page& p) { return p.id == page; }))
        current_ = page;
    return old;
}

void PageModel::remove(PageId page) {
    auto it =
        std::find_if(pages_.begin(), pages_.end(), [&](const Page& p) { return p.id == page; });
    if (it == pages_.end()) return;
    // The neighbour is picked before the erase, which invalidates `it`.
    if (current_ == page) {
        if (it + 1 != pages_.end())
            current_ = (it + 1)->id;
        else if (it != pages_.begin())
            current_ = (it - 1)->id;
        else
            current_.reset();
    }
    pages_.erase(it);
}

std::optional<PageModel::PageId> PageModel::page_at(int x) const {
    if (x < 0) return std::nullopt;
    size_t position = static_cast<size_t>(x) / kTabWidth;
    if (position >= pages_.size()) return std::nullopt;
    return pages_[position].id;
}

std::optional<PageModel::PageId> PageModel::find(const std::string& name) const {
    // Among pages of the same name the newest is found.
    for (const Page& p : pages_)
        if (p.name == name) return p.id;
    return std::nullopt;
}

const std::string& PageModel::name(PageId page) const {
    for (const Page& p : pages_)
        if (p.id == page) return p.name;
    throw std::out_of_range("no such page");
}

std::vector<PageModel::PageId> PageModel::order() const {
    std::vector<PageId> ids;
    for (const Page& p : pages_) ids.push_back(p.id);
    return ids;
}
