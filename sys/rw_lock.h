#pragma once
// The readers-writer lock of files that many workstations read and one
// rewrites, built from two semaphores: a gate (initial value 1) that every
// reader passes through and a writer holds, and a reader count (initial
// value: the most readers at once) of which each reader holds one unit while
// it reads. A writer holding the gate waits until the count is full again.

#include <string_view>

#include "sys/data_result.h"
#include "sys/semaphore_guard.h"

namespace sys {

struct rw_lock_names {
    std::string_view gate;
    std::string_view readers;
    int readers_maximum;
};

// Held while one reader reads; released by the destructor.
class reader_lock {
  public:
    // Waits (as long as a semaphore wait lasts) to pass the gate and take a
    // reader unit. 0, or 253 when a semaphore cannot be opened or taken.
    [[nodiscard]] data_result acquire(const rw_lock_names& names);

  private:
    open_semaphore_guard readers_;
};

// Held while the writer writes: no reader is inside and none can enter.
// Released by the destructor.
class writer_lock {
  public:
    // Takes the gate, then waits until every reader that got in has left.
    // 0, or 253 when a semaphore cannot be opened or taken or the readers
    // do not leave within about the longest semaphore wait.
    [[nodiscard]] data_result acquire(const rw_lock_names& names);
    ~writer_lock();
    writer_lock() = default;
    writer_lock(const writer_lock&) = delete;
    writer_lock& operator=(const writer_lock&) = delete;

  private:
    open_semaphore_guard gate_;
    bool holding_ = false;
};

}  // namespace sys
