#pragma once
// The network shell operations the programs call: semaphores, volume
// statistics, connection number, the bindery's answers and file attributes.
// Each gives the shell's completion code unchanged (0 = success).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/result.h"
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

// Volume statistics as the shell hands them back, its 16-bit counts widened
// to 32 bits. Counts that do not fit 16 bits are given in larger blocks (sectors per block doubled)
// so the capacity stays right; what still does not fit is 0xFFFF. The name is cut to 15 characters.
struct volume_reply {
    std::uint16_t sectors_per_block = 0;
    std::uint32_t total_blocks = 0;
    std::uint32_t free_blocks = 0;
    std::uint32_t total_entries = 0;
    std::uint32_t free_entries = 0;
    std::string name;
    bool removable = false;
};
[[nodiscard]] volume_reply shell_volume(const host::volume_info& info);
host::result<volume_reply, host::shell_code> volume_statistics(int volume);

// This workstation's connection number (1 = first); 0 when none.
int connection_number();

// The bindery's answers. Names of objects are at most 47 characters when
// asked for and 48 when given back; object IDs stay 4 raw bytes, compared
// byte by byte.
//
// The user logged in on `connection`, which must be this workstation's.
host::result<host::bindery_object, host::shell_code> connection_information(int connection);
// The ID of the object of `type` (1 user, 2 group) called `name`.
host::result<host::object_id, host::shell_code> bindery_object_id(std::uint16_t type,
                                                                  std::string_view name);
// The IDs of the groups an object is in: its property "GROUPS_I'M_IN".
host::result<std::vector<host::object_id>, host::shell_code> group_ids(std::uint16_t type,
                                                                       std::string_view name);

// DOS 43h: attribute byte of a path (shareable bit 80h included), of an
// entry as `rule` says it must be.
host::result<std::uint8_t, host::dos_error> file_attributes(
    const char* path, host::last_name rule = host::last_name::follow);
host::dos_error set_file_attributes(const char* path, std::uint8_t attributes,
                                    host::last_name rule = host::last_name::follow);
// Gets the attributes, ORs in 80h and sets them: DOS errors 2, 3, 5 as they
// are, any other failure 0.
host::dos_error make_shareable(const char* path, host::last_name rule = host::last_name::follow);

}  // namespace sys
