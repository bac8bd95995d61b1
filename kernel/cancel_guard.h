// Cancellation of the thread that runs the kernel.  The interactive
// simulator cancels its kernel thread asynchronously when the design hangs.
// That thread runs with cancellation disabled, and enables it only while
// compiled design code runs; the kernel's own allocation and stdio calls
// made on behalf of design code disable it again, since a thread cancelled
// inside malloc or stdio leaves libc's locks held.  On other threads, which
// are never cancelled, these calls would change nothing that matters, so
// they are left out there: under an emulator each costs a good share of a
// process resumption.
//
// A cancellation that came meanwhile acts when the old state is restored:
// that happens in these functions, never in a destructor, because unwinding
// out of a noexcept frame would end the program.
#pragma once

#include <pthread.h>

#include <type_traits>
#include <utility>

// Set on the thread that may be cancelled, for as long as it runs.
inline thread_local bool cancellable_thread = false;

template <class Body>
decltype(auto) with_cancel_state(int state, Body&& body) {
    if (!cancellable_thread) return body();
    int old = 0;
    pthread_setcancelstate(state, &old);
    if constexpr (std::is_void_v<decltype(body())>) {
        body();
        pthread_setcancelstate(old, nullptr);
    } else {
        auto result = body();
        pthread_setcancelstate(old, nullptr);
        return result;
    }
}

// Runs kernel code that must not be cancelled halfway.
template <class Body>
decltype(auto) without_cancellation(Body&& body) {
    return with_cancel_state(PTHREAD_CANCEL_DISABLE, std::forward<Body>(body));
}

// Runs compiled design code, which may be cancelled anywhere.
template <class Body>
decltype(auto) cancellable(Body&& body) {
    return with_cancel_state(PTHREAD_CANCEL_ENABLE, std::forward<Body>(body));
}
