// The cache of foreign-call libraries: a library is opened once per run
// under the name the design gives; one that cannot be opened says why.
#include <gtest/gtest.h>

#include <string>

#include "kernel/foreign/foreign_calls.h"
#include "test_front_end.h"

namespace {

TEST(ForeignLibraries, EachNameIsOpenedOnce) {
    foreign_library* first = open_foreign_library("libm.so.6");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(open_foreign_library("libm.so.6"), first);
    EXPECT_NE(foreign_symbol(first, "sqrt"), nullptr);
    EXPECT_EQ(foreign_symbol(first, "no_such_routine"), nullptr);
}

TEST(ForeignLibraries, AMissingLibraryPrintsTheLoadersReason) {
    test_front_end().reset();
    EXPECT_EQ(open_foreign_library("libno_such_library.so"), nullptr);
    EXPECT_EQ(test_front_end().output,
              "libno_such_library.so: cannot open shared object file: No such file or directory\n");
}

}  // namespace
