/*
 * Turns HTML help text into a HelpPage, which is plain text lines plus marks for the formatting.
 * PageReader skips the input up to the end of the body tag, then splits each line into tags,
 * entities and characters. position_ counts the characters kept so far and ties text and marks
 * together: a mark records where it starts and ends, and its end is negative while it is open. The
 * functions after the reader shape page file names and link targets, and HelpHistory hands back
 * pages from a stack.
 */
#include "gui/model/help_page.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "paths/paths.h"

namespace {

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The size test comes first because a string_view need not end in a null character, and
// strncasecmp must not read past it.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// The position of `word` in `text` without regard to case.
size_t find_nocase(std::string_view text, std::string_view word) {
    for (size_t i = 0; i + word.size() <= text.size(); ++i)
        if (starts_with_nocase(text.substr(i), word)) return i;
    return std::string_view::npos;
}

// The value after `key` in a tag: one quote character skipped, up to the
// first of `stops`; none without the key.
std::optional<std::string_view> tag_value(std::string_view tag, std::string_view key,
                                          std::string_view stops) {
    size_t at = find_nocase(tag.substr(0, tag.find('>')), key);
    if (at == std::string_view::npos) return std::nullopt;
    // In `a href="x.htm"` the key is found at 2 and has 5 characters, so the value starts at 8,
    // after the quote. The std::min keeps substr from throwing when the tag ends right after the
    // key.
    std::string_view value = tag.substr(std::min(tag.size(), at + key.size() + 1));
    return value.substr(0, value.find_first_of(stops));
}

class PageReader {
public:
    explicit PageReader(HelpPictures& pictures) : pictures_(pictures) {}

    HelpPage read(std::istream& in);

private:
    void read_line(std::string_view line);
    void add_char(char c);
    void end_line();
    void parse_tag(std::string_view tag);
    void add_mark(HelpMarkKind kind, int style = 0, int number = 0);
    void close_latest(HelpMarkKind kind, int style = 0);
    void add_picture(std::string_view tag);

    HelpPictures& pictures_;
    HelpPage page_;
    long position_ = 0;
    // The number the next list item takes; 0 while items are unnumbered.
    int list_number_ = 0;
};

HelpPage PageReader::read(std::istream& in) {
    std::string line;
    bool in_body = false;
    bool in_body_tag = false;
    while (std::getline(in, line)) {
        if (!in.eof()) line += '\n';
        std::string_view rest = line;
        if (!in_body) {
            if (!in_body_tag) {
                size_t at = find_nocase(rest, "<body");
                if (at == std::string_view::npos) continue;
                rest = rest.substr(at);
                in_body_tag = true;
            }
            size_t close = rest.find('>');
            if (close == std::string_view::npos) continue;
            rest = rest.substr(close + 1);
            in_body = true;
        }
        read_line(rest);
    }
    for (HelpMark& mark : page_.marks)
        if (mark.end < 0) mark.end = position_;
    // PageDrawer stops at the first mark that starts past its position, so starts must ascend. The
    // sort is stable to keep marks of one position in the order of their tags.
    std::stable_sort(page_.marks.begin(), page_.marks.end(),
                     [](const HelpMark& a, const HelpMark& b) { return a.start < b.start; });
    page_.length = position_;
    return std::move(page_);
}

void PageReader::read_line(std::string_view line) {
    // A last line left empty, as after a line of tags alone, is used again instead of adding
    // another.
    if (page_.lines.empty() || !page_.lines.back().text.empty())
        page_.lines.push_back(HelpLine{position_, {}});
    page_.lines.back().position = position_;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == '<') {
            size_t close = line.find('>', i + 1);
            // The closing '>' stays in the tag, since parse_tag compares names such as "p>" with
            // it. Without one, the rest of the line is taken as the tag.
            parse_tag(line.substr(i + 1, close == std::string_view::npos ? close : close - i));
            if (close == std::string_view::npos) break;
            i = close + 1;
        } else if (c == '&') {
            size_t semicolon = line.find(';', i + 1);
            if (semicolon == std::string_view::npos) break;
            std::string_view name = line.substr(i + 1, semicolon - i - 1);
            // An entity other than the three below becomes a blank, which add_char may drop after
            // another blank. The size tests are needed because starts_with_nocase also accepts
            // longer names.
            char entity = ' ';
            if (name.size() == 2 && starts_with_nocase(name, "lt")) entity = '<';
            if (name.size() == 2 && starts_with_nocase(name, "gt")) entity = '>';
            if (name.size() == 3 && starts_with_nocase(name, "amp")) entity = '&';
            add_char(entity);
            i = semicolon + 1;
        } else {
            add_char(c);
            ++i;
        }
    }
    end_line();
}

// White space after white space of the same line is dropped, except inside
// preformatted text opened by the latest tag.
void PageReader::add_char(char c) {
    std::string& text = page_.lines.back().text;
    bool in_pre = !page_.marks.empty() && page_.marks.back().kind == HelpMarkKind::preformatted &&
                  page_.marks.back().end < 0;
    if (!in_pre && is_blank(c) && !text.empty() && is_blank(text.back())) return;
    text += c;
    ++position_;
}

// The line end is not part of the text: words of two lines stay apart only
// when the second starts with a blank.
void PageReader::end_line() {
    std::string& text = page_.lines.back().text;
    if (text.empty() || !is_blank(text.back())) return;
    text.pop_back();
    --position_;
    // Marks set after the removed blank must move back with it: in "foo <b>" at a line end the
    // mark starts at 4, but the text shrinks to 3 characters, so the start becomes 3. An open mark
    // keeps its negative end.
    for (HelpMark& mark : page_.marks) {
        mark.start = std::min(mark.start, position_);
        if (mark.end > position_) mark.end = position_;
    }
}

