#pragma once
// The program-type menu and, for the type chosen, the list of installed
// programs from which an update is started.

#include <string>
#include <string_view>

#include "apup/data/item_filter.h"
#include "apup/screens/session.h"
#include "apup/update/update_program.h"
#include "apup/update/volume_table.h"

namespace apup {

struct program_choice_files {
    std::string catalogue_directory;
    std::string menu_help;
    std::string list_help;
    std::string update_help;
};

struct list_context {
    const volume_table& volumes;
    const filter_list& filter;
    std::string_view special_file;
    const program_choice_files& files;
};

// Runs the menu until Esc, or until an update asks for the special
// re-installation stop (`outcome` then says where).
void run_program_menu(session& run, const list_context& context, update_outcome& outcome);

}  // namespace apup
