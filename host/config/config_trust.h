#pragma once
// Whether the bindery settings of the network configuration (the supervisor
// name and the [[group]] entries) may decide who passes an access check.
// They count when nobody but root can change them, judged on the file that
// was read and the folders it was found in (the rule OpenSSH's StrictModes
// applies to its files), or when they can only concern the user's own
// files: a configuration that the user alone can change and that names only
// volumes and drive folders of the user's own.

#include <sys/types.h>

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

// Drops the supervisor name and the configured groups from the loaded
// configuration, so only the operating system's account and groups count.
void drop_configured_bindery();

}  // namespace host
