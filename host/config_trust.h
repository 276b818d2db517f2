#pragma once
// Whether the bindery settings of the network configuration (the supervisor
// name and the [[group]] entries) may decide who passes an access check: only
// when nobody but root can change them, or the user is root. The rule is the
// one OpenSSH's StrictModes applies to its own files.

#include <string>

namespace host {

// True when the loaded configuration came from no file, the user is root, or
// the file and its folder are owned by root and writable by neither group
// nor others. Otherwise false, with `reason` one line saying why.
[[nodiscard]] bool configuration_trusted(std::string& reason);

// Drops the supervisor name and the configured groups from the loaded
// configuration, so only the operating system's account and groups count.
void drop_configured_bindery();

}  // namespace host
