#pragma once
// The list "Programs Installed by Program ID" of one catalogue.

#include <string>
#include <vector>

#include "apup/data/catalogue.h"
#include "apup/screens/program_menu.h"

namespace apup {

// One line per entry: the ID padded to 8 characters, " : " and the title.
[[nodiscard]] std::vector<std::string> display_lines(const catalogue& entries);

// Shows the list until Esc; F10 updates the highlighted program. Returns
// early when an update asks for the special re-installation stop.
void run_program_list(session& run, const list_context& context, const catalogue& entries,
                      const char* subtitle, update_outcome& outcome);

}  // namespace apup
