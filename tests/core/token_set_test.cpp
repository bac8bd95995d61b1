/*
 * Checks the capacity, updates and storage of token sets. A set's capacity is a whole number of
 * words: elements outside it are ignored by add and remove and reported absent, while asking for
 * too large a set is fatal. Sets from get_set return through free_set to a free list that later
 * get_set calls draw on, and they must come back empty. LocalSet clears itself on construction and
 * does not touch that list.
 */
#include "core/token_set.h"
#include "core_test_support.h"

namespace tarn {
namespace {

using testing::CoreTest;

class TokenSetTest : public CoreTest {};

TEST_F(TokenSetTest, ParserSizeHoldsElementsUpTo511) {
    token_set* s = get_set(parser_set_size);
    EXPECT_EQ(s->words, 16);
    set_add(s, 0);
    set_add(s, 511);
    set_add(s, 512);
    set_add(s, -1);
    EXPECT_EQ(set_member(s, 0), 1);
    EXPECT_EQ(set_member(s, 511), 1);
    EXPECT_EQ(set_member(s, 512), 0);
    EXPECT_EQ(set_member(s, -1), 0);
    EXPECT_EQ(set_member(s, 1), 0);
    set_remove(s, 511);
    set_remove(s, 100000);
    EXPECT_EQ(set_member(s, 511), 0);
    free_set(s);

    token_set* small = get_set(33);
    // 33 elements round up to two 32-bit words, so 0 to 63 fit and 64 is the first one outside.
    EXPECT_EQ(small->words, 2);
    set_add(small, 64);  // beyond its words: ignored
    EXPECT_EQ(set_member(small, 64), 0);
    free_set(small);
}

TEST_F(TokenSetTest, MoreThan512ElementsIsAnInternalError) {
    free_set(get_set(512));
    EXPECT_FATAL(get_set(513), "C0034 : Internal error get_set");
}

TEST_F(TokenSetTest, UnionReportsWhetherTheDestinationChanged) {
    LocalSet a, b;
    set_add(a, tok_semicolon);
    set_add(b, tok_semicolon);
    // The set a is both an operand and the destination, so the result says whether a itself gained
    // an element.
    EXPECT_EQ(set_union(a, b, a), 0);
    set_add(b, kw_end);
    EXPECT_EQ(set_union(a, b, a), 1);
    EXPECT_EQ(set_member(a, kw_end), 1);
    EXPECT_EQ(set_union(a, b, a), 0);

    LocalSet copy;
    set_assign(copy, a);
    EXPECT_EQ(set_member(copy, tok_semicolon), 1);
    EXPECT_EQ(set_member(copy, kw_end), 1);
}

TEST_F(TokenSetTest, FreedSetsComeBackCleared) {
    std::vector<token_set*> taken;
    for (int i = 0; i < 151; ++i) taken.push_back(get_set(parser_set_size));
    // All the sets are held at once before any is freed, so every one of them goes back dirty.
    for (token_set* s : taken) set_add(s, 7);
    for (token_set* s : taken) free_set(s);

    for (int i = 0; i < 151; ++i) {
        // 500 elements also need sixteen words, the same size as the sets just freed.
        token_set* s = get_set(500);
        ASSERT_EQ(set_member(s, 7), 0) << i;
        taken[static_cast<std::size_t>(i)] = s;
    }
    for (std::size_t i = 1; i < taken.size(); ++i) EXPECT_NE(taken[i], taken[i - 1]);
}

TEST_F(TokenSetTest, LocalSetsAreClearedAndLeaveTheFreeListAlone) {
    token_set* head = get_set(parser_set_size);
    free_set(head);
    for (int i = 0; i < 3; ++i) {
        LocalSet local;  // the same frame each time
        EXPECT_NE(local.get(), head);
        EXPECT_EQ(local.get()->words, 16);
        EXPECT_EQ(set_member(local, tok_semicolon), 0) << i;
        set_add(local, tok_semicolon);
    }
    // Getting head back shows that it was still first on the free list after the three local sets.
    EXPECT_EQ(get_set(parser_set_size), head);

    LocalSet small(40);
    set_add(small, 33);
    LocalSet copy;
    // Element 100 lies in word 3 (96 to 127) and 33 in word 1, so a two-word assignment leaves 100
    // in place.
    set_add(copy, 100);
    set_assign(copy, small);  // the source's two words only
    EXPECT_EQ(set_member(copy, 33), 1);
    EXPECT_EQ(set_member(copy, 100), 1);
}

}  // namespace
}  // namespace tarn
