#pragma once
// What an administrator's tool needs of the server's files beside the DOS
// services: the owner, group and permission bits of an entry, setting them,
// the account and group names behind them, and plain host files (a volume's
// folder before any configuration names it, a list handed in by the user).

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/dos/dos_error.h"

namespace host {

enum class entry_kind { missing, file, folder, other };

struct entry_status {
    entry_kind kind = entry_kind::missing;
    std::uint64_t size = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t permissions = 0;  // the 07777 bits
    bool link = false;       // the last name is a symbolic link
    std::uint64_t links = 0;
};

// The entry a DOS path names, its last name not followed. A missing entry
// (or a missing folder on the way) is kind missing with result 0.
dos_error stat_entry(std::string_view dos_path, entry_status& status);

// Sets the group (unless nullopt) and then the permission bits of the file
// or folder a DOS path names, acting on the entry opened without following
// a link in its last name. Group first: a change of group clears the
// set-group-ID bit on some systems.
dos_error set_owner_mode(std::string_view dos_path, std::optional<gid_t> group, mode_t permissions);

// Group and account names and numbers of the system's databases.
std::optional<gid_t> group_id(std::string_view name);
std::string group_name(gid_t group);
std::string account_name(uid_t owner);
std::optional<uid_t> account_id(std::string_view name);
gid_t own_group();
uid_t own_account();
// Whether this process may give a file it owns the group: root, or a member.
bool may_give_group(gid_t group);

// The absolute form of a host folder's path, links resolved; a folder that
// does not exist yet is made, with the folders above it (mode 0755).
// Its contents: `empty` tells whether it holds no entry at all.
dos_error prepare_empty_folder(const std::string& path, std::string& absolute, bool& empty);

// A whole host file read, at most `maximum` bytes (more: access denied); a
// FIFO or device is refused without blocking.
dos_error read_host_file(const std::string& path, std::string& contents, std::size_t maximum);

// The standard input read to its end, at most `maximum` bytes.
dos_error read_standard_input(std::string& contents, std::size_t maximum);

}  // namespace host
