#pragma once
// The DOS rule for a file name on the server: a base of one to eight
// characters and an optional extension of one to three, of the characters
// DOS allows in names (letters, digits, the marks !#$%&'()-@^_`{}~ and the
// bytes from 128 on).

#include <string_view>

namespace apup {

[[nodiscard]] bool is_dos_file_name(std::string_view name);

}  // namespace apup
