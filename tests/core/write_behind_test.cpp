#include "core/write_behind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core_test_support.h"

namespace tarn {
namespace {

using testing::TempDir;

std::string patterned_bytes(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 4093 + seed) & 0xFF);
    return bytes;
}

// Writes of every size (within a slot, across several), a seek back and
// forth, and bytes the file got past the stream (as a copy between files
// does) all land where the stream's positions said.
TEST(WriteBehindTest, BytesLandWhereTheStreamSaid) {
    TempDir dir;
    std::string path = dir.str("out");
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    std::FILE* out = open_write_behind(fd, true);
    ASSERT_NE(out, nullptr);

    std::string expected;
    for (std::size_t size : {1u, 3u, 4096u, 70000u, 300000u, 5u << 20, 17u}) {
        std::string bytes = patterned_bytes(size, static_cast<int>(expected.size()));
        ASSERT_EQ(std::fwrite(bytes.data(), 1, size, out), size);
        expected += bytes;
        ASSERT_EQ(std::ftell(out), static_cast<long>(expected.size()));
    }
    // Back into the middle and on again.
    ASSERT_EQ(std::fseek(out, 100, SEEK_SET), 0);
    ASSERT_EQ(std::fwrite("patch", 1, 5, out), 5u);
    expected.replace(100, 5, "patch");
    ASSERT_EQ(std::fseek(out, 0, SEEK_END), 0);
    ASSERT_EQ(std::ftell(out), static_cast<long>(expected.size()));

    // Bytes written to the file itself, then the stream goes on after them.
    int file = drained_descriptor(out);
    ASSERT_EQ(file, fd);
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), static_cast<off_t>(expected.size()));
    ASSERT_EQ(::write(fd, "copied", 6), 6);
    expected += "copied";
    ASSERT_EQ(std::fseek(out, static_cast<long>(expected.size()), SEEK_SET), 0);
    ASSERT_EQ(std::fwrite("tail", 1, 4, out), 4u);
    expected += "tail";

    ASSERT_EQ(std::fclose(out), 0);
    ::close(fd);
    EXPECT_EQ(dir.read("out"), expected);
}

// A write the system refuses fails the stream, and its close, with the
// system's reason; a plain stream's descriptor is its own.
TEST(WriteBehindTest, AFailedWriteFailsTheStream) {
    int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full on this system";
    std::FILE* out = open_write_behind(fd, false);
    ASSERT_NE(out, nullptr);
    std::string bytes = patterned_bytes(std::size_t{1} << 20, 0);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    EXPECT_EQ(drained_descriptor(out), -1);
    errno = 0;
    EXPECT_EQ(std::fclose(out), EOF);
    EXPECT_EQ(errno, ENOSPC);
    ::close(fd);

    TempDir dir;
    std::FILE* plain = std::fopen(dir.str("plain").c_str(), "wb");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(drained_descriptor(plain), ::fileno(plain));
    std::fclose(plain);
}

}  // namespace
}  // namespace tarn
