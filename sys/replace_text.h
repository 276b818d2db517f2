#pragma once
// Replacing a text data file whole: the new contents go to a temporary file
// of their own in the same folder, which takes the place of the old file in
// one atomic rename, so a crash leaves the old or the new file whole and two
// writers never write into one temporary file.

#include <cstdint>
#include <string>
#include <string_view>

#include "sys/data_result.h"

namespace sys {

// `directory` followed by a backslash and `name`; no second backslash when
// the directory already ends with one.
std::string directory_file(std::string_view directory, std::string_view name);

// The folder part of a DOS path: everything up to and including its last
// "\", "/" or ":" ("" for a bare name, which lives in the current folder).
std::string_view folder_of(std::string_view dos_path);

// Writes `contents` to a new, uniquely named temporary file beside
// `final_path` (created exclusively, named "ZT" + six hex digits + ".TMP" so
// that it is never taken for a data file), gives it `attributes` (shareable
// included), flushes and closes it, then renames it over `final_path`; a
// missing old file is no error. On a failure the temporary file is removed
// and the old file stays as it was. Returns 0 or the DOS error number of the
// failed call.
data_result replace_text_file(std::string_view final_path, std::string_view contents,
                              std::uint8_t attributes = 0);

}  // namespace sys
