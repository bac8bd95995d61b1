/*
 * Checks the core's error exit, message formatting, path clean-up and file lookup, mostly by
 * comparing returned text. The base fixture installs a new context for each test, so a test steers
 * a lookup by setting the search path or program directory there, or through an environment guard.
 * The lookup fixtures also build a small tree in a temporary directory and make it the working
 * directory, which is why most expected paths are relative. Guards undo these changes when the
 * test object goes away.
 */
#include <unistd.h>

#include <filesystem>

#include "core/files.h"
#include "core_test_support.h"

namespace tarn {
namespace {

using testing::ChangeDir;
using testing::CoreTest;
using testing::EnvVar;
using testing::TempDir;

class FilesTest : public CoreTest {};

TEST_F(FilesTest, FatalPrintsThroughTheHostThenAborts) {
    EXPECT_FATAL(fatal("C0144 : Error writing object file"), "C0144 : Error writing object file");
    // The host must get the text before the abort call, because that call throws here and nothing
    // after it would run.
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"print_error", "abort_compile"}));
}

TEST_F(FilesTest, FatalWithoutHostExitsWithStatusOne) {
    context_.host = nullptr;
    // Without a host the process itself ends, so the call runs in a child process. The empty
    // pattern accepts any error output.
    EXPECT_EXIT(fatal("C0034 : Internal error: x"), ::testing::ExitedWithCode(1), "");
}

TEST_F(FilesTest, FormatMessageHasNoLengthLimit) {
    std::string name(3000, 'n');
    std::string text = format_message("C0142 : Cannot open source file %s.", name.c_str());
    // The fixed text has 33 characters: 32 up to and including the space before the name, and the
    // final full stop.
    EXPECT_EQ(text.size(), 3000u + 33u);
    EXPECT_EQ(text.substr(0, 31), "C0142 : Cannot open source file");
    EXPECT_EQ(text.back(), '.');
}

TEST_F(FilesTest, CleanPathRemovesDotAndDotDotSteps) {
    // Steps resolve from left to right: in "/a/./../b" the single dot goes first, so the double
    // dot removes "a". At the root there is nothing left to remove, so "/../x" gives "/x".
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/../c/./d", "/a/c/d"},
        {"a/../b", "a/../b"},  // relative paths stay as they are
        {"/../x", "/x"},
        {"/a/../../x", "/x"},
        {"/a/./../b", "/b"},
        {"/a/.", "/a/"},  // trailing steps resolve too
        {"/a/..", "/"},
        {"/a/.hidden/b", "/a/.hidden/b"},
        {"/a/..b/c", "/a/..b/c"},
    };
    for (const auto& [in, out] : cases) {
        std::string path = in;
        clean_path(path);
        EXPECT_EQ(path, out) << in;
    }
}

TEST_F(FilesTest, MakeAbsolutePutsTheWorkingDirectoryInFront) {
    TempDir dir;
    ChangeDir cd(dir.path());
    // Read back instead of taken from dir, since the temporary path may contain a symbolic link
    // that the reported working directory has resolved.
    std::string cwd = std::filesystem::current_path().string();
    std::string path = "sub/../top.vhd";
    make_absolute(path);
    EXPECT_EQ(path, cwd + "/top.vhd");
    // An absolute path gets no prefix but is still cleaned.
    path = "/x/./y";
    make_absolute(path);
    EXPECT_EQ(path, "/x/y");
}

TEST_F(FilesTest, LowerCopyLowersAsciiLettersOnly) {
    EXPECT_EQ(lower_copy("Work/MyLib.LIB"), "work/mylib.lib");
}

// Files b/x, c/x, pdir/lib/x, pdir/lib/z, w/y and the directory d/x; the
// working directory is the temporary root.
class SearchTest : public FilesTest {
protected:
    // Member order matters: the directory must exist before cd_ enters it, and in reverse order
    // cd_ leaves it before it is removed. Unsetting VHDLPATH keeps the caller's environment out of
    // the results.
    SearchTest() : cd_(dir_.path()), vhdlpath_("VHDLPATH", nullptr) {
        dir_.write("b/x", "b");
        dir_.write("c/x", "c");
        dir_.write("pdir/lib/x", "lib");
        dir_.write("pdir/lib/z", "z");
        dir_.write("w/y", "y");
        std::filesystem::create_directories(dir_.path() / "d/x");
    }
    std::optional<std::string> search(const std::string& name) { return search_path(name); }

    TempDir dir_;
    ChangeDir cd_;
    EnvVar vhdlpath_;
};

TEST_F(SearchTest, NameAsGivenComesFirstAndStaysRelative) {
    dir_.write("x", "here");
    context_.search_path = "b";
    EXPECT_EQ(search("x"), "x");
}

