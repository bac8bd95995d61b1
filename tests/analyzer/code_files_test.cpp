/*
 * Checks that code written to nested temporary streams ends up behind the root code in the object
 * file, and which files lie in the directory meanwhile. A run opens the root code, pairs each push
 * with a pop, and finishes while the object file is open but not yet committed. The memory budget
 * decides whether temporary code becomes a file, and a budget of 0 forces one. Tests that list
 * files enter a fresh directory first, so that the counts are exact. The last two tests cover
 * directories in which no file can be made, which ends the process.
 */
#include <fstream>
#include <iterator>

#include "analyzer/driver/code_files.h"
#include "analyzer_fixture.h"
#include "core/binio.h"

namespace tarn::testing {
namespace {

using CodeFilesTest = AnalyzerTest;

// Binary mode keeps the bytes as they are, zeros included. A file that cannot be opened gives an
// empty string.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST_F(CodeFilesTest, TemporaryCodeIsAppendedBehindTheRootCode) {
    InTempDir dir;
    CodeFiles& code = context_.code_files;
    code.set_memory_budget(0);  // every temporary file on disk
    open_code_file();
    std::FILE* root = current_code_stream();
    // Only the prefix is compared, because the rest of the name differs from run to run.
    EXPECT_TRUE(starts_with(code.root_name(), "$$code$$.an."));
    bprintf(current_code_stream(), "%d\n", 1);
    push_code_file();
    EXPECT_TRUE(starts_with(code.temp_name(0), "$$temp0.an."));
    bprintf(current_code_stream(), "%d\n", 2);
    push_code_file();  // depth 1 has its own file
    EXPECT_TRUE(starts_with(code.temp_name(1), "$$temp1.an."));
    bprintf(current_code_stream(), "%d\n", 3);
    // One root file and one temporary file for each of the two depths.
    EXPECT_EQ(dir.files().size(), 3u);
    pop_code_file(nullptr);
    // Leaving depth 1 makes the root stream current, not the one of depth 0, which is still open.
    EXPECT_EQ(current_code_stream(), root);
    bprintf(current_code_stream(), "%d\n", 4);  // the root stream is current again
    pop_code_file(nullptr);
    EXPECT_EQ(dir.files().size(), 1u);
    reset_code_stream();
    bprintf(current_code_stream(), "%d\n", 5);

