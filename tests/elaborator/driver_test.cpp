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

TEST_F(DriverTest, RunningOutOfMemoryRemovesTheOutput) {
    std::string path = ::testing::TempDir() + "tarnlink_oom_" + std::to_string(getpid()) + ".img";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("partial", f);
    std::fclose(f);
    context_.driver.output_name = path;
    EXPECT_EXIT(out_of_memory(), ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(DriverTest, LineWordsClampWhatDoesNotFit) {
    EXPECT_EQ(line_word(600, 12), (600 << 16) | 12);
    EXPECT_EQ(line_word(600, 70000), (600 << 16) | 0xFFFF);
    EXPECT_EQ(line_word(70000, 5), 5);
    EXPECT_EQ(line_word(0xFFFF, 0xFFFF), static_cast<int>(0xFFFFFFFFu));
}

}  // namespace
}  // namespace tarn::elab::testing
