/*
 * Lays out a parsed help page and draws it through a HelpCanvas in one pass. PageDrawer walks the
 * text by character position and applies the marks due at a position before drawing there; these
 * change font, style and colour or ask for a row break. A break noted in break_asked_ waits for
 * the next text, list marker or page end, so several requests give one new row, measured in the
 * font in force by then. The returned drawing holds the height reached and the link areas, which
 * find_help_link searches.
 */
#include "gui/model/help_layout.h"

#include <algorithm>
#include <cctype>

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

class PageDrawer {
public:
    PageDrawer(const HelpPage& page, HelpCanvas& canvas, int page_width, std::optional<int> bullet)
        : page_(page), canvas_(canvas), page_width_(page_width), bullet_(bullet),
          applied_(page.marks.size(), 0) {}

    HelpDrawing draw();

private:
    enum Applied : unsigned char { kStarted = 1, kEnded = 2 };

    void draw_line(const HelpLine& line);
    void draw_word(std::string_view word, long position);
    void draw_part(std::string& part);
    void take_break();
    bool marks_due(long position) const;
    void apply_marks(long position);
    void start_mark(const HelpMark& mark);
    void end_mark(const HelpMark& mark);
    void new_row();
    void follow_style();
    void place_link();
    int row_height();

    const HelpPage& page_;
    HelpCanvas& canvas_;
    const int page_width_;
    const std::optional<int> bullet_;
    // Applied bits for each mark, at the same index as in page_.marks; they keep a mark from being
    // started or ended twice when apply_marks passes it again at a later position.
    std::vector<unsigned char> applied_;
    size_t first_live_ = 0;  // marks before it are done with
    HelpDrawing drawing_;

    int x_ = kHelpLeftMargin;
    int row_top_ = 0;
    int y_ = 0;  // the bottom of the current row
    bool row_empty_ = true;
    int style_ = 0;
    bool preformatted_ = false;
    bool in_link_ = false;
    bool italic_ = false;
    int font_ = help_font::kText;
    bool blank_line_ = false;
    bool break_asked_ = false;
    int line_height_ = 0;
};

HelpDrawing PageDrawer::draw() {
    canvas_.set_font(font_, italic_);
    canvas_.set_text_colour(HelpColour::black);
    line_height_ = canvas_.font_height(help_font::kText);
    y_ = row_height();
    for (const HelpLine& line : page_.lines) draw_line(line);
    // Marks that end at the page length have no character after them to trigger them; a link
    // closed here still gets its area.
    apply_marks(page_.length);
    drawing_.height = y_;
    return std::move(drawing_);
}

void PageDrawer::draw_line(const HelpLine& line) {
    std::string_view text = line.text;
    if (preformatted_ && !row_empty_) new_row();
    size_t i = 0;
    while (i < text.size()) {
        long position = line.position + static_cast<long>(i);
        if (preformatted_) {
            apply_marks(position);
            if (!preformatted_) continue;  // ended here: the rest wraps again
            std::string part(1, text[i++]);
            draw_part(part);
            continue;
        }
        if (is_blank(text[i])) {
            apply_marks(position);
            if (!row_empty_) x_ += canvas_.text_width(" ");
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !is_blank(text[end])) ++end;
        draw_word(text.substr(i, end - i), position);
        i = end;
    }
}

// A word that would pass the page width starts a new row, even an empty
// one; marks inside it may switch fonts or break it, so the part before
// them is drawn first.
void PageDrawer::draw_word(std::string_view word, long position) {
    apply_marks(position);
    take_break();
    // The whole word is measured in the font of its first character: at x_ 280 a word 30 wide
    // passes a page width of 300 and moves down.
    if (x_ + canvas_.text_width(word) > page_width_) new_row();
    std::string part(1, word.front());
    for (size_t k = 1; k < word.size(); ++k) {
        long at = position + static_cast<long>(k);
        if (marks_due(at)) {
            draw_part(part);
            apply_marks(at);
            take_break();
        }
        part += word[k];
    }
    draw_part(part);
}

