#pragma once
// The links of a folder that lead out of its drive or nowhere: the folder's
// listing passes over them, and a caller that walks it can say which.

#include <string>
#include <string_view>
#include <vector>

#include "host/dos/dos_error.h"

namespace host {

// The names of such links in the folder `dos_folder` ("A:", "A:\INSTALL\"),
// sorted.
[[nodiscard]] dos_error links_leading_out(std::string_view dos_folder,
                                          std::vector<std::string>& names);

}  // namespace host
