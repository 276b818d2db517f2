/*
 * Checks that semaphore guards and the reader and writer locks give back what they hold when they
 * leave their scope. The counts are observed from outside by a helper that opens the same
 * semaphore by name, while a keeper guard holds it open throughout. Each test compares the count
 * inside the scope with the count after it.
 */
#include "sys/semaphore_guard.h"

#include <gtest/gtest.h>

#include "kit/temp_network.h"
#include "sys/rw_lock.h"

using namespace sys;

namespace {

// The probe closes itself on return and takes no unit, so looking does not change the value. The
// initial value has no effect while another guard has the semaphore open.
int value_of(std::string_view name, int initial) {
    open_semaphore_guard probe;
    EXPECT_EQ(probe.open(name, initial), host::shell_ok);
    int value = -1;
    int open_count = 0;
    EXPECT_EQ(probe.examine(value, open_count), host::shell_ok);
    return value;
}

TEST(semaphore_guard, LeavingTheScopeGivesBackWhatWasHeld) {
    temp_network net;
    open_semaphore_guard keeper;  // keeps the value alive between the guards
    ASSERT_EQ(keeper.open("GUARDED", 2), host::shell_ok);
    {
        open_semaphore_guard guard;
        ASSERT_EQ(guard.open("GUARDED", 2), host::shell_ok);
        ASSERT_EQ(guard.wait(0), host::shell_ok);
        EXPECT_EQ(value_of("GUARDED", 2), 1);
        // The unit moves along with the handle, so the count stays at 1 and the source is no
        // longer open. At the end of the scope the unit must go back once: the count is then 2,
        // not 3.
        open_semaphore_guard moved = std::move(guard);
        EXPECT_FALSE(guard.is_open());
        EXPECT_EQ(value_of("GUARDED", 2), 1);
    }
    EXPECT_EQ(value_of("GUARDED", 2), 2);
}

TEST(semaphore_guard, UnopenedGuardRefusesEveryCall) {
    open_semaphore_guard guard;
    int value = 0;
    int open_count = 0;
    EXPECT_EQ(guard.wait(0), host::shell_invalid);
    EXPECT_EQ(guard.signal(), host::shell_invalid);
    EXPECT_EQ(guard.examine(value, open_count), host::shell_invalid);
    // Closing an unopened guard succeeds, unlike the other calls, so it can be closed without
    // asking first.
    EXPECT_EQ(guard.close(), host::shell_ok);
}

TEST(rw_lock, ReadersEachHoldACountUnitAndTheWriterHoldsTheGate) {
    temp_network net;
    constexpr rw_lock_names names{"GATE", "READERS", 5};
    // Without the keepers the semaphores could go away with the last lock, and value_of would then
    // make new ones with full counts and hide a unit that was not returned.
    open_semaphore_guard gate_keeper;
    open_semaphore_guard readers_keeper;
    ASSERT_EQ(gate_keeper.open("GATE", 1), host::shell_ok);
    ASSERT_EQ(readers_keeper.open("READERS", 5), host::shell_ok);
    {
        reader_lock first;
        reader_lock second;
        ASSERT_EQ(first.acquire(names), data_ok);
        ASSERT_EQ(second.acquire(names), data_ok);
        // Two readers hold one unit each of the five: 5 - 2 = 3.
        EXPECT_EQ(value_of("READERS", 5), 3);
        EXPECT_EQ(value_of("GATE", 1), 1);  // readers do not hold the gate
    }
    EXPECT_EQ(value_of("READERS", 5), 5);
    {
        writer_lock writer;
        ASSERT_EQ(writer.acquire(names), data_ok);
        // The gate has a single unit, so a count of 0 means that the writer has it.
        EXPECT_EQ(value_of("GATE", 1), 0);
    }
    EXPECT_EQ(value_of("GATE", 1), 1);
}

}  // namespace