void PageDrawer::take_break() {
    if (!break_asked_) return;
    break_asked_ = false;
    new_row();
}

// Tests the same conditions as apply_marks but changes nothing, so draw_word can gather characters
// until a mark really splits the word. Stopping at the first later start relies on the marks being
// sorted by start.
bool PageDrawer::marks_due(long position) const {
    for (size_t m = first_live_; m < page_.marks.size() && page_.marks[m].start <= position; ++m)
        if (!(applied_[m] & kStarted) || (!(applied_[m] & kEnded) && page_.marks[m].end <= position))
            return true;
    return false;
}

void PageDrawer::draw_part(std::string& part) {
    if (part.empty()) return;
    take_break();
    place_link();
    canvas_.draw_text(part, x_, row_top_);
    x_ += canvas_.text_width(part);
    row_empty_ = false;
    part.clear();
}

// Marks are applied in text order; one whose end lies before the position
// is done with for good.
void PageDrawer::apply_marks(long position) {
    while (first_live_ < page_.marks.size() && applied_[first_live_] == (kStarted | kEnded))
        ++first_live_;
    // A mark with equal start and end is started and ended in the same round: a paragraph mark at
    // 5 to 5 does nothing in start_mark, then asks for its break in end_mark.
    for (size_t m = first_live_; m < page_.marks.size(); ++m) {
        const HelpMark& mark = page_.marks[m];
        if (mark.start > position) break;
        if (!(applied_[m] & kStarted) && mark.start <= position) {
            applied_[m] |= kStarted;
            start_mark(mark);
        }
        if (!(applied_[m] & kEnded) && mark.end <= position) {
            applied_[m] |= kEnded;
            end_mark(mark);
        }
    }
    if (position >= page_.length) take_break();
}

void PageDrawer::start_mark(const HelpMark& mark) {
    switch (mark.kind) {
    case HelpMarkKind::style:
        style_ |= mark.style;
        follow_style();
        break;
    case HelpMarkKind::heading:
        // Level 2 gives index 1; level 0 and levels above 3 take kHeading3. The font changes
        // before the break is taken, so new_row makes the heading's row high enough.
        font_ = mark.number >= 1 && mark.number <= 3 ? mark.number - 1 : help_font::kHeading3;
        canvas_.set_font(font_, italic_);
        break_asked_ = true;
        break;
    case HelpMarkKind::link:
        in_link_ = true;
        canvas_.set_text_colour(HelpColour::blue);
        // The area starts where the link's first character is drawn.
        drawing_.links.push_back(HelpLinkArea{-1, page_width_, y_, mark.target});
        break;
    case HelpMarkKind::list_item:
        if (!row_empty_ || break_asked_) {
            break_asked_ = false;
            new_row();
        }
        if (mark.number <= 0) {
            if (bullet_) {
                // Centres the bullet: in a row from 40 to 60 a picture 8 high is drawn at 46, and
                // one taller than the row starts at the row's top.
                int middle = row_top_ + std::max(0, (y_ - row_top_ - canvas_.picture_height(*bullet_)) / 2);
                canvas_.draw_picture(*bullet_, x_, middle);
                x_ += canvas_.picture_width(*bullet_);
            }
        } else {
            std::string number = " " + std::to_string(mark.number) + ". ";
            canvas_.draw_text(number, x_, row_top_);
            x_ += canvas_.text_width(number);
        }
        row_empty_ = false;
        break;
    case HelpMarkKind::preformatted:
        preformatted_ = true;
        style_ |= help_style::kFixed;
        follow_style();
        break_asked_ = true;
        break;
    case HelpMarkKind::picture:
        // The picture hangs below the current row and y_ moves past it: with y_ at 40 and a height
        // of 100 it is drawn at 44 and y_ becomes 144.
        canvas_.draw_picture(mark.picture, 5, y_ + 4);
        y_ += mark.number + 4;
        break_asked_ = true;
        break;
    default:
        break;
    }
}

