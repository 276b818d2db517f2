#pragma once
// The check of the diskette drive and path the administrator typed.

#include <string>
#include <string_view>

namespace apup {

inline constexpr std::size_t drive_path_maximum = 36;

enum class [[nodiscard]] drive_path_check{
    ok,
    invalid_drive,  // not a letter, or a drive DOS does not know
    improper_path,  // no colon after the letter, or a directory not found
};

// Upper-cases a to z, checks the drive and the directory and, on success,
// makes `path` end in "\" or ":" so a file name can follow.
drive_path_check check_drive_path(std::string_view entry, std::string& path);

}  // namespace apup
