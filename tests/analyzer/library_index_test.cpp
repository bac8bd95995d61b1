// Reading library index files into the object groups of a library.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analyzer/driver/analyzer_context.h"
#include "analyzer/libraries/libraries.h"
#include "analyzer/libraries/library_index.h"
#include "analyzer_fixture.h"
#include "core/files.h"
#include "core/memory.h"
#include "core/name_table.h"

namespace tarn {
namespace {

using testing::AnalyzerTest;
using testing::InTempDir;

// Each test hands raw index bytes to read() and checks both the returned list of groups and the
// flags left on library_, a node made afresh for each test.
class LibraryIndexTest : public AnalyzerTest {
protected:
    LibraryIndexTest() {
        library_ = new_node();
        library_->name = lookup_name("mylib");
        library_->kind = kind_library;
        alloc_payload(library_);
    }

    // An empty file is enough here, since the tests need the name to exist and nothing more. A
    // bare name such as a.an has an empty parent path, so "." stands in for it.
    void touch(const std::string& name) {
        std::filesystem::create_directories(std::filesystem::path(name).parent_path().empty()
                                                ? "."
                                                : std::filesystem::path(name).parent_path());
        std::fclose(std::fopen(name.c_str(), "wb"));
    }

    // Reads an index made of `count` and the raw `lines`.
    object_group* read(std::uint32_t count, const std::string& lines) {
        std::FILE* f = std::tmpfile();
        // The count precedes the lines as four bytes, lowest first. Only the lowest is filled, so
        // counts must stay below 256; 256 itself would be written as 0.
        unsigned char bytes[4] = {static_cast<unsigned char>(count), 0, 0, 0};
        std::fwrite(bytes, 1, 4, f);
        std::fwrite(lines.data(), 1, lines.size(), f);
        // A stream just written must be repositioned before it is read, and this also puts the
        // reader at the count.
        std::rewind(f);
        object_group* groups = read_library_index(f, library_);
        std::fclose(f);
        return groups;
    }

    static std::vector<std::string> units_of(const object_group* g) {
        std::vector<std::string> names;
        for (int id : g->units) names.push_back(get_name(id));
        return names;
    }

    std::string at(const std::string& name) { return (dir_.path() / name).string(); }

    InTempDir dir_;
    decl_node* library_ = nullptr;
};

TEST_F(LibraryIndexTest, UnitsAreGroupedByTheObjectFileThatHoldsThem) {
    touch("a.an");
    touch("b.an");
    touch("old.an");
    touch("body.an");
    context_.files.object_path = at("out.an");
    // The bytes A8 and A9 enclose the unit name. Literals are split before E, A and B because a
    // hex escape would take these in as further digits.
    std::string lines = at("a.an") + "\xa8x\xa9P\r\n" +  //
                        at("b.an") +
                        "\xa8z\xa9"
                        "E\r\n" +  //
                        at("a") +
                        "\xa8y\xa9"
                        "A e\r\n" +  // extension added
                        at("missing.an") +
                        "\xa8w\xa9P\r\n" +                    // not found: no group
                        at("out.an") + "\xa8mine\xa9P\r\n" +  // the file being written
                        at("body.an") + "\xa8x\xa9"
                                        "B\r\n" +      // a package body: no unit of its own
                        "old.an  oldunit\r\n";  // the older form
    object_group* groups = read(7, lines);
    std::vector<const object_group*> list;
    for (const object_group* g = groups; g; g = g->next) list.push_back(g);
    // Seven lines leave three groups. The line for y gives the path without its extension and
    // still joins the group of a.an, which was made first and so stands last.
    ASSERT_EQ(list.size(), 3u);
    // Newest group first.
    EXPECT_EQ(std::string(get_name(list[0]->name)), "old.an");
    EXPECT_EQ(units_of(list[0]), std::vector<std::string>{"oldunit"});
    EXPECT_EQ(std::string(get_name(list[1]->name)), at("b.an"));
    EXPECT_EQ(units_of(list[2]), (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(list[2]->loaded);
    EXPECT_FALSE(list[2]->every_unit);
    EXPECT_TRUE(library_->flags & 0x1);
}

// The index is read line by line however long a path is, and a count
// beyond the lines ends at the end of the file.
TEST_F(LibraryIndexTest, LongPathsStayOneLine) {
    std::string dir;
    // Twelve names of 200 characters with their slashes make 2412, and deep.an brings that to
    // 2419, while each name stays within the usual file name limit of 255.
    for (int i = 0; i < 12; ++i) dir += std::string(200, static_cast<char>('a' + i)) + "/";
    std::string path = at(dir + "deep.an");
    touch(dir + "deep.an");
    ASSERT_GT(path.size(), 2047u);
    object_group* groups = read(5, path + "\xa8unit\xa9P\r\n");
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(std::string(get_name(groups->name)), path);
    EXPECT_EQ(units_of(groups), std::vector<std::string>{"unit"});
    EXPECT_EQ(groups->next, nullptr);
}

// The library's flag is set although neither read gives a group, so it is no sign that groups
// exist.
TEST_F(LibraryIndexTest, AnIndexWithoutLinesGivesNoGroups) {
    EXPECT_EQ(read(0, ""), nullptr);
    EXPECT_EQ(read(3, ""), nullptr);
    EXPECT_TRUE(library_->flags & 0x1);
}

}  // namespace
}  // namespace tarn
