/*
 * These tests cover a settings file of "section.key: value" lines, from parsing and changing to
 * writing and reading back, and the conversion of window geometry and column counts between text
 * and numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

#include "gui/model/resource_file.h"

namespace {

TEST(ResourceFile, ReadsKeysOfTheSection) {
    ResourceFile file = ResourceFile::parse(
        "! comment\norvwin.geometry:\t600x450+10+10\norvwin.traceLayout:  25\nother.geometry: "
        "1x1+0+0\n");
    EXPECT_EQ(file.get("orvwin", "geometry"), "600x450+10+10");
    EXPECT_EQ(file.get("orvwin", "traceLayout"), "25");
    EXPECT_EQ(file.get("other", "geometry"), "1x1+0+0");
    EXPECT_EQ(file.get("orvwin", "missing"), std::nullopt);
    // The key must match in full; the beginning of one is not enough.
    EXPECT_EQ(file.get("orvwin", "geometr"), std::nullopt);
}

// A known key is changed where it stands and a new one goes to the end after a tab, so comments
// and the order of lines survive.
TEST(ResourceFile, SetReplacesOrAppendsAndKeepsOtherLines) {
    ResourceFile file = ResourceFile::parse("! comment\norvwin.geometry:\t1x1+0+0\n");
    file.set("orvwin", "geometry", "600x450+10+10");
    file.set("orvwin", "traceLayout", "20");
    EXPECT_EQ(file.text(), "! comment\norvwin.geometry:\t600x450+10+10\norvwin.traceLayout:\t20\n");
}

TEST(ResourceFile, WritesAndReadsBack) {
    // The process id keeps test runs going on at the same time from sharing one file.
    std::string path =
        (std::filesystem::temp_directory_path() / ("wxorv-test-" + std::to_string(::getpid())))
            .string();
    ResourceFile file;
    file.set("orvwin", "geometry", "700x500+3+4");
    ASSERT_TRUE(file.write(path));
    EXPECT_EQ(ResourceFile::read(path).get("orvwin", "geometry"), "700x500+3+4");
    std::filesystem::remove(path);
    // A file that does not exist reads as an empty one, whereas a failed write is reported.
    EXPECT_EQ(ResourceFile::read(path).text(), "");
    EXPECT_FALSE(file.write("/nonexistent-dir/x"));
}

struct GeometryCase {
    std::string text;
    std::optional<Rect> rect;
};

class Geometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, Parses) { EXPECT_EQ(parse_geometry(GetParam().text), GetParam().rect); }

// The text puts the size first and Rect the position first, so "700x500+0+3" becomes {0, 3, 700,
// 500}. Blanks around the text are accepted; a missing position, a zero width or anything after
// the last number is refused.
INSTANTIATE_TEST_SUITE_P(Texts, Geometry,
                         testing::Values(GeometryCase{"600x450+10+10", Rect{10, 10, 600, 450}},
                                         GeometryCase{" 700x500+0+3 ", Rect{0, 3, 700, 500}},
                                         GeometryCase{"600x450", std::nullopt},
                                         GeometryCase{"0x450+1+1", std::nullopt},
                                         GeometryCase{"600x450+1+1junk", std::nullopt},
                                         GeometryCase{"", std::nullopt}));

// A column count may follow a blank, as it does after the colon in a file, but must not be
// negative.
TEST(Geometry, FormatsAsRead) {
    EXPECT_EQ(format_geometry(Rect{10, 20, 600, 450}), "600x450+10+20");
    EXPECT_EQ(parse_columns(" 25"), 25);
    EXPECT_EQ(parse_columns("x"), std::nullopt);
    EXPECT_EQ(parse_columns("-3"), std::nullopt);
}

}  // namespace
