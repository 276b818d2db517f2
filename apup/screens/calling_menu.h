#pragma once
// Telling the calling menu where to go after the special re-installation
// stop: a child cannot change its parent's working directory, so the host
// path is written to a file the menu named (the cd-on-quit habit of terminal
// file managers).

#include <string_view>

#include "sys/data_result.h"

namespace apup {

// Writes `host_directory` and a line feed to the host file `directory_file`
// (nothing when that is empty). Returns 0 or the DOS error number.
sys::data_result tell_calling_menu(std::string_view directory_file,
                                   std::string_view host_directory);

}  // namespace apup
