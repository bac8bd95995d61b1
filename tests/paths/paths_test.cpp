/*
 * Checks the path helpers, first as plain text work on tables of inputs and expected results, then
 * against real files. Several helpers change the string they are given, so the loops hand them a
 * fresh copy for each call. The tests that touch files share a fixture that makes a temporary
 * directory the working directory and puts the old one back afterwards. The working directory
 * belongs to the whole process, so such tests must not run at the same time in one process.
 */
#include "paths/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace paths;

// A slash is added only if the directory does not end in one, and slashes already there are kept,
// so "a//" stays double. An empty directory gives the bare name: a slash in front would turn a
// relative name into one at the root.
TEST(Paths, JoinPutsOneSlashBetween) {
    const struct {
        const char* directory;
        const char* name;
        const char* joined;
    } cases[] = {
        {"a", "x", "a/x"}, {"a/", "x", "a/x"},   {"/", "x", "/x"},
        {"", "x", "x"},    {"a//", "x", "a//x"}, {".", "x", "./x"},
    };
    for (const auto& c : cases) EXPECT_EQ(join_path(c.directory, c.name), c.joined) << c.directory;
}

TEST(Paths, PartsOfAPath) {
    const struct {
        const char* path;
        const char* base;
        // Empty when the path has no slash at all, which is different from "/", the directory of
        // "/tool".
        std::optional<std::string> directory;
    } cases[] = {
        {"a/b/c.vx", "c.vx", "a/b"}, {"plain", "plain", std::nullopt},
        {"/tool", "tool", "/"},      {"/", "", "/"},
        {"dir/", "", "dir"},         {"a/..", "..", "a"},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base_name(c.path), c.base) << c.path;
        EXPECT_EQ(directory_part(c.path), c.directory) << c.path;
        std::string stripped = c.path;
        // Works in place and must leave the same text that base_name returns, including nothing at
        // all for "dir/".
        strip_directory(stripped);
        EXPECT_EQ(stripped, c.base) << c.path;
    }
}

// The dot in "lib.dir/file" belongs to a directory and does not count. In the last component the
// final dot decides, even as its first character: ".name" is all extension, so stripping it leaves
// "dir/", and "b.c.d" loses only ".d".
TEST(Paths, ExtensionsLookAtTheLastComponentOnly) {
    const struct {
        const char* path;
        const char* with_an;
        const char* stripped;
    } cases[] = {
        {"lib.dir/file", "lib.dir/file.an", "lib.dir/file"},
        {"file.vhd", "file.vhd", "file"},
        {"dir/.name", "dir/.name", "dir/"},
        {"a/b.c.d", "a/b.c.d", "a/b.c"},
        {"top", "top.an", "top"},
        {"file.", "file.", "file"},  // a trailing dot is an empty extension
        {"dir/..", "dir/..", "dir/."},
        {"dir/", "dir/.an", "dir/"},
        {"", ".an", ""},
    };
    for (const auto& c : cases) {
        std::string path = c.path;
        // The result tells whether the path was changed, so the expected value comes from
        // comparing the two columns: "top" becomes "top.an" and gives true, "file." already has an
        // extension and gives false.
        EXPECT_EQ(add_extension(path, "an"), std::string(c.path) != c.with_an) << c.path;
        EXPECT_EQ(path, c.with_an) << c.path;
        path = c.path;
        strip_extension(path);
        EXPECT_EQ(path, c.stripped) << c.path;
    }
}

// A ".." removes the step before it and has no effect at the root. A "." or ".." at the end leaves
// the slash before it, so "/a/b/.." becomes "/a/". In "/a/./../b" the "." goes first, so the ".."
// removes "a" and "/b" remains. Names that merely begin with dots, such as "..b" or "...", are
// ordinary steps.
TEST(Paths, CleanPathResolvesDotsAtTheRootAndAtTheEnd) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/../c/./d", "/a/c/d"},
        {"/../x", "/x"},
        {"/a/../../x", "/x"},
        {"/a/./../b", "/b"},
        {"/a/.", "/a/"},
        {"/a/..", "/"},
        {"/a/b/..", "/a/"},
        {"/..", "/"},
        {"/.", "/"},
        {"/", "/"},
        {"/a/b/", "/a/b/"},
        {"/a//b", "/a/b"},
        {"/a//../b", "/b"},  // an empty step is no directory to leave
        {"//x", "/x"},
        {"/a/.hidden/b", "/a/.hidden/b"},
        {"/a/..b/c", "/a/..b/c"},
        {"/a/...", "/a/..."},
        {"a/../b", "a/../b"},  // relative paths stay as they are
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        std::string path = in;
        clean_path(path);
        EXPECT_EQ(path, out) << in;
    }
}

