#pragma once
// The update of one installed program in two passes over diskettes: the
// files of the "current" release are removed from the program's server
// directory (a file the extras file lists stays and is counted down), then
// the files of the "new" release are copied in (a file already there is
// counted up). The update is one transaction: files to remove are listed,
// new ones written beside the folder's, the extras list changed in memory,
// and all of it takes effect at one commit after the last file; a failure,
// an Esc or the program's end before it leaves the server as it was.

#include <span>
#include <string>
#include <string_view>

#include "apup/data/extras.h"
#include "apup/update/update_dialog.h"
#include "apup/update/volume_table.h"
#include "host/update/update_folder.h"
#include "sys/data_result.h"

namespace apup {

struct update_request {
    std::string_view program_id;
    std::string_view description;  // the catalogue's description line
    const volume_table& volumes;
    std::span<const std::string> filter;
    std::string_view special_file;  // empty: no special re-installation check
};

struct update_outcome {
    bool special_reinstallation = false;
    std::string directory;  // the program's server directory, when special
};

// Runs the update; every outcome has been shown through `dialog`.
void update_program(const update_request& request, update_dialog& dialog, update_outcome& outcome);

enum class pass_mode { remove, add };

// What one pass needs to handle a diskette file.
struct pass_files {
    pass_mode mode;
    std::string_view program_id;
    std::span<const std::string> filter;  // empty in the removal pass
    extras_table& extras;
    host::update_folder& folder;
};

// One diskette file, where the diskette's search found it: removed from
// (mode remove) or copied to (mode add) the server directory. Returns 0, or
// the failure that ends the pass.
[[nodiscard]] sys::data_result per_file_action(const pass_files& pass, const host::find_area& found,
                                               update_dialog& dialog);

// Copies the diskette file the search found into the update, shareable; a
// failure is shown. `replaced` tells whether the server had a file of that
// name before.
[[nodiscard]] sys::data_result copy_program_file(host::update_folder& folder,
                                                 const host::find_area& found,
                                                 update_dialog& dialog, bool& replaced);

// The program's server directory: the volume prefix of its drive and its
// directory. Empty when the description names no directory below a root.
[[nodiscard]] std::string server_directory(std::string_view description,
                                           const volume_table& volumes);

}  // namespace apup