    ASSERT_TRUE(context_.files.object.open("o.an"));
    std::fputs("HEAD", context_.files.object.stream());
    finish_code_file();
    EXPECT_EQ(dir.files().size(), 1u);  // the object is not there yet
    ASSERT_TRUE(context_.files.object.commit());
    EXPECT_EQ(dir.files(), std::vector<std::string>{"o.an"});
    // The order is that of the pops: 1 is in the root, the inner pop appends 3, 4 is written to
    // the root directly, the outer pop appends 2, and 5 follows. Each number takes four bytes,
    // lowest first. No bprintf call above wrote the closing octal 35; finish_code_file() adds it.
    // The length is passed explicitly because the text contains zero bytes.
    const char expected[] = "HEAD\1\0\0\0\3\0\0\0\4\0\0\0\2\0\0\0\5\0\0\0\35\0\0\0";
    EXPECT_EQ(contents("o.an"), std::string(expected, sizeof expected - 1));
}

TEST_F(CodeFilesTest, EmptyTemporaryFileAppendsNothing) {
    InTempDir dir;
    context_.code_files.set_memory_budget(0);
    open_code_file();
    push_code_file();
    pop_code_file(nullptr);
    push_code_file();  // a second unit uses depth 0 again
    EXPECT_TRUE(starts_with(context_.code_files.temp_name(0), "$$temp0.an."));
    pop_code_file(nullptr);
    // Position 0 shows that neither pop wrote a byte to the root stream.
    EXPECT_EQ(std::ftell(current_code_stream()), 0);
}

TEST_F(CodeFilesTest, TwoRunsInOneDirectoryKeepTheirOwnFiles) {
    InTempDir dir;
    { std::ofstream("$$code$$.an") << "old"; }
    // Both runs live in one process and one directory, so a process number alone could not keep
    // their names apart.
    CodeFiles other;
    other.open_code_file();
    open_code_file();
    EXPECT_NE(other.root_name(), context_.code_files.root_name());
    bprintf(other.current, "%d\n", 7);
    context_.code_files.remove_code_files();
    EXPECT_EQ(dir.files().size(), 2u);  // the other run's file and the old one
    EXPECT_EQ(contents("$$code$$.an"), "old");
    other.remove_code_files();
    EXPECT_EQ(dir.files(), std::vector<std::string>{"$$code$$.an"});
}

TEST_F(CodeFilesTest, CleanUpRemovesOpenTemporaryFiles) {
    InTempDir dir;
    context_.code_files.set_memory_budget(0);
    open_code_file();
    push_code_file();
    push_code_file();
    // Two levels are still pushed here, so the clean-up has to remove the root file and both
    // temporary files.
    context_.code_files.remove_code_files();
    EXPECT_TRUE(dir.files().empty());
}

// Within its budget a unit's code stays in memory; beyond it the rest goes
// to a temporary file; either way the same bytes land behind the root code.
TEST_F(CodeFilesTest, TemporaryCodeStaysInMemoryWithinItsBudget) {
    for (std::size_t budget : {std::size_t{1} << 20, std::size_t{8}}) {
        SCOPED_TRACE(budget);
        InTempDir dir;
        CodeFiles& code = context_.code_files;
        code.set_memory_budget(budget);
        open_code_file();
        bprintf(current_code_stream(), "%d\n", 1);
        push_code_file();
        // Three numbers of four bytes make 12: within the budget of 1 MiB, but beyond that of 8.
        bprintf(current_code_stream(), "%d,%d,%d\n", 2, 3, 4);
        // Without the flush the bytes could still sit in the stream's buffer, and the check for a
        // file would come too early.
        std::fflush(current_code_stream());
        bool on_disk = budget < 12;
        EXPECT_EQ(dir.files().size(), on_disk ? 2u : 1u);
        EXPECT_EQ(code.temp_name(0).empty(), !on_disk);
        // Written after the possible move to disk, so it shows that later code follows the earlier
        // bytes in both cases.
        bprintf(current_code_stream(), "%d\n", 5);
        pop_code_file(nullptr);
        EXPECT_EQ(dir.files().size(), 1u);

        ASSERT_TRUE(context_.files.object.open("o.an"));
        finish_code_file();
        ASSERT_TRUE(context_.files.object.commit());
        const char expected[] = "\1\0\0\0\2\0\0\0\3\0\0\0\4\0\0\0\5\0\0\0\35\0\0\0";
        EXPECT_EQ(contents("o.an"), std::string(expected, sizeof expected - 1));
    }
}

TEST_F(CodeFilesTest, TemporaryFileThatCannotBeMadeIsFatal) {
    // A death test matches what the child prints to stderr, so the messages must not go to the
    // fixture's buffer.
    context_.diagnostics.out = stderr;
    InTempDir dir;
    context_.code_files.set_memory_budget(0);
    open_code_file();
    // The root file is written by a thread, which a forked child would lack.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No file can be created in /proc/self. The directory is changed inside the statement, so only
    // the child moves there, and the path appears with the child's process number, hence the
    // digits in the pattern.
    EXPECT_EXIT(
        {
            std::filesystem::current_path("/proc/self");
            push_code_file();
        },
        ::testing::ExitedWithCode(1),
        "Error C0136 : Could not create temporary file /proc/[0-9]+/\\$\\$temp0\\.an\n\n"
        "Error Aborting compile\n");
}

TEST_F(CodeFilesTest, UnwritableDirectoryIsFatal) {
    context_.diagnostics.out = stderr;
    EXPECT_EXIT(
        {
            std::filesystem::current_path("/proc/self");
            open_code_file();
        },
        ::testing::ExitedWithCode(1),
        "Error C0136 : Cannot create temporary file /proc/[0-9]+/\\$\\$code\\$\\$\\.an\n\n"
        "Error Aborting compile\n");
}

}  // namespace
}  // namespace tarn::testing
