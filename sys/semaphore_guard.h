#pragma once
// An open semaphore owned by one object. The destructor closes it, which
// gives back every unit the handle still holds, so no path out of a caller
// leaves a semaphore taken.

#include <cstdint>
#include <string_view>

#include "host/shell/shell.h"
#include "sys/netshell.h"

namespace sys {

class open_semaphore_guard {
  public:
    open_semaphore_guard() = default;
    open_semaphore_guard(const open_semaphore_guard&) = delete;
    open_semaphore_guard& operator=(const open_semaphore_guard&) = delete;
    open_semaphore_guard(open_semaphore_guard&& other) noexcept;
    open_semaphore_guard& operator=(open_semaphore_guard&& other) noexcept;
    ~open_semaphore_guard();

    // Completion codes of the shell (0 success), as the functions they wrap.
    [[nodiscard]] host::shell_code open(std::string_view name, int initial);
    // Why the last open failed.
    [[nodiscard]] const host::semaphore_failure& open_failure() const { return failure_; }
    [[nodiscard]] host::shell_code wait(std::uint16_t timeout_ticks);
    [[nodiscard]] host::shell_code signal();
    [[nodiscard]] host::shell_code examine(int& value, int& open_count) const;
    // Closes now and gives the close's completion code (0 when none was open).
    [[nodiscard]] host::shell_code close();
    // Closes where nobody can be told of a failed close: the shell frees the
    // units of the handle when the process ends.
    void release() noexcept;
    // Signals a unit back where a failed signal is mended anyway: the close
    // of the handle gives back every unit it holds.
    void give_back() noexcept;

    [[nodiscard]] bool is_open() const { return open_; }

  private:
    semaphore_handle handle_;
    bool open_ = false;
    host::semaphore_failure failure_;
};

}  // namespace sys
