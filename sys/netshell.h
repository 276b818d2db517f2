#pragma once
// The network shell operations the programs call: semaphores, volume
// statistics, connection number, bindery requests and file attributes. Each
// returns the shell's completion code unchanged (0 = success).

#include <cstdint>
#include <span>
#include <string_view>

#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/shell/shell.h"

namespace sys {

// A semaphore handle: 32 bits held as two 16-bit halves.
struct semaphore_handle {
    std::uint16_t high = 0;
    std::uint16_t low = 0;
};

// A name of 1 to 127 characters (an upper-case word or a file's full path).
host::shell_code open_semaphore(std::string_view name, int initial, semaphore_handle& handle);
// The same, telling why it failed.
host::shell_code open_semaphore(std::string_view name, int initial, semaphore_handle& handle,
                                host::semaphore_failure& failure);
host::shell_code examine_semaphore(semaphore_handle handle, int& value, int& open_count);
host::shell_code wait_semaphore(semaphore_handle handle, std::uint16_t timeout_ticks);
host::shell_code signal_semaphore(semaphore_handle handle);
host::shell_code close_semaphore(semaphore_handle handle);

// Volume statistics as the shell hands them back (reply decoded).
struct volume_reply {
    std::uint16_t sectors_per_block = 0;
    std::uint32_t total_blocks = 0;
    std::uint32_t free_blocks = 0;
    std::uint32_t total_entries = 0;
    std::uint32_t free_entries = 0;
    char name[16] = {};  // at most 15 characters and the NUL
    std::uint16_t removable = 0;
};
inline constexpr std::size_t volume_reply_size = 28;
// Fills the raw 28-byte reply (words big-endian) and decodes it.
host::shell_code volume_statistics(int volume, volume_reply& reply);
// The raw reply of a volume's statistics and its decoding. Counts that do not
// fit 16 bits are given in larger blocks (sectors per block doubled) so the
// capacity stays right; what still does not fit is 0xFFFF.
void encode_volume_reply(const host::volume_info& info,
                         std::span<std::uint8_t, volume_reply_size> raw);
void decode_volume_reply(std::span<const std::uint8_t, volume_reply_size> raw, volume_reply& reply);

// This workstation's connection number (1 = first); 0 when none.
int connection_number();

// Bindery request (E3h): request begins with a little-endian 16-bit count of
// the bytes after it, then the sub-function. The reply is zeroed and its
// first word set to 255 before the call.
host::shell_code bindery_request(std::span<const std::uint8_t> request,
                                 std::span<std::uint8_t> reply);

// Built requests over bindery_request.
struct connection_info {
    std::uint8_t object_id[4] = {};
    std::uint16_t object_type = 0;
    char object_name[49] = {};  // 48 characters and the NUL
};
host::shell_code connection_information(int connection, connection_info& info);
host::shell_code bindery_object_id(std::uint16_t type, const char* name, std::uint8_t id[4]);
// Reads one 128-byte segment of a property of an object.
host::shell_code read_property_value(std::uint16_t type, const char* name, int segment,
                                     const char* property, std::uint8_t value[128],
                                     std::uint8_t& more, std::uint8_t& flags);

// DOS 43h: attribute byte of a path (shareable bit 80h included), of an
// entry as `rule` says it must be.
host::dos_error file_attributes(const char* path, std::uint8_t& attributes,
                                host::last_name rule = host::last_name::follow);
host::dos_error set_file_attributes(const char* path, std::uint8_t attributes,
                                    host::last_name rule = host::last_name::follow);
// Gets the attributes, ORs in 80h and sets them: DOS errors 2, 3, 5 as they
// are, any other failure 0.
host::dos_error make_shareable(const char* path, host::last_name rule = host::last_name::follow);

}  // namespace sys
