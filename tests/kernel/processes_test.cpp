/*
 * Checks how simulated processes wait, wake, get scheduled and have their stacks and registers
 * saved, by calling the scheduler directly instead of running a simulation. A process is made
 * current, put into a wait, and then woken by a signal or by moving the time. The results are read
 * from the lists in kernel().processes, where woken processes and scheduled continuations appear
 * as run entries. Those lists persist between the calls of a test, so a test that needs a fresh
 * one empties it by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kernel/scheduler/processes.h"
#include "kernel/services.h"
#include "kernel_scope.h"

namespace {

const sim_time kTen = 10;

// Reads the list without unlinking anything, so a test can look at it twice, and keeps its order,
// which the comparisons below rely on.
std::vector<sim_process*> woken(run_entry* list) {
    std::vector<sim_process*> out;
    for (run_entry* e = list; e; e = e->next) out.push_back(e->process);
    return out;
}

// wait_on takes no process argument and acts on the current one, so the process is made current
// just for that call. The caller gets it back already waiting.
sim_process* waiting_on(uint32_t continuation, uint32_t* list, const sim_time* timeout) {
    sim_process* p = take_process();
    current_process() = p;
    wait_on(continuation, list, timeout);
    current_process() = nullptr;
    return p;
}

TEST(Processes, TimedWaitsEndInTheOrderOfTheWaits) {
    SchedulerScope scope;
    const sim_time five = 5;
    sim_process* first = waiting_on(0x100, nullptr, &kTen);
    sim_process* second = waiting_on(0x200, nullptr, &kTen);
    sim_process* sooner = waiting_on(0x300, nullptr, &five);
    sim_time next;
    next_wake_time(&next);
    EXPECT_EQ(next, 5u);
    scope.set_now(5);
    // Only the wait of 5 is due here; the two waits of 10 stay queued.
    wake_timed_processes();
    EXPECT_EQ(woken(kernel().processes.wake), std::vector<sim_process*>{sooner});
    // Left in place, this entry would also show up in the comparison at time 10.
    kernel().processes.wake = nullptr;

    kernel().cycle.previous_time = 5;
    scope.set_now(10);
    wake_timed_processes();
    // Both waits end at 10, so the order in which they began decides.
    EXPECT_EQ(woken(kernel().processes.wake), (std::vector<sim_process*>{first, second}));
    for (run_entry* e = kernel().processes.wake; e; e = e->next) EXPECT_EQ(e->timed_out, 1u);
    EXPECT_EQ(kernel().processes.wait_queue, nullptr);
}

TEST(Processes, ASignalEndsAWaitWithATimeout) {
    SchedulerScope scope;
    uint8_t signal = 0;
    // A signal is known by its 32-bit address, and a zero word ends the list.
    uint32_t list[] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&signal)), 0};
    sim_process* p = waiting_on(0x100, list, &kTen);
    EXPECT_EQ(p->flags, uint32_t(vx::PF_TIMED | vx::PF_WAITING));
    wake_sensitive_processes(&signal);
    ASSERT_EQ(woken(kernel().processes.wake), std::vector<sim_process*>{p});
    // 0 says that a signal ended the wait; a wait ended by its time limit gives 1.
    EXPECT_EQ(kernel().processes.wake->timed_out, 0u);
    EXPECT_EQ(p->flags, 0u);
    EXPECT_EQ(kernel().processes.wait_queue, nullptr);

    // Woken once: it no longer waits.
    wake_sensitive_processes(&signal);
    EXPECT_EQ(woken(kernel().processes.wake).size(), 1u);
}

TEST(Processes, TheSameSensitivityListKeepsItsEntries) {
    SchedulerScope scope;
    uint8_t a = 0, b = 0;
    uint32_t list[] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&a)),
                       static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&b)), 0};
    sim_process* p = waiting_on(0x100, list, nullptr);
    sensitivity_entry* entries = p->entries;
    ASSERT_NE(entries, nullptr);
    // Each listed signal has its own entry, chained through process_next, so two signals need a
    // second one.
    ASSERT_NE(entries->process_next, nullptr);
    wake_sensitive_processes(&b);
    current_process() = p;
    wait_on(0x100, list, nullptr);
    EXPECT_EQ(p->entries, entries);
    // A different array with only the first signal, so the new chain has a single entry.
    uint32_t other[] = {list[0], 0};
    wait_on(0x100, other, nullptr);
    EXPECT_EQ(p->entries->process_next, nullptr) << "a new list is registered anew";
    current_process() = nullptr;
}

TEST(Processes, OneShotProcessesGoBackWhenWoken) {
    SchedulerScope scope;
    uint8_t signal = 0;
    uint32_t list[] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&signal)), 0};
    sim_process* p = take_process();
    p->flags = vx::PF_ONE_SHOT;
    current_process() = p;
    wait_on(0x100, list, nullptr);
    current_process() = nullptr;
    wake_sensitive_processes(&signal);
    ASSERT_NE(kernel().processes.wake, nullptr);
    EXPECT_EQ(kernel().processes.wake->one_shot, 1u);
    // No other wait uses this bucket, so finding it empty shows that waking removed the entry.
    EXPECT_EQ(kernel().processes.sensitivity[sensitivity_bucket(list[0])], nullptr);
}

TEST(Processes, AContinuationIsScheduledOncePerDelta) {
    SchedulerScope scope;
    uint32_t list[] = {0x400, 0x400, 0xfffffff0, 0x400, 0};  // the skip value is left out
    schedule_list(list);
    schedule_list(list);
    // A timed-out entry is not merged with the others: the six 0x400 words of the two passes give
    // one entry, and this one makes two.
    run_entry* timed = take_run_entry();
    timed->continuation = 0x400;
    timed->timed_out = 1;
    schedule_process(timed);
    EXPECT_EQ(woken(kernel().processes.schedule).size(), 2u);
    kernel().processes.schedule = nullptr;  // taken by the cycle
    // The set remembers 0x400 even though the list was taken, so it must be cleared before the
    // continuation can be scheduled again.
    clear_schedule_set();
    schedule_list(list);
    EXPECT_EQ(woken(kernel().processes.schedule).size(), 1u);
}

// A stack laid out by hand: frames at words 4 and 8 of `stack`, the kernel
// frame base at word 12.
struct FakeStack {
    uint32_t stack[16] = {};
    uint32_t at(int i) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&stack[i])); }
};

TEST(Processes, SavedStacksHoldTheirFrameChainAsOffsets) {
    SchedulerScope scope;
    FakeStack fs;
    SwitchState& sw = kernel().processes.sw;
    sim_process* p = take_process();
    current_process() = p;
    sw.frame_base = fs.at(12);

    // Nothing between the service and the frame base: the inline word.
    sw.service_frame = fs.at(10);
    // The only word saved is the design's frame pointer. It points at the frame base, which
    // becomes offset 4, the end of the 4 saved bytes.
    fs.stack[10] = fs.at(12);
    save_process_stack(0);
    EXPECT_EQ(p->saved_size, 4u);
    EXPECT_EQ(p->saved_buffer, &p->inline_word);
    EXPECT_EQ(p->inline_word, 4u);

    // Two frames: words 2 to 11 and the design's frame pointer.
    sw.service_frame = fs.at(0);
    fs.stack[0] = fs.at(4);
    fs.stack[4] = fs.at(8);
    fs.stack[8] = fs.at(12);
    fs.stack[5] = 0x55;
    save_process_stack(0);
    ASSERT_EQ(p->saved_size, 44u);
    uint32_t* buffer = p->saved_buffer;
    // Buffer word 0 is the frame pointer and stack word n lands in buffer word n - 1. The pointer
    // to stack word 4 thus becomes 3 * 4 = 12, the link to word 8 becomes 7 * 4 = 28, and the link
    // to the frame base becomes 44, the end of the buffer.
    EXPECT_EQ(buffer[0], 12u);
    EXPECT_EQ(buffer[3], 28u);
    EXPECT_EQ(buffer[7], 44u);
    EXPECT_EQ(buffer[4], 0x55u);

    // A smaller stack later reuses the buffer.
    sw.service_frame = fs.at(4);
    // Words 6 to 11 and the frame pointer make 7 words, 28 bytes, which fit in the 44 already
    // there.
    save_process_stack(0);
    EXPECT_EQ(p->saved_size, 28u);
    EXPECT_EQ(p->saved_buffer, buffer);

    // A chain that does not climb to the frame base is refused.
    sw.service_frame = fs.at(0);
    fs.stack[0] = fs.at(4);
    // A frame that links to itself would be followed forever; the next case links to an address
    // below the stack.
    fs.stack[4] = fs.at(4);
    EXPECT_THROW(save_process_stack(0), FatalError);
    fs.stack[4] = 0x10;
    EXPECT_THROW(save_process_stack(0), FatalError);
    EXPECT_EQ(test_front_end().output,
              "S0001 : Internal error: save_process_stack.\n"
              "S0001 : Internal error: save_process_stack.\n");
    current_process() = nullptr;
    free_process(p);
}

// Passed to count_calls as its data, so a test can count the runs and choose what the handler
// returns.
struct Calls {
    int count = 0;
    int result = 1;
};

ORV_SERVICE int count_calls(void* data) {
    auto* calls = static_cast<Calls*>(data);
    ++calls->count;
    return calls->result;
}

// Runs the entries of the postponed list as the cycle does.
void run_postponed() {
    ProcessState& ps = kernel().processes;
    // The entry is unlinked before its process resumes, so entries added meanwhile are not lost,
    // and it is given back only after its continuation was used.
    while (run_entry* e = ps.postponed) {
        ps.postponed = e->next;
        current_process() = e->process;
        resume_process(e->continuation);
        give_run_entry(e);
    }
}

TEST(Processes, CallbackProcessesRunTheirHandlerUntilItReturnsZero) {
    SchedulerScope scope;
    uint8_t signal = 0;
    Calls calls;
    const sim_time none = ~sim_time(0);
    sim_process* p = new_callback_process(count_calls, &calls, &none, &signal);
    // PF_TIMED is absent: the all-ones time sets no limit.
    EXPECT_EQ(p->flags, uint32_t(vx::PF_POSTPONED | vx::PF_WAITING));

    wake_sensitive_processes(&signal);
    EXPECT_EQ(kernel().processes.wake, nullptr) << "callbacks are postponed";
    run_postponed();
    EXPECT_EQ(calls.count, 1);
    EXPECT_TRUE(p->flags & vx::PF_WAITING);

    calls.result = 0;
    wake_sensitive_processes(&signal);
    run_postponed();
    EXPECT_EQ(calls.count, 2);
    wake_sensitive_processes(&signal);
    run_postponed();
    EXPECT_EQ(calls.count, 2) << "a handler that returns 0 is not run again";
    free_callback_process(p);
}

TEST(Processes, TheRegisterSaveAreaKeepsEveryRegister) {
    SchedulerScope scope;
    uint32_t out[6] = {};
    // ebx is not in the clobber list, so it is pushed and popped by hand. The address of out waits
    // on the stack while all six registers hold test values. They are zeroed between the two
    // calls, so what is stored at the end must come from the save area; if save_registers changed
    // eax, the jump skips the restore. ecx is pushed to free it as the base register and comes
    // back through eax.
    asm volatile(
        "push %%ebx\n"
        "push %[out]\n"
        "mov $0x11, %%eax\n"
        "mov $0x22, %%ebx\n"
        "mov $0x33, %%ecx\n"
        "mov $0x44, %%edx\n"
        "mov $0x55, %%esi\n"
        "mov $0x66, %%edi\n"
        "call save_registers\n"
        "cmp $0x11, %%eax\n"  // save_registers keeps them too
        "jne 1f\n"
        "xor %%eax, %%eax\n"
        "xor %%ebx, %%ebx\n"
        "xor %%ecx, %%ecx\n"
        "xor %%edx, %%edx\n"
        "xor %%esi, %%esi\n"
        "xor %%edi, %%edi\n"
        "call restore_registers\n"
        "1:\n"
        "push %%ecx\n"
        "mov 4(%%esp), %%ecx\n"
        "mov %%eax, 0(%%ecx)\n"
        "mov %%ebx, 4(%%ecx)\n"
        "pop %%eax\n"
        "mov %%eax, 8(%%ecx)\n"
        "mov %%edx, 12(%%ecx)\n"
        "mov %%esi, 16(%%ecx)\n"
        "mov %%edi, 20(%%ecx)\n"
        "add $4, %%esp\n"
        "pop %%ebx\n"
        :
        : [out] "r"(out)
        : "eax", "ecx", "edx", "esi", "edi", "memory");
    const uint32_t want[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(kernel().processes.sw.registers[i], want[i]) << i;
        EXPECT_EQ(out[i], want[i]) << i;
    }
}

}  // namespace
