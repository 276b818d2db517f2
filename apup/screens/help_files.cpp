/*
 * Joins directory and name into the preferred path, then lets ui::find_help_file choose between it
 * and the installed folders.
 */
#include "apup/screens/help_files.h"

#include "sys/replace_text.h"
#include "ui/help_files.h"

namespace apup {

std::string help_file(std::string_view help_directory, std::string_view name) {
    return ui::find_help_file(sys::directory_file(help_directory, name), name,
                              ui::installed_help_folders(ZEP_HELP_INSTALL_DIR));
}

}  // namespace apup
