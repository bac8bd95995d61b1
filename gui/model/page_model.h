// The pages of the multi-page frame: names, order, the current page and
// the geometry of the tab strip, the edges and the page area.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

inline constexpr int kTabLeft = 6;
inline constexpr int kTabTop = 4;
inline constexpr int kTabWidth = 60;
inline constexpr int kTabGap = 2;
inline constexpr int kTabStripHeight = 30;

// Where a page's window goes inside the page area.
Rect page_window_area(const Rect& page_area);
// The four edges around the page area: left, right, top (the tab strip), bottom.
struct PageEdges {
    Rect left, right, top, bottom;
};
PageEdges page_edges(const Rect& page_area);
// The tab of the page at `position` (0 the leftmost) inside the tab strip.
Rect tab_area(size_t position);

// Pages by id; the list is newest first, as the tabs read from the left.
class PageModel {
public:
    using PageId = int;

    PageId add_page(const std::string& name);
    // Marks the page as having its window; the first page attached becomes current.
    void attach(PageId page);
    // Makes the page current; returns the page that was current.
    std::optional<PageId> select(PageId page);
    // The current page moves to the next page of the list, else the previous one.
    void remove(PageId page);

    // The page whose tab holds x on the tab strip, none beyond the last.
    std::optional<PageId> page_at(int x) const;
    std::optional<PageId> find(const std::string& name) const;
    std::optional<PageId> current() const { return current_; }
    const std::string& name(PageId page) const;
    // Page ids newest first.
    std::vector<PageId> order() const;

private:
    struct Page {
        PageId id;
        std::string name;
    };
    std::vector<Page> pages_;  // newest first
    std::optional<PageId> current_;
    PageId next_id_ = 0;
};
