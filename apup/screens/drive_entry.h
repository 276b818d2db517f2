#pragma once
// The entry of the diskette drive and path: one field on the update's
// background, checked against DOS when F10 ends it.

#include <string>

#include "apup/screens/session.h"

namespace apup {

// Returns true with a checked path ("A:", "A:\INSTALL\"), false after Esc or
// a rejected entry (the rejection has been shown). `help_file` serves F1.
[[nodiscard]] bool enter_drive_path(session& run, std::string& path, const std::string& help_file);

}  // namespace apup
