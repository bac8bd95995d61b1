#include <cstdint>
#include <string>
#include <vector>

#include "core/binio.h"
#include "core_test_support.h"

namespace tarn {
namespace {

using testing::CoreTest;

class NameTableTest : public CoreTest {};

TEST_F(NameTableTest, HashAddsUpperCasedBytesModulo32641ThenBucketCount) {
    EXPECT_EQ(name_hash("standard"), 593);
    EXPECT_EQ(name_hash("clk"), 218);
    EXPECT_EQ(name_hash("Clock"), name_hash("CLOCK"));
    EXPECT_EQ(name_hash("Clock"), 364);
    // The running sum is reduced after every character.
    EXPECT_EQ(name_hash(std::string(400, 'Z')), 204);
    // Bytes above 127 count as unsigned values.
    EXPECT_EQ(name_hash(std::string(1000, '\xff')), 11);
    EXPECT_EQ(name_hash(""), 0);
}

TEST_F(NameTableTest, IdentifiersIgnoreCaseAndKeepTheFirstSpelling) {
    int clk = lookup_name("Clk");
    EXPECT_EQ(clk, first_runtime_id);
    EXPECT_EQ(lookup_name("CLK"), clk);
    EXPECT_EQ(lookup_name("clk"), clk);
    EXPECT_STREQ(get_name(clk), "Clk");
    EXPECT_EQ(lookup_name("Clock"), first_runtime_id + 1);
    EXPECT_EQ(lookup_name("CLOCK"), first_runtime_id + 1);
}

TEST_F(NameTableTest, ManyNamesKeepTheirIdsAndTexts) {
    std::vector<std::string> texts;
    for (int i = 0; i < 50000; ++i)
        texts.push_back("sig_" + std::to_string(i) + std::string(i % 40, 'x'));
    texts.push_back(std::string(20000, 'L'));  // longer than an arena block's share
    for (std::size_t i = 0; i < texts.size(); ++i)
        ASSERT_EQ(lookup_name(texts[i]), first_runtime_id + static_cast<int>(i));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_STREQ(get_name(first_runtime_id + static_cast<int>(i)), texts[i].c_str());
        ASSERT_EQ(find_name_id(texts[i]), first_runtime_id + static_cast<int>(i));
    }
}

TEST_F(NameTableTest, ExtendedIdentifiersMatchOnlyExactly) {
    int upper = lookup_name("\\Clock\\");
    int lower = lookup_name("\\clock\\");
    int plain = lookup_name("clock");
    EXPECT_NE(upper, lower);
    EXPECT_NE(lower, plain);
    EXPECT_NE(upper, plain);
    EXPECT_EQ(lookup_name("\\Clock\\"), upper);
    EXPECT_STREQ(get_name(upper), "\\Clock\\");
    EXPECT_STREQ(get_name(lower), "\\clock\\");
}

TEST_F(NameTableTest, LookupReportsKindByteAndFindEntersNothing) {
    int kind = -1;
    EXPECT_EQ(lookup_name("ENTITY", &kind), kw_entity);
    EXPECT_EQ(kind, name_kind_reserved);
    EXPECT_EQ(find_name_id("no_such_name"), 0);
    EXPECT_EQ(lookup_name("fresh", &kind), first_runtime_id);
    EXPECT_EQ(kind, name_kind_name);
    EXPECT_EQ(find_name_id("FRESH"), first_runtime_id);
    EXPECT_EQ(core().names().name_counter(), first_runtime_id);
}

// Lookups of a repeated text are answered from the names looked up lately;
// a newer entry of the text (an object file's, entered under its own id),
// or a table emptied and filled again, must be seen at once.
TEST_F(NameTableTest, RepeatedLookupsFollowNewerEntries) {
    NameTable& names = core().names();
    int sig = lookup_name("data_bus");
    EXPECT_EQ(lookup_name("data_bus"), sig);
    names.add_name(name_kind_name, "DATA_BUS", 4321);
    int kind = -1;
    EXPECT_EQ(lookup_name("data_bus", &kind), 4321);
    EXPECT_EQ(kind, name_kind_name);
    EXPECT_EQ(lookup_name("data_bus"), 4321);
    names.register_predefined_names();
    EXPECT_EQ(lookup_name("data_bus"), first_runtime_id);
    // Texts longer than the recent names hold go to the index every time.
    std::string long_name(40, 'q');
    int q = lookup_name(long_name);
    names.add_name(name_kind_name, long_name, 999);
    EXPECT_EQ(lookup_name(long_name), 999);
    EXPECT_NE(q, 999);
}

TEST_F(NameTableTest, GetNameFallsBackToFixedTextsThenUnknown) {
    EXPECT_STREQ(get_name(14), "+");
    EXPECT_STREQ(get_name(26), "/=");
    EXPECT_STREQ(get_name(127), "integer");
    EXPECT_STREQ(get_name(128), "real");
    EXPECT_STREQ(get_name(130), "string");
    EXPECT_STREQ(get_name(id_anonymous), "unknown");
    EXPECT_STREQ(get_name(167), "unknown");  // the literal '!' has no entry
    EXPECT_STREQ(get_name(9999), "unknown");
    EXPECT_STREQ(get_name(-5), "unknown");
    EXPECT_STREQ(get_name(id_standard), "standard");
}

TEST_F(NameTableTest, OperatorSymbolsAndOperatorWords) {
    int kind = -1, id = -1;
    EXPECT_EQ(lookup_operator("AND", &kind, &id), 1);
    EXPECT_EQ(kind, name_kind_reserved);
    EXPECT_EQ(id, kw_and);
    EXPECT_EQ(lookup_operator("=", &kind, &id), 1);
    EXPECT_EQ(id, tok_eq);
    EXPECT_EQ(lookup_operator("**", &kind, &id), 1);
    EXPECT_EQ(id, tok_double_star);
    EXPECT_EQ(lookup_operator("x", &kind, &id), 0);
    // A name that is in the table is found, but with kind byte 1: no operator.
    lookup_name("foo");
    EXPECT_EQ(lookup_operator("foo", &kind, &id), 1);
    EXPECT_EQ(kind, name_kind_name);
}

TEST_F(NameTableTest, StringLiteralsAreNumberedAndNamedOnRequest) {
    EXPECT_EQ(add_string_literal("abc"), 1);
    EXPECT_EQ(add_string_literal("and"), 2);
    EXPECT_STREQ(get_string(1), "abc");
    EXPECT_STREQ(get_string(2), "and");
    // The newest literal becomes a name of its own, even when the text exists.
    int id = define_string();
    EXPECT_EQ(id, first_runtime_id);
    EXPECT_STREQ(get_name(id), "and");
    // Of two equal texts the later one is found.
    int kind = -1;
    EXPECT_EQ(lookup_name("AND", &kind), id);
    EXPECT_EQ(kind, name_kind_name);
}

TEST_F(NameTableTest, LiteralFaultsAreInternalErrors) {
    EXPECT_FATAL(define_string(), "C0034 : Internal error: define_string");
    add_string_literal("x");
    EXPECT_FATAL(get_string(2), "C0034 : Internal error: get_string.\n");
    EXPECT_FATAL(get_string(0), "C0034 : Internal error: get_string.\n");
}

// Reads back a written name table: (id, text) pairs in file order.
std::vector<std::pair<int, std::string>> read_table(std::FILE* f) {
    CurrentObjectFile current(f);
    std::rewind(f);
    std::int32_t count = 0;
    bscanf("%d\n", &count);
    std::vector<std::pair<int, std::string>> entries;
    for (int i = 0; i < count; ++i) {
        std::int32_t id;
        std::string text;
        bscanf("%d,%s\n", &id, &text);
        entries.emplace_back(id, text);
    }
    EXPECT_EQ(std::getc(f), EOF);
    return entries;
}

TEST_F(NameTableTest, WrittenTableHoldsNamesInBucketOrderButNoReservedWords) {
    int clk = lookup_name("clk");
    add_string_literal("hello world");
    int literal = define_string();
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        CurrentObjectFile current(f);
        write_names();
    }
    auto entries = read_table(f);
    std::fclose(f);
    // 152 predefined names of kind 1, the identifier and the literal.
    ASSERT_EQ(entries.size(), 154u);
    int previous_bucket = -1;
    bool saw_standard = false, saw_clk = false, saw_literal = false;
    for (const auto& [id, text] : entries) {
        int bucket = name_hash(text);
        EXPECT_GE(bucket, previous_bucket) << text;
        previous_bucket = bucket;
        EXPECT_NE(text, "entity");
        EXPECT_NE(text, "xnor");
        saw_standard |= id == id_standard && text == "standard";
        saw_clk |= id == clk && text == "clk";
        saw_literal |= id == literal && text == "hello world";
    }
    EXPECT_TRUE(saw_standard);
    EXPECT_TRUE(saw_clk);
    EXPECT_TRUE(saw_literal);
}

