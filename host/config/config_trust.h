#pragma once
// Whether the bindery settings of the network configuration (the supervisor
// name and the [[group]] entries) may decide who passes an access check.
// They count when nobody but root can change them, judged on the file that
// was read and the folders it was found in (the rule OpenSSH's StrictModes
// applies to its files), or when they can only concern the user's own
// files: a configuration that the user alone can change and that names only
// volumes and drive folders of the user's own.

#include <sys/types.h>

#include <optional>
#include <string>

#include "host/config/config.h"

namespace host {

// The verdict on `cfg` for the account `user` (the user ID outside any user
// namespace) and whether that account is root of the initial namespace:
// empty when its bindery settings count, else one line saying why not.
[[nodiscard]] std::string trust_fault(const network_config& cfg, uid_t user, bool root);

// trust_fault for the loaded configuration and this process's account:
// true when it counts, else false with `reason` set.
[[nodiscard]] bool configuration_trusted(std::string& reason);

// The verdict on a file that a group of writers shares (the automatic-login
// request file), judged as trust_fault judges the configuration: empty when
// the file and every folder above it are owned by root, by `self` or by a
// member of `writers`, writable by no one else, and writable by their group
// only when that group is `writers`; else one line saying why not. A sticky
// folder writable by others counts as writable.
[[nodiscard]] std::string shared_file_fault(const config_origin& origin, uid_t self,
                                            std::optional<gid_t> writers);

// Reads a shared file whole once shared_file_fault finds nothing against it
// (for this process's account and `writers`): read when it was read (at
// most `limit` bytes), missing, refused (a link in its last name, no
// regular file, a fault of its owners or modes: `why` says which), too_long,
// or failed (`why` holds the system's reason).
enum class shared_read { read, missing, refused, too_long, failed };
[[nodiscard]] shared_read read_shared_file(const std::string& path, std::size_t limit,
                                           std::optional<gid_t> writers, std::string& bytes,
                                           std::string& why);

// Drops the supervisor name and the configured groups from the loaded
// configuration, so only the operating system's account and groups count.
void drop_configured_bindery();

}  // namespace host
