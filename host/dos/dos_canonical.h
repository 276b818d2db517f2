#pragma once
// One name for one file: the DOS path of a host entry in its volume's form
// ("SYS:\LOGIN\AUTOLOG\AUTOLOG"), so that "F:\...", "SYS:\..." and names in
// another case that lead to the same file give the same text. Semaphores
// that guard a file are named by it.

#include <string>
#include <string_view>

#include "host/base/result.h"
#include "host/dos/dos_error.h"

namespace host {

// The DOS path that reaches a host path: the volume whose folder holds it
// (the first in volume order), else a drive mapped to a host folder that
// holds it, else C: when it is the host root. Path not found when none does.
result<std::string, dos_error> dos_path_of_host(const std::string& host_path);

// The canonical form of a DOS path: resolved (links followed, names in the
// host's spelling), given in its volume's form and upper-cased. The last
// name may be a file that does not exist yet.
result<std::string, dos_error> canonical_dos_path(std::string_view dos_path);

}  // namespace host