// Each character of the second argument separates by itself, so ";:" splits at either one. The
// results are views into the input, which must outlive them; the literals here do.
TEST(Paths, SearchPathListsLeaveEmptyEntriesOut) {
    using list = std::vector<std::string_view>;
    EXPECT_EQ(split_search_path("a;b/;c", ";"), (list{"a", "b/", "c"}));
    EXPECT_EQ(split_search_path(";;a;;", ";"), (list{"a"}));
    EXPECT_EQ(split_search_path("", ";"), list{});
    EXPECT_EQ(split_search_path(";", ";"), list{});
    EXPECT_EQ(split_search_path("/bin:/usr/bin;x", ";:"), (list{"/bin", "/usr/bin", "x"}));
    EXPECT_EQ(split_search_path("a:b", ";"), (list{"a:b"}));
}

class PathsInDirectory : public ::testing::Test {
protected:
    PathsInDirectory() {
        // The process id keeps test programs running side by side apart. Tests within one process
        // use the same name one after another, which works because each removes the directory at
        // its end.
        dir_ = std::filesystem::temp_directory_path() / ("paths_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_ / "sub");
        std::FILE* f = std::fopen((dir_ / "file").c_str(), "w");
        std::fputs("x", f);
        std::fclose(f);
        // Has to be read before the next line changes it, or there would be no way back.
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    ~PathsInDirectory() override {
        // Leaves the directory before deleting it, so the process is not left with a working
        // directory that no longer exists.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_, previous_;
};

TEST_F(PathsInDirectory, MakeAbsolutePutsTheWorkingDirectoryInFront) {
    // Asks the system instead of using dir_, since a symbolic link in the temporary path can make
    // the two spell the same place differently.
    std::string cwd = std::filesystem::current_path().string();
    EXPECT_EQ(working_directory(), cwd);
    // Shows that the result is cleaned as well as made absolute: "sub/.." cancels out. A path that
    // is absolute already is only cleaned.
    std::string path = "sub/../top.vhd";
    make_absolute(path);
    EXPECT_EQ(path, cwd + "/top.vhd");
    path = "/x/./y";
    make_absolute(path);
    EXPECT_EQ(path, "/x/y");
    std::filesystem::current_path("/");
    path = "top.vhd";
    make_absolute(path);
    EXPECT_EQ(path, "/top.vhd");  // no doubled '/' at the root
}

TEST_F(PathsInDirectory, OpenFileTakesFilesNotDirectories) {
    std::FILE* f = open_file("file", "r");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // On Linux fopen accepts a directory for reading, so a null result needs a check beyond the
    // open itself.
    EXPECT_EQ(open_file("sub", "r"), nullptr);
    EXPECT_EQ(open_file("missing", "r"), nullptr);
}

// A pipe with no writer would block the open: it is refused before.
TEST_F(PathsInDirectory, OnlyRegularFilesWhenAsked) {
    // The pipe is made under a relative name, so it lands in the fixture's directory and is
    // deleted with it.
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    std::FILE* f = open_file("file", "r", opened_files::regular_only);
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(open_file("fifo", "r", opened_files::regular_only), nullptr);
    EXPECT_EQ(open_file("/dev/zero", "r", opened_files::regular_only), nullptr);
    EXPECT_EQ(open_file("sub", "r", opened_files::regular_only), nullptr);
    f = open_file("/dev/zero", "r");
    ASSERT_NE(f, nullptr) << "a device counts unless only regular files do";
    std::fclose(f);
}

}  // namespace
