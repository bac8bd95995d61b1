// Recovery points of kernel operations.  The interactive simulator's
// fatal_error does not end the program: it returns to the innermost
// recovery point of the thread, which ends the operation in progress (a
// load, an initialisation, a run).  The batch programs end at a fatal error
// and never return to a point.  A point is a saved context, because compiled
// design frames, which cannot be unwound, may lie between it and the error.
#pragma once

#include <csetjmp>

struct RecoveryPoint {
    sigjmp_buf context;
    RecoveryPoint* outer;
};

// The innermost point of this thread, null outside every kernel operation.
inline thread_local RecoveryPoint* current_recovery_point = nullptr;

// Leaves for the innermost point; there must be one.
[[noreturn]] inline void return_to_recovery_point() {
    siglongjmp(current_recovery_point->context, 1);
}

// Runs the operation under a new recovery point: true when it ran to its end,
// false when something returned to the point.  The signal mask is saved with
// the point, so that a fault handler may leave through it too.  Never
// inlined: the caller's variables, which the operation may change, must not
// live in the frame that the point returns to.
template <class Operation>
[[gnu::noinline]] bool run_recoverable(Operation&& operation) {
    RecoveryPoint point;
    point.outer = current_recovery_point;
    // Restores the outer point when an exception leaves the operation.
    struct Restore {
        RecoveryPoint* outer;
        ~Restore() { current_recovery_point = outer; }
    } restore{point.outer};
    current_recovery_point = &point;
    if (sigsetjmp(point.context, 1) != 0) return false;
    operation();
    return true;
}
