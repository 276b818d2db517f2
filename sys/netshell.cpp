// The shell's semaphore, volume, connection and attribute calls over the
// host layer, with the shell's own conventions kept where callers see them:
// the handle as two 16-bit halves and the volume's counts in 16 bits.

#include "sys/netshell.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"

namespace sys {

namespace {

constexpr std::size_t max_semaphore_name = 127;
constexpr std::uint32_t word_limit = 0xFFFF;
constexpr std::size_t max_volume_name = 15;

std::uint32_t whole(semaphore_handle h) {
    // The high half is widened before the shift so that its top bit stays in unsigned arithmetic:
    // halves 1 and 2345h give 12345h.
    return std::uint32_t{h.high} << 16 | h.low;
}

bool is_dos_error_passed_on(host::dos_error err) {
    return err == host::dos_file_not_found || err == host::dos_path_not_found ||
           err == host::dos_access_denied;
}

}  // namespace

host::shell_code open_semaphore(std::string_view name, int initial, semaphore_handle& handle) {
    host::semaphore_failure unused;
    return open_semaphore(name, initial, handle, unused);
}

host::shell_code open_semaphore(std::string_view name, int initial, semaphore_handle& handle,
                                host::semaphore_failure& failure) {
    failure = {};
    if (name.empty() || name.size() > max_semaphore_name) {
        failure.os_error = EINVAL;
        return host::shell_invalid;
    }
    std::uint32_t whole_handle = 0;
    const host::shell_code rc = host::semaphore_open(name, initial, whole_handle, failure);
    if (rc == host::shell_ok) {
        handle.high = static_cast<std::uint16_t>(whole_handle >> 16);
        handle.low = static_cast<std::uint16_t>(whole_handle);
    }
    return rc;
}

host::shell_code examine_semaphore(semaphore_handle handle, int& value, int& open_count) {
    return host::semaphore_examine(whole(handle), value, open_count);
}

host::shell_code wait_semaphore(semaphore_handle handle, std::uint16_t timeout_ticks) {
    return host::semaphore_wait(whole(handle), timeout_ticks);
}

host::shell_code signal_semaphore(semaphore_handle handle) {
    return host::semaphore_signal(whole(handle));
}

host::shell_code close_semaphore(semaphore_handle handle) {
    return host::semaphore_close(whole(handle));
}

volume_reply shell_volume(const host::volume_info& info) {
    std::uint32_t sectors = std::max<std::uint32_t>(info.sectors_per_block, 1);
    std::uint32_t total = info.total_blocks;
    std::uint32_t free = info.free_blocks;
    while (total > word_limit && sectors * 2 <= word_limit) {
        sectors *= 2;
        total /= 2;
        free /= 2;
    }
    volume_reply reply;
    reply.sectors_per_block = static_cast<std::uint16_t>(sectors);
    reply.total_blocks = std::min(total, word_limit);
    reply.free_blocks = std::min(free, word_limit);
    reply.total_entries = std::min(info.total_entries, word_limit);
    reply.free_entries = std::min(info.free_entries, word_limit);
    // The reply's name field holds 15 characters and the NUL.
    reply.name = info.name.substr(0, std::min(info.name.find('\0'), max_volume_name));
    reply.removable = info.removable;
    return reply;
}

host::result<volume_reply, host::shell_code> volume_statistics(int volume) {
    const auto info = host::volume_statistics(volume);
    if (!info) return info.code();
    return shell_volume(*info);
}

int connection_number() {
    const auto number = host::connection_number();
    return number ? *number : 0;
}

host::result<std::uint8_t, host::dos_error> file_attributes(const char* path,
                                                            host::last_name rule) {
    if (!path) return host::dos_file_not_found;
    std::uint8_t attributes = 0;
    if (const host::dos_error err = host::get_file_attributes(path, attributes, rule);
        err != host::dos_ok)
        return err;
    return attributes;
}

host::dos_error set_file_attributes(const char* path, std::uint8_t attributes,
                                    host::last_name rule) {
    if (!path) return host::dos_file_not_found;
    return host::set_file_attributes(path, attributes, rule);
}

host::dos_error make_shareable(const char* path, host::last_name rule) {
    const auto attributes = file_attributes(path, rule);
    const host::dos_error err =
        attributes ? set_file_attributes(path, *attributes | host::attr_shareable, rule)
                   : attributes.code();
    return is_dos_error_passed_on(err) ? err : host::dos_ok;
}

}  // namespace sys
