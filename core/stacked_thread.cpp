// Threads on small stacks of their own.
#include "core/stacked_thread.h"

#include <sys/mman.h>

#include <utility>

namespace tarn {

// The thread works on the object itself, which must therefore stay in place until join().
void* StackedThread::run(void* self) {
    static_cast<StackedThread*>(self)->work_();
    return nullptr;
}

bool StackedThread::start(std::function<void()> work) {
    void* stack = ::mmap(nullptr, stack_size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return false;
    // Stored before the thread is created, since it may run at once.
    work_ = std::move(work);
    pthread_attr_t attr;
    bool started = pthread_attr_init(&attr) == 0;
    if (started) {
        started = pthread_attr_setstack(&attr, stack, stack_size) == 0 &&
                  pthread_create(&id_, &attr, &StackedThread::run, this) == 0;
        pthread_attr_destroy(&attr);
    }
    // stack_ is still null here, so a later join() does nothing.
    if (!started) {
        ::munmap(stack, stack_size);
        return false;
    }
    stack_ = stack;
    return true;
}

void StackedThread::join() {
    // Covers a thread never started or already joined.
    if (!stack_) return;
    // The stack may be unmapped only once the thread has stopped using it.
    pthread_join(id_, nullptr);
    ::munmap(stack_, stack_size);
    stack_ = nullptr;
}

}  // namespace tarn
