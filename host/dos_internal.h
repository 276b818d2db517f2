#pragma once
// Pieces shared by the DOS file services: DOS path parsing, the mapping of
// drives and volumes to host folders, attribute storage and DOS time packing.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_text.h"

namespace host {

// ---- Parsing (pure) --------------------------------------------------------------

// A DOS path taken apart: an optional drive letter or volume prefix, whether
// it starts at the root, and its names in order (empty ones dropped, "." and
// ".." kept for apply_components).
struct dos_path_parts {
    char drive = 0;      // 'A'..'Z', 0 when none
    std::string volume;  // volume prefix in upper case, "" when none
    bool absolute = false;
    std::vector<std::string> components;
};

// 0, or path not found for an empty prefix (":X") or a NUL in the path.
int parse_dos_path(std::string_view path, dos_path_parts& parts);

// Applies `components` to the directory `dir`: "." stays, ".." goes up but
// never above the root, so no path leaves its drive's folder.
void apply_components(std::vector<std::string>& dir, const std::vector<std::string>& components);

// ---- Drives and volumes ----------------------------------------------------------

// Where a DOS path leads: the host folder of its drive or volume and the
// normalised names below it.
struct dos_location {
    char drive = 0;  // the drive, 0 for a volume prefix
    std::string root;
    std::vector<std::string> names;
};
// Applies the drive's current directory to a relative path.
int locate_dos_path(const dos_path_parts& parts, dos_location& where);

// Host path of `names` below `root`: each name matches an existing entry
// without regard to case (an exact match first); the last one may be new
// (kept as written) when `last_may_be_new`. Drive not ready when `root` is
// missing, path not found when a folder on the way is missing, access denied
// when a link would lead out of `root`.
int match_host_path(const std::string& root, const std::vector<std::string>& names,
                    bool last_may_be_new, std::string& host_path);

// parse + locate + match in one step.
int resolve_dos_path(std::string_view dos_path, bool last_may_be_new, std::string& host_path);

// ---- Attributes -------------------------------------------------------------------

// The attribute byte of a host entry (directory bit derived); file not found
// when it is missing.
int host_attributes(const std::string& host_path, std::uint8_t& attributes);
// Stores R, H, S, A and shareable of a host entry.
int store_attributes(const std::string& host_path, std::uint8_t attributes);
bool host_read_only(const std::string& host_path);

// ---- DOS date and time ------------------------------------------------------------

// Packed date and time of a host time, local time, clamped to 1980-2107.
void pack_dos_time(std::time_t when, std::uint16_t& date, std::uint16_t& time);
std::time_t unpack_dos_time(std::uint16_t date, std::uint16_t time);

}  // namespace host