TEST_F(NameTableTest, NewerEntryOfABucketIsWrittenFirst) {
    // "ab" and "ba" share a bucket; the newer one heads the chain.
    int ab = lookup_name("ab");
    int ba = lookup_name("ba");
    std::FILE* f = std::tmpfile();
    core().names().write_names(f);
    auto entries = read_table(f);
    std::fclose(f);
    int at_ab = -1, at_ba = -1;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        if (entries[i].first == ab) at_ab = i;
        if (entries[i].first == ba) at_ba = i;
    }
    ASSERT_GE(at_ab, 0);
    ASSERT_GE(at_ba, 0);
    EXPECT_EQ(at_ba + 1, at_ab);
}

// A host may install its own table; the core's operations then use it.
class SpelledOperators : public NameTable {
protected:
    const char* fixed_text(int id) const override { return id == tok_plus ? "f_add" : nullptr; }
};

TEST_F(NameTableTest, InstalledTableVariantIsUsedByTheOperations) {
    context_.set_name_table(std::make_unique<SpelledOperators>());
    register_predefined_names();
    EXPECT_STREQ(get_name(tok_plus), "f_add");
    EXPECT_STREQ(get_name(127), "unknown");
    EXPECT_EQ(get_name_id("textio"), id_textio);
    EXPECT_EQ(get_name_id("new_one"), first_runtime_id);
}

}  // namespace
}  // namespace tarn
