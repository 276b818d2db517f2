#pragma once
// Work that must be settled however the program ends: a guard that lives
// while the work is open is settled by program_exit (a terminating signal,
// a fatal message, an ordinary exit from below it), newest first, before the
// exit steps. std::exit unwinds no stack, so an object's destructor alone
// would never run there.

#include <functional>

namespace sys {

class exit_guard {
  public:
    explicit exit_guard(std::function<void()> settle);
    exit_guard(const exit_guard&) = delete;
    exit_guard& operator=(const exit_guard&) = delete;
    ~exit_guard();

  private:
    friend void settle_exit_guards();
    std::function<void()> settle_;
    exit_guard* older_ = nullptr;
};

// Settles every living guard, newest first, each taken off before it runs
// so that a fatal message raised inside one never runs it again.
void settle_exit_guards();

}  // namespace sys
