/*
 * Holds the table of folders and files that make up a server's volume, with the group, owner and
 * mode of each, and supplies the bytes a new file starts with. server_layout and help_files return
 * views of constant tables that last as long as the program, so callers need not copy them.
 * initial_contents selects by path, and its sizes depend on the station count or on fixed record
 * sizes.
 */
#include "adm/procedures/layout.h"

#include <array>

#include "adm/procedures/help_file_names.h"
#include "sys/access_check.h"
#include "sys/autolog_files.h"
#include "sys/logged_record.h"

namespace adm {

namespace {

// The owner may write; everyone else may list and open.
constexpr unsigned readable_folder = 0755;
// Set-group-ID: what is made inside takes the folder's group.
constexpr unsigned group_folder = 02775;
// Sticky and set-group-ID, no access for others: the semaphore files.
constexpr unsigned semaphore_folder_mode = 03770;

// Each row gives path, type, group, owner, mode and the words that describe it. The leading 0
// makes a mode octal: 0664 lets owner and group write and others read. A new file that must not
// start empty needs a case in initial_contents as well.
constexpr std::array layout{
    layout_entry{"SYS:\\LOGIN", entry_type::folder, owning_group::unchanged,
                 owning_user::administrator, readable_folder, "the login folder"},
    layout_entry{autolog_folder, entry_type::folder, owning_group::teachers,
                 owning_user::administrator, group_folder,
                 "the automatic-login and request folder"},
    layout_entry{sys::logged_path, entry_type::file, owning_group::shared, owning_user::anyone,
                 0664, "the automatic-login state file"},
    layout_entry{defaults_file, entry_type::file, owning_group::unchanged,
                 owning_user::administrator, 0644, "the system defaults file"},
    layout_entry{sys::security_log_path, entry_type::file, owning_group::shared,
                 owning_user::anyone, 0666, "the security log"},
    layout_entry{request_file, entry_type::file, owning_group::teachers, owning_user::anyone, 0664,
                 "the automatic-login request file"},
    layout_entry{"SYS:\\SYSTEM", entry_type::folder, owning_group::unchanged,
                 owning_user::administrator, readable_folder, "the system folder"},
    layout_entry{semaphore_folder, entry_type::folder, owning_group::shared,
                 owning_user::administrator, semaphore_folder_mode, "the semaphore folder"},
    layout_entry{classes_folder, entry_type::folder, owning_group::teachers,
                 owning_user::administrator, group_folder, "the classes folder"},
    layout_entry{catalogue_folder, entry_type::folder, owning_group::unchanged,
                 owning_user::administrator, readable_folder, "the catalogue folder"},
    layout_entry{courseware_catalogue, entry_type::file, owning_group::unchanged,
                 owning_user::administrator, 0644, "the courseware catalogue"},
    layout_entry{office_catalogue, entry_type::file, owning_group::unchanged,
                 owning_user::administrator, 0644, "the office applications catalogue"},
    layout_entry{item_file, entry_type::file, owning_group::unchanged, owning_user::administrator,
                 0644, "the item file"},
    layout_entry{help_folder, entry_type::folder, owning_group::unchanged,
                 owning_user::administrator, readable_folder, "the help folder"},
};

// The macro expands to the list of names, so the array takes its length from the header.
constexpr std::string_view help_file_names[] = {ZEP_HELP_FILE_NAMES};

}  // namespace

std::span<const layout_entry> server_layout() {
    return layout;
}

std::span<const std::string_view> help_files() {
    return help_file_names;
}

// Two items of text lines ended by CR LF: the update item with its title and command, then FILTER
// followed by one name per line.
std::string item_file_text() {
    std::string text = "UPDATES\r\nInstall Program Updates\r\nzepapup\r\nFILTER\r\n";
    for (const std::string_view name : filtered_names) {
        text += name;
        text += "\r\n";
    }
    return text;
}

std::string initial_contents(std::string_view path, int stations) {
    if (path == sys::logged_path) {
        // One zeroed record for each possible connection, so the size does not depend on
        // `stations`. The cast makes the multiplication happen in size_t.
        return std::string(static_cast<std::size_t>(connection_count) * sys::logged_record_size,
                           '\0');
    }
    // The braces make a string of exactly these two bytes, a zero and the station count: 30
    // stations give 00 1E. The count must fit in one byte, so 255 (FF) is the highest it can hold.
    if (path == defaults_file) return std::string{'\0', static_cast<char>(stations)};
    if (path == request_file) {
        return std::string(sys::request_file_size(stations), '\0');
    }
    if (path == item_file) return item_file_text();
    // Any other path, such as the catalogues or the security log, starts empty.
    return {};
}

}  // namespace adm