void PageReader::add_mark(HelpMarkKind kind, int style, int number) {
    HelpMark mark;
    mark.kind = kind;
    mark.style = style;
    mark.start = position_;
    mark.number = number;
    page_.marks.push_back(std::move(mark));
}

// Searches backwards, so the innermost open mark of the kind is closed, even when marks of other
// kinds were opened after it. A style must match in its bits as well; without a match nothing
// changes.
void PageReader::close_latest(HelpMarkKind kind, int style) {
    for (auto mark = page_.marks.rbegin(); mark != page_.marks.rend(); ++mark)
        if (mark->kind == kind && mark->end < 0 && (kind != HelpMarkKind::style || mark->style == style)) {
            mark->end = position_;
            return;
        }
}

void PageReader::add_picture(std::string_view tag) {
    std::optional<std::string_view> source = tag_value(tag, "src=", ">\"");
    if (!source) return;
    std::optional<HelpPictures::Picture> picture = pictures_.load(std::string(*source));
    if (!picture) return;
    // The height travels in the mark's number, from which PageDrawer moves down past the picture.
    // A picture that has no source or does not load leaves no mark.
    add_mark(HelpMarkKind::picture, 0, picture->height);
    page_.marks.back().picture = picture->id;
    page_.marks.back().end = position_;
}

// Tag names are compared over a fixed number of characters, so "a" takes
// every tag that begins with it.
void PageReader::parse_tag(std::string_view tag) {
    bool closing = !tag.empty() && tag.front() == '/';
    if (closing) tag.remove_prefix(1);
    auto is = [&](std::string_view name) { return starts_with_nocase(tag, name); };
    auto point = [&](HelpMarkKind kind) {
        add_mark(kind);
        page_.marks.back().end = position_;
    };
    auto style = [&](int bits) {
        if (closing)
            close_latest(HelpMarkKind::style, bits);
        else
            add_mark(HelpMarkKind::style, bits);
    };
    // With '>' in the name only the bare tag matches, so "p>" does not take "pre>". `closing` is
    // not looked at here, so both <p> and </p> set a paragraph mark; PageDrawer merges them into
    // one blank line if no text lies between.
    if (is("p>")) {
        point(HelpMarkKind::paragraph);
    } else if (is("br>")) {
        point(HelpMarkKind::line_break);
    } else if (is("pre>")) {
        closing ? close_latest(HelpMarkKind::preformatted) : add_mark(HelpMarkKind::preformatted);
    } else if (is("a")) {
        if (closing) {
            close_latest(HelpMarkKind::link);
        } else {
            add_mark(HelpMarkKind::link);
            // The value stops at '#', so a link within the page, such as "#top", gets no target
            // from it, and find_help_link passes over areas without a target.
            if (auto href = tag_value(tag, "href=", ">\"#")) page_.marks.back().target = help_link_target(*href);
        }
    } else if (is("img")) {
        add_picture(tag);
    } else if (is("hr>")) {
        point(HelpMarkKind::rule);
    } else if ((tag.size() >= 2 && (tag[0] == 'h' || tag[0] == 'H')) &&
               std::isdigit(static_cast<unsigned char>(tag[1]))) {
        closing ? close_latest(HelpMarkKind::heading) : add_mark(HelpMarkKind::heading, 0, tag[1] - '0');
    } else if (is("ul")) {
        closing ? point(HelpMarkKind::paragraph) : void(list_number_ = 0);
    } else if (is("ol")) {
        closing ? point(HelpMarkKind::paragraph) : void(list_number_ = 1);
    } else if (is("li")) {
        point(HelpMarkKind::list_item);
        page_.marks.back().number = list_number_;
        if (list_number_ > 0) ++list_number_;
    } else if (is("em>") || is("i>")) {
        style(help_style::kItalic);
    } else if (is("strong>") || is("b>")) {
        style(help_style::kBold);
    } else if (is("u>")) {
        style(help_style::kUnderline);
    } else if (is("tt>")) {
        style(help_style::kFixed);
    } else if (is("dt>")) {
        point(HelpMarkKind::paragraph);
        add_mark(HelpMarkKind::style, help_style::kBold);
    } else if (is("dd>")) {
        close_latest(HelpMarkKind::style, help_style::kBold);
    }
}

}  // namespace

HelpPage parse_help_page(std::istream& in, HelpPictures& pictures) {
    return PageReader(pictures).read(in);
}

std::string help_file_name(std::string_view name, std::string_view ext) {
    std::string result(name);
    paths::strip_extension(result);
    result += '.';
    result += ext;
    return result;
}

std::string help_link_target(std::string_view href) {
    std::string target(href.substr(0, href.find_first_of(">\"#")));
    size_t dot = paths::extension_dot(target);
    // Cuts the extension to three characters: in "page.html" the dot is at 4 and four characters
    // follow, so the name is resized to 8, "page.htm".
    if (dot != std::string::npos && target.size() - dot - 1 > 3) target.resize(dot + 4);
    return target;
}

// The top entry is the page being left. From A, B, C this drops C and returns B, leaving only A,
// so B has to be added again to stay in the history. With fewer than two pages nothing is removed.
std::optional<std::string> HelpHistory::take_previous() {
    if (pages_.size() < 2) return std::nullopt;
    pages_.pop_back();
    return take_top();
}

std::optional<std::string> HelpHistory::take_top() {
    if (pages_.empty()) return std::nullopt;
    std::string top = std::move(pages_.back());
    pages_.pop_back();
    return top;
}
