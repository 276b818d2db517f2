#pragma once
// Where the update utility's help files are found: in the help directory of
// the command line, else in the folder they were installed to.

#include <string>
#include <string_view>

namespace apup {

inline constexpr std::string_view list_help = "ZEPAPUP0.HLP";
inline constexpr std::string_view update_help = "ZEPAPUP1.HLP";
inline constexpr std::string_view menu_help = "ZEPAPUP2.HLP";

// The help directory followed by the name when that file exists or no
// installed copy does; otherwise the installed copy.
[[nodiscard]] std::string help_file(std::string_view help_directory, std::string_view name);

}  // namespace apup
