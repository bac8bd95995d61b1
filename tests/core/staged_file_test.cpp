#include "core/staged_file.h"

#include <chrono>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>

#include "core_test_support.h"

namespace tarn {
namespace {

using testing::TempDir;

// Some MiB of bytes that differ from page to page, so that a page written
// twice, lost or out of place shows.
std::string patterned_bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
    return bytes;
}

// Writes `bytes` in slices with pauses, so that the write-behind thread sends
// parts of the file to the disk while it is still being written.
void write_slowly(std::FILE* out, const std::string& bytes) {
    constexpr std::size_t slice = std::size_t{1} << 20;
    for (std::size_t at = 0; at < bytes.size(); at += slice) {
        std::size_t size = std::min(slice, bytes.size() - at);
        ASSERT_EQ(std::fwrite(bytes.data() + at, 1, size, out), size);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
}

TEST(StagedFileTest, WrittenBackWhileWrittenTheFileIsWhole) {
    TempDir dir;
    std::string target = dir.write("unit.an", "previous");
    std::string bytes = patterned_bytes((std::size_t{13} << 20) + 1234);

    StagedFile file;
    ASSERT_TRUE(file.open(target));
    file.write_behind();
    file.write_behind();  // a second call changes nothing
    write_slowly(file.stream(), bytes);
    EXPECT_EQ(dir.read("unit.an"), "previous");
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(dir.read("unit.an"), bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(StagedFileTest, DiscardedWhileWrittenBackTheTargetStays) {
    TempDir dir;
    std::string target = dir.write("unit.an", "previous");

    StagedFile file;
    ASSERT_TRUE(file.open(target));
    file.write_behind();
    write_slowly(file.stream(), patterned_bytes(std::size_t{9} << 20));
    file.discard();
    EXPECT_EQ(dir.read("unit.an"), "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace tarn
