// The abort flag, running out of memory and the packed line word.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/object_reader.h"
#include "elaborator/driver/driver.h"
#include "elaborator/image/image_writer.h"
#include "elab_fixture.h"

namespace tarn::elab::testing {
namespace {

using DriverTest = ElabTest;

TEST_F(DriverTest, TheAbortFlagStopsTheNextRecord) {
    check_user_abort();
    context_.core.user_abort = true;
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(check_user_abort(), FatalExit);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error User requested abort.\n");
}

// The image goes to a temporary beside the output: running out of memory
// removes the temporary and leaves the older output as it was.
TEST_F(DriverTest, RunningOutOfMemoryKeepsTheOlderOutput) {
    std::filesystem::path dir = ::testing::TempDir() + "tarnlink_oom_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::string path = (dir / "out.img").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("older", f);
    std::fclose(f);
    context_.driver.output_name = path;
    ASSERT_TRUE(context_.driver.output.open(path));
    std::fputs("partial", context_.driver.output.stream());
    EXPECT_EXIT(out_of_memory(), ::testing::ExitedWithCode(1), "");
    context_.driver.output.discard();
    std::string text;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(in);
    for (int c; (c = std::getc(in)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(in);
    EXPECT_EQ(text, "older");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.exists();
    EXPECT_EQ(files, 1u);
    std::filesystem::remove_all(dir);
}

TEST_F(DriverTest, LineWordsClampWhatDoesNotFit) {
    EXPECT_EQ(line_word(600, 12), (600 << 16) | 12);
    EXPECT_EQ(line_word(600, 70000), (600 << 16) | 0xFFFF);
    EXPECT_EQ(line_word(70000, 5), 5);
    EXPECT_EQ(line_word(0xFFFF, 0xFFFF), static_cast<int>(0xFFFFFFFFu));
}

}  // namespace
}  // namespace tarn::elab::testing
