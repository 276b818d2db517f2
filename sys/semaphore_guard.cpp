#include "sys/semaphore_guard.h"

#include <utility>

namespace sys {

namespace {

host::shell_code as_code(int rc) {
    return static_cast<host::shell_code>(rc);
}

}  // namespace

open_semaphore_guard::open_semaphore_guard(open_semaphore_guard&& other) noexcept
    : handle_(other.handle_), open_(std::exchange(other.open_, false)) {}

open_semaphore_guard& open_semaphore_guard::operator=(open_semaphore_guard&& other) noexcept {
    if (this != &other) {
        // A guard being overwritten has nobody to tell of a failed close.
        static_cast<void>(close());
        handle_ = other.handle_;
        open_ = std::exchange(other.open_, false);
    }
    return *this;
}

open_semaphore_guard::~open_semaphore_guard() {
    // Nothing can be reported from a destructor; the host frees the units of
    // a handle whose close failed when the process ends.
    static_cast<void>(close());
}

host::shell_code open_semaphore_guard::open(std::string_view name, int initial) {
    static_cast<void>(close());
    const int rc = open_semaphore(name, initial, handle_, failure_);
    open_ = rc == host::shell_ok;
    return as_code(rc);
}

host::shell_code open_semaphore_guard::wait(std::uint16_t timeout_ticks) {
    if (!open_) return host::shell_invalid;
    return as_code(wait_semaphore(handle_, timeout_ticks));
}

host::shell_code open_semaphore_guard::signal() {
    if (!open_) return host::shell_invalid;
    return as_code(signal_semaphore(handle_));
}

host::shell_code open_semaphore_guard::examine(int& value, int& open_count) const {
    if (!open_) return host::shell_invalid;
    return as_code(examine_semaphore(handle_, value, open_count));
}

host::shell_code open_semaphore_guard::close() {
    if (!std::exchange(open_, false)) return host::shell_ok;
    return as_code(close_semaphore(handle_));
}

}  // namespace sys
