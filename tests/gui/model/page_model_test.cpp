/*
 * These tests cover the pages behind a row of tabs: their order, which one is current, and the
 * rectangles of tabs, edges and window. Adding a page only gives it a tab; attach or select makes
 * a page current, and remove passes that role to a neighbour.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/model/page_model.h"

namespace {

// The main frame's pages, added as the frame adds them.
struct MainPages {
    // The model must stay the first member, because the page ids below are initialised in
    // declaration order by calls on it.
    PageModel model;
    PageModel::PageId textio = model.add_page("TextIO");
    PageModel::PageId watch = model.add_page("Watch");
    PageModel::PageId trace = model.add_page("Trace");

    std::vector<std::string> tabs() const {
        std::vector<std::string> names;
        for (PageModel::PageId id : model.order()) names.push_back(model.name(id));
        return names;
    }
};

TEST(PageModel, TabsShowTheNewestPageFirst) {
    MainPages pages;
    EXPECT_EQ(pages.tabs(), (std::vector<std::string>{"Trace", "Watch", "TextIO"}));
}

// Adding pages makes none of them current. The first attach does, and later ones leave the choice
// alone.
TEST(PageModel, TheFirstAttachedPageBecomesCurrent) {
    MainPages pages;
    EXPECT_FALSE(pages.model.current());
    pages.model.attach(pages.trace);
    pages.model.attach(pages.watch);
    EXPECT_EQ(pages.model.current(), pages.trace);
}

struct ClickCase {
    int pages;
    int x;
    std::optional<int> position;  // from the left
};

class TabClick : public testing::TestWithParam<ClickCase> {};

TEST_P(TabClick, SelectsThePageUnderTheMouse) {
    const ClickCase& c = GetParam();
    PageModel model;
    for (int i = 0; i < c.pages; ++i) model.add_page("p" + std::to_string(i));
    std::optional<PageModel::PageId> expected;
    if (c.position) expected = model.order()[*c.position];
    EXPECT_EQ(model.page_at(c.x), expected);
}

// Clicks fall into strips 60 pixels wide, counted from 0: x = 59 is still position 0, 60 is
// position 1 and 130 is position 2. x = 250 would be position 4, which four pages do not have.
INSTANTIATE_TEST_SUITE_P(Clicks, TabClick,
                         testing::Values(ClickCase{3, 130, 2}, ClickCase{4, 250, std::nullopt},
                                         ClickCase{3, 0, 0}, ClickCase{3, 59, 0},
                                         ClickCase{3, 60, 1}, ClickCase{3, -1, std::nullopt}));

struct RemoveCase {
    std::string current;
    std::string removed;
    std::optional<std::string> next;
};

class RemovePage : public testing::TestWithParam<RemoveCase> {};

TEST_P(RemovePage, MovesTheCurrentPage) {
    MainPages pages;
    // find returns an optional that is used unchecked, so the cases may name only the pages of
    // MainPages.
    pages.model.select(*pages.model.find(GetParam().current));
    pages.model.remove(*pages.model.find(GetParam().removed));
    std::optional<std::string> current;
    if (pages.model.current()) current = pages.model.name(*pages.model.current());
    EXPECT_EQ(current, GetParam().next);
}

// The tabs read Trace, Watch, TextIO. Removing the current page selects its right neighbour, or
// the left one if it was the last in the row. Removing another page changes nothing.
INSTANTIATE_TEST_SUITE_P(Removals, RemovePage,
                         testing::Values(RemoveCase{"Trace", "Trace", "Watch"},
                                         RemoveCase{"TextIO", "TextIO", "Watch"},
                                         RemoveCase{"Watch", "Trace", "Watch"}));

TEST(PageModel, RemovingTheLastPageLeavesNoneCurrent) {
    PageModel model;
    PageModel::PageId only = model.add_page("only");
    model.attach(only);
    model.remove(only);
    EXPECT_FALSE(model.current());
    EXPECT_TRUE(model.order().empty());
}

TEST(PageModel, SelectReturnsThePreviousPage) {
    MainPages pages;
    pages.model.attach(pages.trace);
    EXPECT_EQ(pages.model.select(pages.textio), pages.trace);
    EXPECT_EQ(pages.model.current(), pages.textio);
}

struct GeometryCase {
    Rect area;
    Rect window;
};

class PageGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(PageGeometry, PlacesTheWindowInsideTheEdges) {
    EXPECT_EQ(page_window_area(GetParam().area), GetParam().window);
}

// The window loses 10 pixels at the left and bottom and 30 at the top and right: 560 - 10 - 30 =
// 520 and 380 - 30 - 10 = 340.
INSTANTIATE_TEST_SUITE_P(Areas, PageGeometry,
                         testing::Values(GeometryCase{{0, 27, 560, 380}, {10, 57, 520, 340}},
                                         GeometryCase{{0, 0, 600, 400}, {10, 30, 560, 360}}));

TEST(PageGeometry, EdgesAndTabs) {
    // The edges meet without overlapping and leave just the window area. The right edge takes the
    // full height, the top one stops at it (560 - 30 = 530), and the left one starts below the top
    // (27 + 30 = 57).
    PageEdges e = page_edges({0, 27, 560, 380});
    EXPECT_EQ(e.left, (Rect{0, 57, 10, 350}));
    EXPECT_EQ(e.right, (Rect{530, 27, 30, 380}));
    EXPECT_EQ(e.top, (Rect{0, 27, 530, 30}));
    EXPECT_EQ(e.bottom, (Rect{10, 397, 520, 10}));
    EXPECT_EQ(tab_area(0), (Rect{6, 4, 60, 22}));
    EXPECT_EQ(tab_area(2), (Rect{130, 4, 60, 22}));
}

}  // namespace
