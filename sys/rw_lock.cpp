#include "sys/rw_lock.h"

#include <cstdint>

namespace sys {

namespace {

constexpr std::uint16_t longest_wait = 0xFFFF;

// Waits until the reader count is back at its initial value. Between
// examinations the writer sleeps about a tick by a one-tick wait on the
// gate, which it holds itself, so that wait can only run out.
data_result wait_for_readers(open_semaphore_guard& gate, const rw_lock_names& names) {
    open_semaphore_guard readers;
    if (readers.open(names.readers, names.readers_maximum) != host::shell_ok)
        return data_lock_failed;
    for (std::uint32_t pauses = 0; pauses <= longest_wait; ++pauses) {
        int value = 0;
        int open_count = 0;
        if (readers.examine(value, open_count) != host::shell_ok) return data_lock_failed;
        if (value >= names.readers_maximum) return data_ok;
        // A unit the pause did get came from a stray signal: give it back.
        if (gate.wait(1) == host::shell_ok) gate.give_back();
    }
    return data_lock_failed;
}

}  // namespace

data_result reader_lock::acquire(const rw_lock_names& names) {
    open_semaphore_guard gate;
    if (gate.open(names.gate, 1) != host::shell_ok || gate.wait(longest_wait) != host::shell_ok)
        return data_lock_failed;
    const bool counted = readers_.open(names.readers, names.readers_maximum) == host::shell_ok &&
                         readers_.wait(longest_wait) == host::shell_ok;
    // Leaving the gate cannot fail in a way the reader could mend: closing
    // the gate below gives its unit back in any case.
    gate.give_back();
    if (!counted) {
        readers_.release();
        return data_lock_failed;
    }
    return data_ok;
}

data_result writer_lock::acquire(const rw_lock_names& names) {
    if (gate_.open(names.gate, 1) != host::shell_ok || gate_.wait(longest_wait) != host::shell_ok) {
        gate_.release();
        return data_lock_failed;
    }
    holding_ = true;
    return wait_for_readers(gate_, names);
}

writer_lock::~writer_lock() {
    // Closing the gate gives back its unit even if this signal failed.
    if (holding_) gate_.give_back();
}

}  // namespace sys
