/*
 * Ties a semaphore handle to an object through open_, which tells whether handle_ may be used.
 * open sets the flag from the completion code; wait, signal and examine answer shell_invalid while
 * it is false; close clears it before closing, so an opened handle is closed at most once. A move
 * hands the flag over and leaves the source nothing to close.
 */
#include "sys/semaphore_guard.h"

#include <utility>

namespace sys {

open_semaphore_guard::open_semaphore_guard(open_semaphore_guard&& other) noexcept
    : handle_(other.handle_), open_(std::exchange(other.open_, false)) {}

open_semaphore_guard& open_semaphore_guard::operator=(open_semaphore_guard&& other) noexcept {
    if (this != &other) {
        release();  // a guard being overwritten has nobody to tell of a failed close
        handle_ = other.handle_;
        open_ = std::exchange(other.open_, false);
    }
    return *this;
}

open_semaphore_guard::~open_semaphore_guard() {
    release();
}

void open_semaphore_guard::release() noexcept {
    static_cast<void>(close());  // see the declaration
}

void open_semaphore_guard::give_back() noexcept {
    static_cast<void>(signal());  // see the declaration
}

host::shell_code open_semaphore_guard::open(std::string_view name, int initial) {
    // A guard holds one handle at a time, so the former one is closed even if the new open then
    // fails.
    release();
    const host::shell_code rc = open_semaphore(name, initial, handle_, failure_);
    open_ = rc == host::shell_ok;
    return rc;
}

host::shell_code open_semaphore_guard::wait(std::uint16_t timeout_ticks) {
    if (!open_) return host::shell_invalid;
    return wait_semaphore(handle_, timeout_ticks);
}

host::shell_code open_semaphore_guard::signal() {
    if (!open_) return host::shell_invalid;
    return signal_semaphore(handle_);
}

host::shell_code open_semaphore_guard::examine(int& value, int& open_count) const {
    if (!open_) return host::shell_invalid;
    return examine_semaphore(handle_, value, open_count);
}

host::shell_code open_semaphore_guard::close() {
    if (!std::exchange(open_, false)) return host::shell_ok;
    return close_semaphore(handle_);
}

}  // namespace sys
