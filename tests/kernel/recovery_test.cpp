// Recovery points: where the interactive simulator's fatal errors return.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kernel/recovery.h"

namespace {

TEST(RecoveryPoint, EndsTheOperationAndRestoresTheOuterPoint) {
    EXPECT_EQ(current_recovery_point, nullptr);
    // Written before a point is returned to: volatile, as for setjmp.
    volatile bool inner_done = true, after_inner = false;
    const bool outer = run_recoverable([&] {
        RecoveryPoint* outer_point = current_recovery_point;
        inner_done = run_recoverable([&] {
            return_to_recovery_point();
        });
        after_inner = current_recovery_point == outer_point;
        return_to_recovery_point();
    });
    EXPECT_FALSE(inner_done);
    EXPECT_TRUE(after_inner) << "the outer point is in force again";
    EXPECT_FALSE(outer);
    EXPECT_EQ(current_recovery_point, nullptr);
    EXPECT_TRUE(run_recoverable([] {}));
}

TEST(RecoveryPoint, AnExceptionLeavesNoPointBehind) {
    EXPECT_THROW(run_recoverable([] { throw std::runtime_error("fatal"); }), std::runtime_error);
    EXPECT_EQ(current_recovery_point, nullptr);
}

}  // namespace
