/*
 * Tests the formatted binary I/O behind object files: bprintf writes typed fields to a file and
 * bscanf reads them back from the context's current object file. Most tests write or load bytes,
 * rewind, and compare either the raw contents or the values read. The failure tests rely on
 * EXPECT_FATAL returning control, so that what was done before the error can be inspected.
 */
#include <cstdint>
#include <string>

#include "core/binio.h"
#include "core_test_support.h"

namespace tarn {
namespace {

using testing::CoreTest;
using testing::rest_of_file;

class BinioTest : public CoreTest {
protected:
    BinioTest() : file_(std::tmpfile()) {}
    ~BinioTest() override { std::fclose(file_); }

    // Flushes first so that buffered output is included. The position is left at the end, so a
    // test that reads fields afterwards must rewind.
    std::string contents() {
        std::fflush(file_);
        std::rewind(file_);
        return rest_of_file(file_);
    }
    // Replaces the file's contents and makes it the current object file.
    void load(const std::string& bytes) {
        // The old file is closed before its pointer is replaced; the destructor then closes
        // whichever file is held last.
        std::fclose(file_);
        file_ = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), file_);
        std::rewind(file_);
        context_.current_object = file_;
    }

    std::FILE* file_;
};

TEST_F(BinioTest, IntegersAreFourBytesLittleEndianWithoutSeparators) {
    bprintf(file_, "%d,%d\n", 12, 7);
    // The comma and newline of the format leave no bytes behind. The explicit length 8 is needed
    // because the expected text contains zero bytes.
    EXPECT_EQ(contents(), std::string("\x0c\0\0\0\x07\0\0\0", 8));
}

TEST_F(BinioTest, EveryFieldTypeRoundTrips) {
    bprintf(file_, "%c,%d,%l,%f,%s,%s,%d\n", 0x1A5, -2, 3000000000u, -0.15625, "text", "", 60);
    bprintf(file_, "%f\n", 1e300);
    std::string bytes = contents();
    // Each string takes its length plus a terminator: 5 bytes for "text" and 1 for the empty one.
    EXPECT_EQ(bytes.size(), 1u + 4 + 4 + 8 + 5 + 1 + 4 + 8);
    EXPECT_EQ(bytes[0], '\xa5');  // the low byte

    context_.current_object = file_;
    std::rewind(file_);
    std::uint8_t byte = 0;
    std::int32_t negative = 0, end_tag = 0;
    std::uint32_t big = 0;
    double real = 0, huge = 0;
    // Starting from "old" shows that reading an empty string clears the target.
    std::string text = "old", empty = "old";
    bscanf("%c,%d,%l,%f,%s,%s,%d\n", &byte, &negative, &big, &real, &text, &empty, &end_tag);
    bscanf("%f\n", &huge);
    EXPECT_EQ(byte, 0xA5);
    EXPECT_EQ(negative, -2);
    EXPECT_EQ(big, 3000000000u);
    EXPECT_EQ(real, -0.15625);
    EXPECT_EQ(text, "text");
    EXPECT_EQ(empty, "");
    EXPECT_EQ(end_tag, 60);
    EXPECT_EQ(huge, 1e300);
}

TEST_F(BinioTest, IntegerLettersAreInterchangeable) {
    bprintf(file_, "%l\n", 5);
    context_.current_object = file_;
    // The stream was just written, and C requires repositioning before it is read.
    std::rewind(file_);
    std::int32_t value = 0;
    bscanf("%d\n", &value);
    EXPECT_EQ(value, 5);
}

TEST_F(BinioTest, AStepWithoutSeparatorFailsAfterItsField) {
    EXPECT_FATAL(bprintf(file_, "%d", 1), "C0034 : Internal error: bprintf");
    // The integer's 4 bytes are already in the file when the missing separator is noticed; the
    // read below likewise stores its value first.
    EXPECT_EQ(contents().size(), 4u);

    load(std::string("\1\0\0\0", 4));
    std::int32_t value = 0;
    EXPECT_FATAL(bscanf("%d", &value), "C0034 : Internal error: bscanf");
    EXPECT_EQ(value, 1);
}

TEST_F(BinioTest, UnknownLetterFailsAfterTheEarlierFields) {
    EXPECT_FATAL(bprintf(file_, "%d,%x\n", 1, 2), "C0034 : Internal error: bprintf");
    EXPECT_EQ(contents().size(), 4u);
    std::int32_t a = 0, b = 0;
    // Eight bytes are enough for two integers, so the failure comes from the letter and not from
    // the end of the file.
    load(std::string(8, '\0'));
    EXPECT_FATAL(bscanf("%d,%x\n", &a, &b), "C0034 : Internal error: bscanf");
}

TEST_F(BinioTest, ValuesThatDoNotFitTheirLettersAreInternalErrors) {
    EXPECT_FATAL(bprintf(file_, "%s\n", 5), "C0034 : Internal error: bprintf");
    EXPECT_FATAL(bprintf(file_, "%d\n", 1.5), "C0034 : Internal error: bprintf");
    // The second field has no argument left.
    EXPECT_FATAL(bprintf(file_, "%d,%d\n", 1), "C0034 : Internal error: bprintf");
    // Strings are stored with a terminator, so one with a zero byte inside could not be read back
    // whole.
    EXPECT_FATAL(bprintf(file_, "%s\n", std::string("a\0b", 3)), "C0034 : Internal error: bprintf");
    load(std::string(8, '\0'));
    std::string text;
    EXPECT_FATAL(bscanf("%d\n", &text), "C0034 : Internal error: bscanf");
}

TEST_F(BinioTest, ReadsStopAtTheEndOfTheFile) {
    std::int32_t value = 0;
    // Each input is just too short for its field: 3 of 4 bytes, 7 of 8, a string without its
    // terminator, and no byte at all.
    load(std::string("\1\2\3", 3));
    EXPECT_FATAL(bscanf("%d\n", &value), "C0190 : Error reading object file");
    double real = 0;
    load(std::string(7, '\0'));
    EXPECT_FATAL(bscanf("%f\n", &real), "C0190 : Error reading object file");
    std::string text;
    load("no terminator");
    EXPECT_FATAL(bscanf("%s\n", &text), "C0190 : Error reading object file");
    load("");
    std::uint8_t byte = 0;
    EXPECT_FATAL(bscanf("%c\n", &byte), "C0190 : Error reading object file");
}

TEST_F(BinioTest, StoredTextsHoldAtMost1023Characters) {
    std::string text;
    load(std::string(1023, 'a') + '\0');
    bscanf("%s\n", &text);
    EXPECT_EQ(text.size(), 1023u);
    // One character more than the limit fails even though a terminator follows, and the target
    // must not have grown past 1023.
    load(std::string(1024, 'a') + '\0');
    EXPECT_FATAL(bscanf("%s\n", &text), "C0179 : Invalid object file");
    EXPECT_LE(text.size(), 1023u);
}

TEST_F(BinioTest, AShortWriteIsAnError) {
    // Opened for reading only, so the write cannot succeed.
    std::FILE* read_only = std::fopen("/dev/null", "r");
    ASSERT_NE(read_only, nullptr);
    EXPECT_FATAL(bprintf(read_only, "%d\n", 1), "C0144 : Error writing object file");
    std::fclose(read_only);
}

}  // namespace
}  // namespace tarn
