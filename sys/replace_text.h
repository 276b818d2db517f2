#pragma once
// Replacing a text data file whole, through a temporary file of its own in
// the same folder renamed over the old one, so a crash leaves the old or the
// new file whole and two writers never write into one temporary file.

#include <cstdint>
#include <string>
#include <string_view>

#include "sys/data_result.h"

namespace sys {

// `directory` followed by a backslash and `name`; no second backslash when
// the directory already ends with one.
std::string directory_file(std::string_view directory, std::string_view name);

// Writes `contents` as the whole file `final_path`, keeping the old file's
// mode, group and attributes and adding `attributes` (shareable included),
// all set before the new file takes the old one's place. A missing old file
// is no error. On a failure the old file stays as it was. Returns 0 or the
// DOS error number of the failed call.
data_result replace_text_file(std::string_view final_path, std::string_view contents,
                              std::uint8_t attributes = 0);

}  // namespace sys
