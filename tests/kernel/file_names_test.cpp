/*
 * These tests exercise the kernel's file-name functions, first the ones that edit a string in
 * place and then the searches that look on disk. A search test writes its files into a TempDir,
 * points an environment variable at some of its directories and compares the path that comes back.
 * Names such as "here" and "local" are relative, so TempDir's directory has to be the working
 * directory while they run. find_program_dir leaves its result in the kernel's runtime state, and
 * search_file reads it there, so the search_file tests call find_program_dir first.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "kernel/runtime.h"
#include "temp_dir.h"

namespace {

TEST(FileNames, ExtensionsAndDirectories) {
    // The last dot stands before the last slash, so it belongs to a directory and nothing is cut.
    std::string s = "a.b/c";
    strip_extension(s);
    EXPECT_EQ(s, "a.b/c");
    s = "dir/file.vx";
    strip_extension(s);
    EXPECT_EQ(s, "dir/file");
    s = "x.tar.gz";
    strip_extension(s);
    EXPECT_EQ(s, "x.tar");

    s = "a/b/c.vx";
    strip_directory(s);
    EXPECT_EQ(s, "c.vx");
    s = "plain";
    strip_directory(s);
    EXPECT_EQ(s, "plain");

    s = "top";
    // The result is the index where the added extension begins: "top" fills 0 to 2, the dot is at
    // 3 and "vx" starts at 4. A name that already has an extension is left alone and gives npos.
    EXPECT_EQ(default_extension(s, "vx"), 4u);
    EXPECT_EQ(s, "top.vx");
    s = "top.x";
    EXPECT_EQ(default_extension(s, "vx"), std::string::npos);
    EXPECT_EQ(s, "top.x");
    s = "a.b/top";
    default_extension(s, "vx");
    EXPECT_EQ(s, "a.b/top.vx");
    s = std::string(3000, 'n');  // names have no length limit
    default_extension(s, "tcl");
    EXPECT_EQ(s.size(), 3004u);
}

TEST(FileNames, CanonicalPath) {
    // A ".." takes away one directory before it and is dropped at the root, while ".hidden" counts
    // as an ordinary name. A relative path stays as it is, dots included.
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a/./b/../c", "/a/c"},     {"/a/b/../../c", "/c"},   {"/../x", "/x"},
        {"/a/.hidden/../b", "/a/b"}, {"rel/../x", "rel/../x"},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        canonical_path(s);
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(FindInPath, WorkingDirectoryThenPathEntries) {
    TempDir dir;
    dir.write("here/prog");
    dir.write("a/other");
    std::string b = dir.write("b/prog");
    // Both ':' and ';' separate entries here, which leaves an empty entry between them. The final
    // slash of "/b/" must not be doubled in the result.
    ScopedEnv path("TESTPATH", (dir.path() + "/a:;" + dir.path() + "/b/").c_str());
    EXPECT_EQ(find_in_path("prog", "TESTPATH"), b);
    EXPECT_EQ(find_in_path("missing", "TESTPATH"), std::nullopt);
    ScopedEnv unset("TESTPATH", nullptr);
    EXPECT_EQ(find_in_path("prog", "TESTPATH"), std::nullopt);
    // The working directory is searched even when the variable is unset, and the result is still a
    // full path.
    chdir("here");
    EXPECT_EQ(find_in_path("prog", "TESTPATH"), dir.path() + "/here/prog");
}

TEST(FindInPath, FollowsOneSymbolicLink) {
    TempDir dir;
    std::string real = dir.write("install/bin/prog");
    dir.write("links/x");
    // A relative target counts from the directory of the link, not from the working directory:
    // "links/../install/bin/prog" is then reduced to the path in real.
    symlink("../install/bin/prog", (dir.path() + "/links/dotted").c_str());
    symlink(real.c_str(), (dir.path() + "/links/absolute").c_str());
    symlink("sub/prog", (dir.path() + "/links/relative").c_str());
    dir.write("links/sub/prog");
    ScopedEnv path("TESTPATH", (dir.path() + "/links").c_str());
    EXPECT_EQ(find_in_path("dotted", "TESTPATH"), real);
    EXPECT_EQ(find_in_path("absolute", "TESTPATH"), real);
    EXPECT_EQ(find_in_path("relative", "TESTPATH"), dir.path() + "/links/sub/prog");
}

TEST(FindProgramDir, FromTheNameOrAlongPath) {
    TempDir dir;
    EXPECT_EQ(find_program_dir("/opt/orv/bin/orvtcl"), "/opt/orv/bin");
    EXPECT_EQ(kernel().runtime.program_dir, "/opt/orv/bin");
    EXPECT_EQ(find_program_dir("bin/orvtcl"), "bin");
    // Cutting at the last slash would leave nothing for a program directly under the root.
    EXPECT_EQ(find_program_dir("/orvtcl"), "/");  // the root, not an empty text
    dir.write("tools/orvprog");
    {
        ScopedEnv path("PATH", (dir.path() + "/tools").c_str());
        EXPECT_EQ(find_program_dir("orvprog"), dir.path() + "/tools");
        EXPECT_EQ(find_program_dir("not-there"), std::nullopt);
        // A failed search also clears the flag, so the directory found just before no longer
        // counts as known.
        EXPECT_FALSE(kernel().runtime.have_program_dir);
    }
}

TEST(SearchFile, AsNamedThenVhdlpathThenInstallationDirectories) {
    TempDir dir;
    std::string second = dir.write("b/f");
    dir.write("inst/g");
    dir.write("inst/lib/g");
    std::string lib = dir.write("inst/lib/h");
    std::string help = dir.write("inst/help/page.htm");
    dir.write("local");
    // No file named orvtcl is written: a name with a slash is split without looking for the
    // program on disk.
    find_program_dir((dir.path() + "/inst/orvtcl").c_str());
    ScopedEnv vhdlpath("VHDLPATH", (dir.path() + "/a;" + dir.path() + "/b/").c_str());

    std::string found;
    FILE* f = search_file("local", "rb", &found);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(found, "local");

    f = search_file("f", "rb", &found);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(found, second);  // no doubled '/' after "b/"

    f = search_file("g", "rb", &found);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(found, dir.path() + "/inst/g");  // the installation directory before its lib

    f = search_file("h", "rb", &found);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(found, lib);

    // The help directory is searched only when the caller names it as the last argument.
    EXPECT_EQ(search_file("page.htm", "r", &found), nullptr);
    f = search_file("page.htm", "r", &found, "help");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(found, help);

    EXPECT_EQ(search_file("nothing", "r", &found), nullptr);
}

TEST(SearchFile, EmptyVhdlpathEntriesAreNotTheRoot) {
    TempDir dir;
    find_program_dir("/nonexistent/bin/orvtcl");
    // Joining an empty entry and the name with a slash would give "/etc/passwd", a file that Unix
    // systems have.
    ScopedEnv vhdlpath("VHDLPATH", ";;");
    EXPECT_EQ(search_file("etc/passwd", "r", nullptr), nullptr);
}

TEST(SearchFile, DirectoriesAreNotFiles) {
    TempDir dir;
    std::string file = dir.write("b/x");
    // On Linux fopen opens a directory for reading without an error, so the search has to test for
    // one itself to get past "/a/x" to the file in "b".
    mkdir((dir.path() + "/a").c_str(), 0755);
    mkdir((dir.path() + "/a/x").c_str(), 0755);
    find_program_dir("/nonexistent/bin/orvtcl");
    ScopedEnv vhdlpath("VHDLPATH", (dir.path() + "/a;" + dir.path() + "/b").c_str());
    std::string found;
    FILE* f = search_file("x", "r", &found);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(found, file);
}

}  // namespace
