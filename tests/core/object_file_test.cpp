/*
 * Checks how the header in front of an object file's data is written by create_object and verified
 * by open_object. The header is five fixed bytes, a version byte, a language byte and the
 * zero-terminated source path; the name table follows. Both functions return a stream placed
 * behind the header, or null. The fixture works inside a temporary directory, so relative names
 * stay there.
 */
#include <cstdint>
#include <string>

#include "core/binio.h"
#include "core/object_file.h"
#include "core_test_support.h"

namespace tarn {
namespace {

using testing::ChangeDir;
using testing::CoreTest;
using testing::TempDir;

const std::string magic("\x0d\xa3\x04\x42\xd7", 5);

class ObjectFileTest : public CoreTest {
protected:
    ObjectFileTest() : cd_(dir_.path()) {}
    // Declaration order matters: cd_ is built from dir_'s path, and it is destroyed first, before
    // the directory object.
    TempDir dir_;
    ChangeDir cd_;
};

TEST_F(ObjectFileTest, CreateWritesHeaderAndSourcePath) {
    std::FILE* out = create_object("top.an", "/src/top.vhd");
    ASSERT_NE(out, nullptr);
    bprintf(out, "%d\n", 29);
    std::fclose(out);
    // The first zero ends the path; 0x1d and three zeros are 29 as a four-byte number, lowest byte
    // first. The length 5 is given because the literal holds zeros.
    EXPECT_EQ(dir_.read("top.an"),
              magic + "\x09]" + "/src/top.vhd" + std::string("\0\x1d\0\0\0", 5));

    context_.vhdl93_mode = false;
    out = create_object("old.an", "/src/old.vhd");
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    EXPECT_EQ(dir_.read("old.an").substr(5, 2), "\x09W");
}

TEST_F(ObjectFileTest, CreateReplacesAnOutputButNeverTheSource) {
    dir_.write("top.an", "old contents that are longer than the new file");
    std::FILE* out = create_object("top.an", dir_.str("top.vhd"));
    ASSERT_NE(out, nullptr);
    std::fclose(out);
    // Five fixed bytes plus version and language make 7, and 1 is the path's closing zero, so
    // nothing of the old contents is left.
    EXPECT_EQ(dir_.read("top.an").size(), 7 + dir_.str("top.vhd").size() + 1);

    dir_.write("top.vhd", "entity e is end;");
    // The two spellings differ but name one file, so comparing the strings is not enough, and the
    // refusal has to come before the file is opened for writing and emptied.
    EXPECT_EQ(create_object("./top.vhd", dir_.str("top.vhd")), nullptr);
    EXPECT_EQ(dir_.read("top.vhd"), "entity e is end;");
    EXPECT_EQ(create_object("nodir/out.an", dir_.str("top.vhd")), nullptr);
}

TEST_F(ObjectFileTest, OpenChecksHeaderAndReturnsStreamAtTheNameTable) {
    std::FILE* out = create_object("lib.an", "/abs/lib.vhd");
    bprintf(out, "%d\n", 0);
    std::fclose(out);

    std::string source;
    std::FILE* in = open_object("lib.an", source);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(source, "/abs/lib.vhd");
    CurrentObjectFile current(in);
    std::int32_t count = -1;
    bscanf("%d\n", &count);
    EXPECT_EQ(count, 0);
    std::fclose(in);
    EXPECT_TRUE(host_.errors.empty());
}

TEST_F(ObjectFileTest, MissingFileIsSilent) {
    std::string source;
    EXPECT_EQ(open_object("missing.an", source), nullptr);
    EXPECT_TRUE(host_.errors.empty());
}

TEST_F(ObjectFileTest, LanguageByteAgainstTheMode) {
    dir_.write("v93.an", magic + "\x09]" + "/s" + '\0');
    dir_.write("v87.an", magic + "\x09W" + "/s" + '\0');
    std::string source;
    // In VHDL'93 mode both language bytes load; in VHDL'87 mode just W does. The error list
    // compared at the end also shows that the accepted files reported nothing.
    for (const char* name : {"v93.an", "v87.an"}) {
        std::FILE* in = open_object(name, source);
        ASSERT_NE(in, nullptr) << name;
        std::fclose(in);
    }
    context_.vhdl93_mode = false;
    std::FILE* in = open_object("v87.an", source);
    ASSERT_NE(in, nullptr);
    std::fclose(in);
    EXPECT_EQ(open_object("v93.an", source), nullptr);
    EXPECT_EQ(host_.errors,
              std::vector<std::string>{"C0181 : Can not load VHDL'93 object file in VHDL'87 mode"});
}

TEST_F(ObjectFileTest, RejectedFilesAreCountedErrorsNotFatal) {
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"magic.an", std::string("\x0d\xa3\x04\x42\xd8\x09]/s", 10) + '\0',
         "C0179 : Invalid object file"},
        {"version.an", magic + "\x08]/s" + '\0',
         "C0180 : Incompatible object file version.an (recompile with new version)"},
        {"empty.an", "", "C0179 : Invalid object file"},
        {"short.an", magic.substr(0, 3), "C0179 : Invalid object file"},
        {"nolang.an", magic + "\x09", "C0179 : Invalid object file"},
        {"nopath.an", magic + "\x09]", "C0179 : Invalid object file"},
        {"cutpath.an", magic + "\x09]/abs/pa", "C0179 : Invalid object file"},
        {"longpath.an", magic + "\x09]/" + std::string(1023, 'p') + '\0',
         "C0179 : Invalid object file"},
    };
    for (const auto& c : cases) {
        dir_.write(c.name, c.bytes);
        // Errors add up in the host, so the list is emptied to see exactly one per case.
        host_.errors.clear();
        std::string source;
        EXPECT_EQ(open_object(c.name, source), nullptr) << c.name;
        EXPECT_EQ(host_.errors, std::vector<std::string>{c.error}) << c.name;
    }
    // 1023 characters are the most a stored path holds.
    dir_.write("maxpath.an", magic + "\x09]/" + std::string(1022, 'p') + '\0');
    std::string source;
    std::FILE* in = open_object("maxpath.an", source);
    ASSERT_NE(in, nullptr);
    std::fclose(in);
    // The slash and 1022 letters make 1023; longpath.an above has one more and is refused.
    EXPECT_EQ(source.size(), 1023u);
}

}  // namespace
}  // namespace tarn
