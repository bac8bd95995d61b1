/*
 * Checks the start of a built fixture byte by byte, so that a faulty build shows up here and not
 * as a loader failure.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "kernel/vx_abi.h"

namespace {

std::string read_fixture(const std::string& name) {
    std::ifstream f(std::string(ORV_FIXTURE_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(Fixtures, AreBuiltWithTheSignatureAndTheHeaderSize) {
    std::string data = read_fixture("empty.vx");
    // The signature takes 6 bytes, "empty" with its NUL another 6, and the three words 12.
    ASSERT_GE(data.size(), 6u + 6u + 12u);
    EXPECT_EQ(data.compare(0, 6, reinterpret_cast<const char*>(vx::kSignature), 6), 0);
    EXPECT_EQ(data.substr(6, 6), std::string("empty\0", 6));
    uint32_t words[3];
    memcpy(words, data.data() + 12, sizeof words);
    EXPECT_EQ(words[0], vx::LOAD_CODE_IMAGE);
    EXPECT_EQ(words[1], uint32_t(vx::HDR_SIZE));  // data size
    EXPECT_EQ(words[2], uint32_t(vx::HDR_SIZE));  // image size
}

}  // namespace
