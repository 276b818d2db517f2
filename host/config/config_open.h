#pragma once
// Opening the configuration file so that its trust can be judged on what was
// read: a walk from "/" one name at a time, each folder held open and each
// link read and followed by the walk itself, so the folders recorded are the
// ones the opened file stands in, whatever is swapped in after.

#include <string>

#include "host/config/config.h"

namespace host {

// Opens `path` (relative to the working directory unless absolute) for
// reading without ever waiting on a FIFO or device. Returns the descriptor
// with `origin` filled in, or -1 with errno set: ENOENT or ENOTDIR when
// there is no such file, EISDIR or ENXIO when a directory or something
// other than a regular file stands there (its mode then in origin.file),
// ELOOP for too many links, else the errno of the call that failed.
[[nodiscard]] int open_config_file(const std::string& path, config_origin& origin);

// Opens a shared data file as open_config_file does, but refuses a link in
// its last name (ELOOP): a link planted there would have the file judged
// and read in another place than the one its writers write.
[[nodiscard]] int open_shared_file(const std::string& path, config_origin& origin);

}  // namespace host
