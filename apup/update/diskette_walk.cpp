#include "apup/update/diskette_walk.h"

#include <string>
#include <vector>

#include "apup/update/dos_name.h"
#include "host/base/dos_text.h"
#include "host/dos/dos_file.h"
#include "host/update/links_out.h"

namespace apup {

namespace {

// Ordinary and read-only files: hidden, system, label and directory
// entries are not listed.
constexpr std::uint8_t listed_files = host::attr_read_only;

// The listing passes over links that lead out of the diskette or nowhere;
// the administrator is told which, since the release may miss them.
void tell_links_skipped(std::string_view diskette_path, update_dialog& dialog) {
    std::vector<std::string> links;
    if (host::links_leading_out(diskette_path, links) != host::dos_ok || links.empty()) return;
    std::string names;
    for (const std::string& link : links) names += (names.empty() ? "" : ", ") + link;
    dialog.show_error(update_error::links_skipped, names);
}

// The files of the diskette now in the drive, in directory order. A search
// that fails ends the listing without a message (no files is the usual).
sys::data_result walk_one_diskette(std::string_view diskette_path, std::string_view special_file,
                                   bool& special, update_dialog& dialog,
                                   const file_action& action) {
    host::find_area area;
    const std::string pattern = std::string(diskette_path) + "*.*";
    // Neither size nor date is needed: the copy reads them from the file.
    for (host::dos_error rc =
             host::find_first(pattern, listed_files, area, host::find_fields::names_and_attributes);
         rc == host::dos_ok; rc = host::find_next(area)) {
        const std::string name = area.name;
        if (!is_dos_file_name(name)) {
            dialog.show_error(update_error::name_refused, name);
            return sys::data_invalid;
        }
        if (!special_file.empty() && host::dos_names_equal(special_file, name)) special = true;
        if (const sys::data_result result = action(area); result != sys::data_ok) return result;
    }
    tell_links_skipped(diskette_path, dialog);
    return sys::data_ok;
}

}  // namespace

sys::data_result walk_diskettes(std::string_view diskette_path, std::string_view special_file,
                                bool& special, update_dialog& dialog, const file_action& action) {
    const char drive = diskette_path.empty() ? 'A' : diskette_path.front();
    if (dialog.ask_to_continue(update_prompt::first_diskette, drive, 1) == prompt_answer::exit)
        return walk_escaped;
    for (int diskette = 1;; ++diskette) {
        if (const sys::data_result result =
                walk_one_diskette(diskette_path, special_file, special, dialog, action);
            result != sys::data_ok)
            return result;
        if (!dialog.more_diskettes()) return sys::data_ok;
        if (dialog.ask_to_continue(update_prompt::next_diskette, drive, diskette + 1) ==
            prompt_answer::exit)
            return walk_escaped;
    }
}

}  // namespace apup
