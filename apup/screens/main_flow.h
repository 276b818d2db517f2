#pragma once
// The update utility from the access check to its exit code: the screen and
// volume set-up, the one copy on the network, the program-type menu, the
// program list and the updates started from it.
//
// Arguments: catalogue directory, item-file directory, help directory and
// the name of the special re-installation file (missing ones are empty).

#include <span>
#include <string_view>

#include "ui/screen.h"

namespace apup {

inline constexpr int exit_done = 0;
inline constexpr int exit_special_reinstallation = 16;

// When the special re-installation stops the utility, the host path of the
// program's server directory is written as one line to the file this
// environment variable names, for the calling menu to change to.
inline constexpr const char* directory_file_variable = "ZEPAPUP_DIR_FILE";

// Runs the utility on `screen`; `directory_file` is the value of
// ZEPAPUP_DIR_FILE (or empty). Returns the exit code.
[[nodiscard]] int run_update_utility(ui::screen& screen,
                                     std::span<const std::string_view> arguments,
                                     std::string_view directory_file);

}  // namespace apup
