#pragma once
// Replacing a text data file of the update utility through its ".BAK" file.

#include <string>
#include <string_view>

namespace sys {

// `directory` followed by a backslash and `name`; no second backslash when
// the directory already ends with one.
std::string directory_file(std::string_view directory, std::string_view name);

// Creates (or truncates) `bak_path`, writes `contents`, flushes and closes
// it, then moves it over `final_path` in one atomic rename; a missing old
// file is no error. On a failure the old file stays as it was and the
// partial new contents stay in the ".BAK" file. Returns 0 or the error
// number of the failed call.
int replace_text_file(const std::string& bak_path, const std::string& final_path,
                      std::string_view contents);

}  // namespace sys
