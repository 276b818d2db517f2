#pragma once
// Where the programs find their help files: the copy the program is told
// of, else a copy installed with the program.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The folders (host paths) help files are installed in, in the order they
// are searched: share/zep beside the program's bin folder, when the
// program's folder is known, then `configured_folder`, the folder the build
// was configured to install to.
[[nodiscard]] std::vector<std::string> installed_help_folders(std::string_view configured_folder);

// `given` (a DOS path) when that file exists; else the DOS path of `name` in
// the first of `folders` that holds it; else `given`, for which the help box
// then shows that there is no help.
[[nodiscard]] std::string find_help_file(const std::string& given, std::string_view name,
                                         std::span<const std::string> folders);

}  // namespace ui
