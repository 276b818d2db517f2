// The shell's semaphore, volume, connection and attribute calls over the
// host layer, with the shell's own calling conventions kept where callers
// see them: the handle as two 16-bit halves and the volume reply in
// big-endian words.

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

// Offsets of the volume reply.
constexpr std::size_t at_sectors = 0;
constexpr std::size_t at_total_blocks = 2;
constexpr std::size_t at_free_blocks = 4;
constexpr std::size_t at_total_entries = 6;
constexpr std::size_t at_free_entries = 8;
constexpr std::size_t at_name = 10;
constexpr std::size_t name_field = 16;
constexpr std::size_t at_removable = 26;

std::uint32_t whole(semaphore_handle h) {
    return std::uint32_t{h.high} << 16 | h.low;
}

void put_word(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
    const auto word = static_cast<std::uint16_t>(std::min(value, word_limit));
    out[at] = static_cast<std::uint8_t>(word >> 8);
    out[at + 1] = static_cast<std::uint8_t>(word);
}

std::uint16_t get_word(std::span<const std::uint8_t> in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] << 8 | in[at + 1]);
}

bool is_dos_error_passed_on(int err) {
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

void encode_volume_reply(const host::volume_info& info,
                         std::span<std::uint8_t, volume_reply_size> raw) {
    std::fill(raw.begin(), raw.end(), std::uint8_t{0});
    std::uint32_t sectors = std::max<std::uint32_t>(info.sectors_per_block, 1);
    std::uint32_t total = info.total_blocks;
    std::uint32_t free = info.free_blocks;
    while (total > word_limit && sectors * 2 <= word_limit) {
        sectors *= 2;
        total /= 2;
        free /= 2;
    }
    put_word(raw, at_sectors, sectors);
    put_word(raw, at_total_blocks, total);
    put_word(raw, at_free_blocks, free);
    put_word(raw, at_total_entries, info.total_entries);
    put_word(raw, at_free_entries, info.free_entries);
    std::memcpy(raw.data() + at_name, info.name.data(), std::min(info.name.size(), name_field));
    put_word(raw, at_removable, info.removable ? 1 : 0);
}

void decode_volume_reply(std::span<const std::uint8_t, volume_reply_size> raw,
                         volume_reply& reply) {
    reply = {};
    reply.sectors_per_block = get_word(raw, at_sectors);
    reply.total_blocks = get_word(raw, at_total_blocks);
    reply.free_blocks = get_word(raw, at_free_blocks);
    reply.total_entries = get_word(raw, at_total_entries);
    reply.free_entries = get_word(raw, at_free_entries);
    std::memcpy(reply.name, raw.data() + at_name, sizeof reply.name - 1);
    reply.removable = get_word(raw, at_removable);
}

host::shell_code volume_statistics(int volume, volume_reply& reply) {
    host::volume_info info;
    if (host::shell_code rc = host::volume_statistics(volume, info)) return rc;
    std::uint8_t raw[volume_reply_size];
    encode_volume_reply(info, raw);
    decode_volume_reply(raw, reply);
    return host::shell_ok;
}

int connection_number() {
    int number = 0;
    return host::connection_number(number) == host::shell_ok ? number : 0;
}

host::dos_error file_attributes(const char* path, std::uint8_t& attributes, host::last_name rule) {
    if (!path) return host::dos_file_not_found;
    return host::get_file_attributes(path, attributes, rule);
}

host::dos_error set_file_attributes(const char* path, std::uint8_t attributes,
                                    host::last_name rule) {
    if (!path) return host::dos_file_not_found;
    return host::set_file_attributes(path, attributes, rule);
}

host::dos_error make_shareable(const char* path, host::last_name rule) {
    std::uint8_t attributes = 0;
    host::dos_error err = file_attributes(path, attributes, rule);
    if (err == 0) err = set_file_attributes(path, attributes | host::attr_shareable, rule);
    return is_dos_error_passed_on(err) ? err : host::dos_ok;
}

}  // namespace sys
