#pragma once
// The walk over a release's diskettes: a prompt for each diskette in the
// drive, every ordinary file on it handed to the pass's action, then the
// question whether more diskettes follow.

#include <functional>
#include <string_view>

#include "apup/update/update_dialog.h"
#include "host/dos/dos_file.h"
#include "sys/data_result.h"

namespace apup {

// Esc at a diskette prompt.
inline constexpr sys::data_result walk_escaped = sys::data_cancelled;

// A file's action, given the diskette's search standing at the file (its
// name, and the file itself for a copy): 0 to go on, anything else ends the
// walk with it.
using file_action = std::function<sys::data_result(const host::find_area& found)>;

// Walks the diskettes at `diskette_path` (ending in "\" or ":"). A file whose
// name equals `special_file` (A-Z case ignored; empty: none) sets `special`.
// A name the server's DOS names cannot hold is refused with a message and
// ends the walk with 13; links that lead out of the diskette are passed over
// and named after its listing. Returns 0 when the administrator answers that no
// more diskettes follow, 250 for Esc at a prompt, or the action's result.
[[nodiscard]] sys::data_result walk_diskettes(std::string_view diskette_path,
                                              std::string_view special_file, bool& special,
                                              update_dialog& dialog, const file_action& action);

}  // namespace apup
