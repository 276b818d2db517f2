#pragma once
// The network shell's services on the host: counting semaphores shared by
// every process that sees volume 0, the user's identity and groups, volume
// statistics and the connection number. Results are the shell's completion
// codes: 0 success, non-zero failure.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/result.h"

namespace host {

// Completion codes.
enum class [[nodiscard]] shell_code : int{
    shell_ok = 0,
    shell_timeout = 0xFE,        // wait: the time-out ran out
    shell_invalid = 0xFF,        // bad handle, name or value; no such volume
    shell_no_object = 0xFC,      // bindery: no such object or property
    shell_no_connection = 0xF8,  // no connection number configured
};
using enum shell_code;

// ---- Semaphores ---------------------------------------------------------------
// The first open of a name sets the value; later opens keep it. The value is
// the initial value less the units held. A process that dies gives back every
// unit it held and its opens. Names (up to 127 characters, possibly DOS paths)
// map to files inside the semaphore folder and never leave it.

shell_code semaphore_open(std::string_view name, int initial, std::uint32_t& handle);
// Why an open failed: the semaphore folder (its host path, or the folder as
// configured where none was found), the semaphore's file in it when the
// failure was the file's, and the system's error number.
struct semaphore_failure {
    std::string folder;
    std::string file;
    int os_error = 0;
    // "FOLDER[/FILE]: reason", for a message.
    [[nodiscard]] std::string text() const;
};
shell_code semaphore_open(std::string_view name, int initial, std::uint32_t& handle,
                          semaphore_failure& failure);
shell_code semaphore_examine(std::uint32_t handle, int& value, int& open_count);
// Takes one unit; timeout in ticks (0 = try once, 0xFFFF = the longest).
// A waiting process sleeps; it does not spin.
shell_code semaphore_wait(std::uint32_t handle, std::uint16_t timeout_ticks);
// Gives back one unit this handle holds.
shell_code semaphore_signal(std::uint32_t handle);
// Gives back every unit this handle still holds and closes it.
shell_code semaphore_close(std::uint32_t handle);

// ---- Identity -------------------------------------------------------------------

// A bindery object: 4 raw ID bytes, a type (1 user, 2 group) and a name.
using object_id = std::array<std::uint8_t, 4>;
struct bindery_object {
    object_id id{};
    std::uint16_t type = 0;
    std::string name;
};

// The user of this workstation: the OS account of the real user ID,
// upper-cased, object type 1, an ID derived from the user ID.
result<bindery_object, shell_code> current_user();
// The login name that always passes the access check (configuration).
std::string supervisor_name();
// Looks up a user (type 1) or group (type 2) by name, A-Z case ignored.
result<bindery_object, shell_code> find_object(std::string_view name, std::uint16_t type);
// The groups of a user: its OS groups and the configured ones, in a stable
// order (OS groups in the order the OS gives them, then configured groups).
result<std::vector<bindery_object>, shell_code> groups_of(const bindery_object& user);

// ---- Volumes and connection -----------------------------------------------------

struct volume_info {
    std::uint16_t sectors_per_block = 0;
    std::uint32_t total_blocks = 0;
    std::uint32_t free_blocks = 0;
    std::uint32_t total_entries = 0;
    std::uint32_t free_entries = 0;
    std::string name;
    bool removable = false;
};
// From statvfs of the volume's folder; shell_invalid for no such volume.
result<volume_info, shell_code> volume_statistics(int volume);

// The configured connection number (1-255); shell_no_connection when none.
result<int, shell_code> connection_number();

}  // namespace host