TEST_F(SearchTest, SearchPathEntriesInOrderWithOrWithoutSlash) {
    context_.search_path = "a;c/;b";
    // "a" does not exist and is passed over; "c/" then wins over "b" because it is listed earlier.
    EXPECT_EQ(search("x"), "c/x");
    context_.search_path = "a;b/";
    EXPECT_EQ(search("x"), "b/x");
    std::string found;
    std::FILE* f = search_open("x", "rb", &found);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::getc(f), 'b');
    std::fclose(f);
    EXPECT_EQ(found, "b/x");
}

TEST_F(SearchTest, EmptyEntriesAreSkippedNotTakenAsTheRoot) {
    // Under the root, "/etc/passwd" exists; an empty entry must not find it.
    context_.search_path = ";;";
    EXPECT_EQ(search("etc/passwd"), std::nullopt);
    context_.search_path = "";
    EXPECT_EQ(search("etc/passwd"), std::nullopt);
    context_.search_path = ";b;";
    EXPECT_EQ(search("x"), "b/x");
}

TEST_F(SearchTest, VhdlpathServesOnlyWithoutTheOption) {
    // This inner guard overrides the fixture's unset value until the test ends.
    EnvVar env("VHDLPATH", "w;b");
    EXPECT_EQ(search("x"), "b/x");
    context_.search_path = "c";
    EXPECT_EQ(search("x"), "c/x");
    EXPECT_EQ(search("y"), std::nullopt);  // VHDLPATH is not looked at
}

TEST_F(SearchTest, InstallationLibraryIsTriedLast) {
    context_.program_dir = dir_.str("pdir");
    EXPECT_EQ(search("z"), dir_.str("pdir") + "/lib/z");
    context_.search_path = "a;w";
    EXPECT_EQ(search("z"), dir_.str("pdir") + "/lib/z");
    context_.search_path = "b";
    // pdir/lib/x exists too, so this shows that the search path goes before the library.
    EXPECT_EQ(search("x"), "b/x");
    std::FILE* f = search_open("z", "r");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

TEST_F(SearchTest, DirectoriesAreNotFiles) {
    context_.search_path = "d;b";
    EXPECT_EQ(search("d"), std::nullopt);
    EXPECT_EQ(search("x"), "b/x");  // d/x is a directory
}

TEST_F(SearchTest, LongPathsAreBuiltWithoutLimit) {
    std::string part(200, 'q');
    std::string name = "long";
    // Each part stays at 200 characters, below the usual limit for one file name, while the name
    // grows to 4 + 6 * 201 + 2 = 1212.
    for (int i = 0; i < 6; ++i) name += "/" + part;
    name += "/f";
    dir_.write(name, "deep");
    context_.search_path = dir_.str();
    ASSERT_GT(dir_.str().size() + 1 + name.size(), 1024u);
    // From the root the name as given does not exist, so the search path entry has to supply the
    // file.
    ChangeDir away("/");
    EXPECT_EQ(search(name), dir_.str() + "/" + name);
}

class ProgramDirTest : public FilesTest {
protected:
    ProgramDirTest() : cd_(dir_.path()) {
        dir_.write("real/bin/tool", "#!");
        std::filesystem::create_directory_symlink(dir_.path() / "real/bin", dir_.path() / "link");
        // Made canonical because the temporary directory may itself be reached through a link.
        real_bin_ = std::filesystem::canonical(dir_.path() / "real/bin").string();
    }
    TempDir dir_;
    ChangeDir cd_;
    std::string real_bin_;
};

TEST_F(ProgramDirTest, NameWithSlashIsTakenAsGivenAndResolved) {
    EXPECT_EQ(find_program_dir("link/tool"), real_bin_);
    EXPECT_EQ(context_.program_dir, real_bin_);
}

TEST_F(ProgramDirTest, BareNameIsSearchedAlongPath) {
    // Both ':' and ';' separate entries here, missing directories are passed over, and a trailing
    // slash is accepted. The tool file has no execute permission, so the lookup must not demand
    // it.
    EnvVar path("PATH", ("/nonexistent:" + dir_.str("link") + "/;/also-missing").c_str());
    EXPECT_EQ(find_program_dir("tool"), real_bin_);
}

TEST_F(ProgramDirTest, UnknownProgramLeavesNoDirectory) {
    EnvVar path("PATH", "/nonexistent");
    // A failed lookup must also clear the value left by an earlier one.
    context_.program_dir = "stale";
    EXPECT_EQ(find_program_dir("no-such-tool"), std::nullopt);
    EXPECT_EQ(context_.program_dir, std::nullopt);
}

}  // namespace
}  // namespace tarn