void PageDrawer::end_mark(const HelpMark& mark) {
    switch (mark.kind) {
    case HelpMarkKind::style:
        style_ &= ~mark.style;
        follow_style();
        break;
    case HelpMarkKind::heading:
        font_ = help_font::kText;
        canvas_.set_font(font_, italic_);
        break_asked_ = true;
        break;
    case HelpMarkKind::link:
        if (in_link_) {
            place_link();
            HelpLinkArea& area = drawing_.links.back();
            // A link that ends on the row where it began is cut at x_; one that wrapped keeps the
            // page width as the right edge of its first row.
            if (area.y == y_) area.x1 = x_;
        }
        in_link_ = false;
        follow_style();
        break;
    case HelpMarkKind::paragraph:
        blank_line_ = true;
        break_asked_ = true;
        break;
    case HelpMarkKind::preformatted:
        preformatted_ = false;
        style_ &= ~help_style::kFixed;
        follow_style();
        break_asked_ = true;
        break;
    case HelpMarkKind::line_break:
        break_asked_ = true;
        break;
    case HelpMarkKind::rule: {
        // The rule lies in the middle of the blank line asked for below: with y_ at 40 and a line
        // height of 16 it is drawn from 48 to 50, and the next row starts at 56.
        int m = y_ + line_height_ / 2;
        canvas_.draw_line(HelpColour::white, 10, m + 2, 10, m);
        canvas_.draw_line(HelpColour::white, 10, m, page_width_ - 1, m);
        canvas_.draw_line(HelpColour::black, 11, m + 2, page_width_, m + 2);
        canvas_.draw_line(HelpColour::black, page_width_, m + 2, page_width_, m);
        blank_line_ = true;
        break_asked_ = true;
        break;
    }
    default:
        break;
    }
}

// A pending blank line adds a line; the row is as high as its font.
void PageDrawer::new_row() {
    if (blank_line_) y_ += line_height_;
    blank_line_ = false;
    x_ = kHelpLeftMargin;
    // The old bottom, after a possible blank line, becomes the new top: from y_ 40, with a line
    // height of 16, a blank line pending and a font 24 high, the row runs from 56 to 80.
    row_top_ = y_;
    y_ += row_height();
    row_empty_ = true;
}

void PageDrawer::place_link() {
    if (!in_link_ || drawing_.links.back().x0 >= 0) return;
    drawing_.links.back().x0 = x_;
    drawing_.links.back().y = y_;
}

int PageDrawer::row_height() { return std::max(line_height_, canvas_.font_height(font_)); }

// Bold is drawn in red (there is no bold font); fixed width takes its own
// font; a link stays blue.
void PageDrawer::follow_style() {
    bool bold = style_ & help_style::kBold;
    bool fixed = style_ & help_style::kFixed;
    italic_ = (style_ & help_style::kItalic) && !fixed;
    // Only the fixed font falls back to text here, so bold or italic inside a heading leaves the
    // heading font in place.
    if (fixed) font_ = help_font::kFixed;
    else if (font_ == help_font::kFixed) font_ = help_font::kText;
    canvas_.set_font(font_, italic_);
    canvas_.set_text_colour(in_link_ ? HelpColour::blue : bold ? HelpColour::red : HelpColour::black);
}

}  // namespace

HelpDrawing draw_help_page(const HelpPage& page, HelpCanvas& canvas, int page_width,
                           std::optional<int> bullet) {
    return PageDrawer(page, canvas, page_width, bullet).draw();
}

// An area stores the bottom of its row, so with y at 40 and a line height of 16 it takes points
// from 24 to 40, edges included. The result points into `drawing` and is valid only as long as its
// links are unchanged.
const HelpLinkArea* find_help_link(const HelpDrawing& drawing, int x, int y, int line_height) {
    for (const HelpLinkArea& area : drawing.links)
        if (!area.target.empty() && area.x0 <= x && x <= area.x1 && area.y - line_height <= y &&
            y <= area.y)
            return &area;
    return nullptr;
}
