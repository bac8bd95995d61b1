/*
 * These tests take help pages from HTML text to drawn output. parse() puts a body behind a fixed
 * page head and gives it to parse_help_page, which returns lines of text and marks for tags;
 * draw() passes that result on to draw_help_page. FakePictures and FakeCanvas stand in for picture
 * loading and the screen: they note what they are asked to do and answer with fixed sizes, so the
 * expected positions can be worked out by hand. The file name, link target and history helpers are
 * tested directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gui/model/help_layout.h"
#include "gui/model/help_page.h"

namespace {

// Pictures known by name, with height 10 and id 7 + their index.
class FakePictures : public HelpPictures {
public:
    // The name is noted before the lookup, so a test also sees requests that failed. Only
    // "logo.xpm" is found.
    std::optional<Picture> load(const std::string& name) override {
        asked.push_back(name);
        if (name != "logo.xpm") return std::nullopt;
        return Picture{7, 10};
    }
    std::vector<std::string> asked;
};

// Lines are joined with nothing between them, so a line break in the page shows up in the result
// only if the parser itself turned it into a blank.
std::string page_text(const HelpPage& page) {
    std::string text;
    for (const HelpLine& line : page.lines) text += line.text;
    return text;
}

// The body starts on the same line as its tag, so its first words are met in the middle of a line.
// Without a caller's FakePictures a local one serves, which is enough because it is needed only
// during the parse.
HelpPage parse(const std::string& body, FakePictures* pictures = nullptr) {
    FakePictures own;
    std::istringstream in("<html><head><title>t</title></head>\n<body bgcolor=white>" + body);
    return parse_help_page(in, pictures ? *pictures : own);
}

struct TextCase {
    const char* body;
    const char* text;
};

class HelpPageText : public testing::TestWithParam<TextCase> {};

TEST_P(HelpPageText, ReadsTheText) { EXPECT_EQ(page_text(parse(GetParam().body)), GetParam().text); }

// A line break adds no blank: "one\ntwo\n" gives "onetwo", while the blank that starts the second
// line of "one\n two\n" is kept. An entity the parser does not know, such as &copy;, leaves
// nothing behind. A tag without its ">" or an entity without its ";" loses the rest of its line
// together with the blank before it, and reading goes on with the next line, hence "opennext".
INSTANTIATE_TEST_SUITE_P(
    Cases, HelpPageText,
    testing::Values(TextCase{"a&lt;b &GT; &amp;c", "a<b > &c"},
                    TextCase{"&copy; 2001", " 2001"},
                    TextCase{"two  blanks", "two blanks"},
                    TextCase{"one\n two\n", "one two"},
                    TextCase{"one\ntwo\n", "onetwo"},
                    TextCase{"<pre>a  b\n  c</pre>", "a  b  c"},
                    // another tag inside preformatted text ends the kept blanks
                    TextCase{"<pre><b>a  b</b></pre>", "a b"},
                    TextCase{"x <b>bold</b> y", "x bold y"},
                    TextCase{"open <a href=\"x.htm\"\nnext", "opennext"},
                    TextCase{"no entity end &amp\nnext", "no entity endnext"}));

// Without a body tag the whole input is skipped, both the text in the head and the plain line
// after it.
TEST(HelpPage, NothingBeforeTheBody) {
    FakePictures pictures;
    std::istringstream in("<head>text</head>\nno body tag here\n");
    HelpPage page = parse_help_page(in, pictures);
    EXPECT_EQ(page_text(page), "");
    EXPECT_TRUE(page.marks.empty());
}

TEST(HelpPage, MarksOfTags) {
    FakePictures pictures;
    HelpPage page = parse(
        "<h5>Title</h5><ol><li>one<li>two</ol><ul><li>dot</ul>"
        "<a href=\"intro.html#top\">link</a><img src=\"logo.gif\"><img src=\"gone.xpm\"><hr>",
        &pictures);
    std::vector<std::pair<HelpMarkKind, int>> marks;
    for (const HelpMark& mark : page.marks) marks.emplace_back(mark.kind, mark.number);
    // Items of an ordered list count from 1 and those of an unordered list carry 0. Each closing
    // list tag adds a paragraph mark, but </h5> and </a> add none. Neither picture can be loaded,
    // so neither leaves a mark.
    std::vector<std::pair<HelpMarkKind, int>> expected = {
        {HelpMarkKind::heading, 5},   {HelpMarkKind::list_item, 1}, {HelpMarkKind::list_item, 2},
        {HelpMarkKind::paragraph, 0}, {HelpMarkKind::list_item, 0}, {HelpMarkKind::paragraph, 0},
        {HelpMarkKind::link, 0},      {HelpMarkKind::rule, 0}};
    EXPECT_EQ(marks, expected);
    // Mark 6 is the link in the list above.
    EXPECT_EQ(page.marks[6].target, "intro.htm");
    // Pictures are asked for by the name written in the page, so "logo.gif" is not turned into
    // "logo.xpm" by the parser.
    EXPECT_EQ((std::vector<std::string>{"logo.gif", "gone.xpm"}), pictures.asked);
}

struct NameCase {
    const char* name;
    const char* ext;
    const char* file;
};

class HelpFileNames : public testing::TestWithParam<NameCase> {};

// Only a dot in the last part of the path starts an extension: "dir.d/page" gets ".htm" added,
// while "intro.htm" has its ending replaced.
TEST_P(HelpFileNames, ReplaceTheExtension) {
    EXPECT_EQ(help_file_name(GetParam().name, GetParam().ext), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpFileNames,
                         testing::Values(NameCase{"home", "htm", "home.htm"},
                                         NameCase{"intro.htm", "html", "intro.html"},
                                         NameCase{"dir.d/page", "htm", "dir.d/page.htm"},
                                         NameCase{"ball.gif", "xpm", "ball.xpm"}));

// The part from "#" on and the stray end of a tag are cut off, and "html" is shortened to "htm". A
// name without an extension stays as it is, even with a dot in its directory.
TEST(HelpPage, LinkTargets) {
    EXPECT_EQ(help_link_target("intro.html#top"), "intro.htm");
    EXPECT_EQ(help_link_target("run.htm\">"), "run.htm");
    EXPECT_EQ(help_link_target("a.b/page"), "a.b/page");
}

// The newest entry counts as the page being shown, so one entry has no previous page and is left
// in place. With two, the older is returned and both are removed; a caller that shows the returned
// page must push it again to have it in the history.
TEST(HelpHistory, PreviousNeedsTwoPages) {
    HelpHistory history;
    history.push("home");
    EXPECT_EQ(history.take_previous(), std::nullopt);
    EXPECT_EQ(history.size(), 1u);
    history.push("intro");
    EXPECT_EQ(history.take_previous(), "home");
    EXPECT_EQ(history.size(), 0u);
}

// Text 10 pixels a character (12 in headings); rows as high as the font.
class FakeCanvas : public HelpCanvas {
public:
    struct Drawn {
        std::string text;
        int x, y, font;
        HelpColour colour;
        bool italic;
    };
    // Font, slant and colour hold until they are set again, and draw_text stores the current ones
    // with each piece. The layout therefore has to set them before it draws.
    void set_font(int index, bool italic) override { font_ = index, italic_ = italic; }
    int text_width(std::string_view text) override {
        // The width depends on the current font, so set_font must come before measuring too. Font
        // indexes below kText count as headings: "Big" is 36 pixels wide in one and 30 in the text
        // font.
        return static_cast<int>(text.size()) * (font_ < help_font::kText ? 12 : 10);
    }
    // The height follows the index passed in, not the current font. The tests below count on 16
    // for the text font.
    int font_height(int index) override { return help_font::kPoints[index] + 4; }
    void set_text_colour(HelpColour colour) override { colour_ = colour; }
    void draw_text(std::string_view text, int x, int y) override {
        drawn.push_back({std::string(text), x, y, font_, colour_, italic_});
    }
    int picture_width(int) override { return 14; }
    int picture_height(int) override { return 10; }
    void draw_picture(int picture, int x, int y) override { pictures.push_back({picture, x, y}); }
    void draw_line(HelpColour, int, int, int, int) override { ++lines; }

    std::vector<Drawn> drawn;
    std::vector<std::vector<int>> pictures;
    int lines = 0;

private:
    int font_ = help_font::kText;
    bool italic_ = false;
    HelpColour colour_ = HelpColour::black;
};

// 99 is the number of the bullet picture, chosen apart from the 7 that FakePictures gives out.
HelpDrawing draw(const std::string& body, FakeCanvas& canvas, int width = 400) {
    return draw_help_page(parse(body), canvas, width, 99);
}

TEST(HelpLayout, OrderedListsNumberTheirItems) {
    FakeCanvas canvas;
    draw("<ol><li>one<li>two</ol><ul><li>dot</ul>", canvas);
    ASSERT_GE(canvas.drawn.size(), 4u);
    EXPECT_EQ(canvas.drawn[0].text, " 1. ");
    EXPECT_EQ(canvas.drawn[1].text, "one");
    EXPECT_EQ(canvas.drawn[2].text, " 2. ");
    EXPECT_GT(canvas.drawn[2].y, canvas.drawn[0].y);
    ASSERT_EQ(canvas.pictures.size(), 1u);
    EXPECT_EQ(canvas.pictures[0][0], 99);  // the bullet
}

TEST(HelpLayout, FontsAndColoursOfStyles) {
    FakeCanvas canvas;
    draw("<h1>Big</h1><h5>Small</h5>plain <b>bold</b> <i>slanted</i> <u>under</u> <tt>fixed</tt>",
         canvas);
    std::map<std::string, FakeCanvas::Drawn> by_text;
    // emplace keeps the first piece of each text, so repeated pieces such as blanks do no harm.
    // The words looked up below must each be drawn as a piece of their own, or at() throws.
    for (const auto& d : canvas.drawn) by_text.emplace(d.text, d);
    EXPECT_EQ(by_text.at("Big").font, help_font::kHeading1);
    EXPECT_EQ(by_text.at("Small").font, help_font::kHeading3);  // h5: 14 points
    EXPECT_EQ(by_text.at("plain").font, help_font::kText);
    EXPECT_EQ(by_text.at("bold").colour, HelpColour::red);
    EXPECT_TRUE(by_text.at("slanted").italic);
    EXPECT_EQ(by_text.at("under").colour, HelpColour::black);
    EXPECT_FALSE(by_text.at("under").italic);
    EXPECT_EQ(by_text.at("fixed").font, help_font::kFixed);
    EXPECT_LT(by_text.at("Big").y, by_text.at("Small").y);
    EXPECT_LT(by_text.at("Small").y, by_text.at("plain").y);
}

TEST(HelpLayout, WordsWrapAtThePageWidth) {
    FakeCanvas canvas;
    // 90 pixels: "aaaa bbbb" would end at 96, so "bbbb" goes on.
    HelpDrawing drawing = draw("aaaa bbbb cccccccccccccccc", canvas, 90);
    ASSERT_EQ(canvas.drawn.size(), 3u);
    EXPECT_EQ(canvas.drawn[1].y, canvas.drawn[0].y + 16);  // a new row
    EXPECT_EQ(canvas.drawn[1].x, kHelpLeftMargin);
    // A word wider than the page still starts a new row and overflows.
    EXPECT_EQ(canvas.drawn[2].y, canvas.drawn[1].y + 16);
    EXPECT_EQ(drawing.height, canvas.drawn[2].y + 16);
}

TEST(HelpLayout, ALinkOverTwoRowsIsClickableOnItsFirstRowOnly) {
    FakeCanvas canvas;
    HelpDrawing drawing = draw("go <a href=\"next.html\">to the next page</a> now", canvas, 100);
    ASSERT_EQ(drawing.links.size(), 1u);
    const HelpLinkArea& area = drawing.links[0];
    EXPECT_EQ(area.x0, kHelpLeftMargin + 30);  // after "go "
    EXPECT_EQ(area.x1, 100);                   // the page's right edge
    const int row = 16;
    // The area's y is the lower edge of the link's row: a click 2 pixels above it hits, and one 14
    // pixels below it, on the second row, misses. At x = 10 the click lies left of the link, on
    // "go".
    EXPECT_NE(find_help_link(drawing, 90, area.y - 2, row), nullptr);
    EXPECT_EQ(find_help_link(drawing, 90, area.y + row - 2, row), nullptr);
    EXPECT_EQ(find_help_link(drawing, 10, area.y - 2, row), nullptr);
    EXPECT_EQ(find_help_link(drawing, 50, area.y - 2, row)->target, "next.htm");
}

TEST(HelpLayout, ALinkOnOneRowEndsWhereItsTextEnds) {
    FakeCanvas canvas;
    HelpDrawing drawing = draw("<a href=a.htm>ab</a> c <a>none</a>", canvas);
    ASSERT_EQ(drawing.links.size(), 2u);
    EXPECT_EQ(drawing.links[0].x0, kHelpLeftMargin);
    EXPECT_EQ(drawing.links[0].x1, kHelpLeftMargin + 20);
    // An anchor without a target still gets an area, but a click inside it finds no link.
    EXPECT_EQ(find_help_link(drawing, drawing.links[1].x0 + 1, drawing.links[1].y - 1, 16), nullptr);
}

TEST(HelpLayout, PicturesRulesAndParagraphs) {
    FakeCanvas canvas;
    FakePictures pictures;
    std::istringstream in("<body>a<p>b<hr>c<img src=\"logo.xpm\">d");
    HelpPage page = parse_help_page(in, pictures);
    HelpDrawing drawing = draw_help_page(page, canvas, 200, std::nullopt);
    ASSERT_EQ(canvas.drawn.size(), 4u);
    // A paragraph adds a blank line; so does a rule.
    EXPECT_EQ(canvas.drawn[1].y, canvas.drawn[0].y + 32);
    EXPECT_EQ(canvas.drawn[2].y, canvas.drawn[1].y + 32);
    EXPECT_EQ(canvas.lines, 4);
    ASSERT_EQ(canvas.pictures.size(), 1u);
    // The picture starts on a row of its own, 4 pixels below the row of "c". With its height of 10
    // it ends 16 + 4 + 10 = 30 pixels below the top of "c", which is where "d" begins.
    EXPECT_EQ(canvas.pictures[0], (std::vector<int>{7, 5, canvas.drawn[2].y + 16 + 4}));
    EXPECT_EQ(canvas.drawn[3].y, canvas.drawn[2].y + 16 + 14);
    EXPECT_EQ(drawing.height, canvas.drawn[3].y + 16);
}

TEST(HelpLayout, PreformattedTextKeepsItsLines) {
    FakeCanvas canvas;
    draw("<pre>\nab  c\nd</pre>after", canvas);
    std::string first_row, second_row;
    int y0 = canvas.drawn.at(0).y;
    // A preformatted line may be drawn in several pieces, so the pieces are joined by row before
    // they are compared.
    for (const auto& d : canvas.drawn) {
        if (d.text == "after") continue;
        (d.y == y0 ? first_row : second_row) += d.text;
        EXPECT_EQ(d.font, help_font::kFixed);
    }
    EXPECT_EQ(first_row, "ab  c");
    EXPECT_EQ(second_row, "d");
    EXPECT_EQ(canvas.drawn.back().text, "after");
    EXPECT_EQ(canvas.drawn.back().font, help_font::kText);
}

}  // namespace
