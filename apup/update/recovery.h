#pragma once
// Updates an earlier run left unfinished (a crash, a killed process, a
// power cut): each catalogued program folder that holds one is settled, the
// update finished when its commit had begun, else undone.

#include <string>
#include <string_view>
#include <vector>

#include "apup/update/volume_table.h"

namespace apup {

struct recovered_update {
    std::string title;      // the program's title in its catalogue
    bool finished = false;  // else undone
};

// Looks at the programs of both catalogues in `catalogue_directory` (a
// missing catalogue holds none) and returns what was done, in catalogue order.
[[nodiscard]] std::vector<recovered_update> recover_updates(std::string_view catalogue_directory,
                                                            const volume_table& volumes);

}  // namespace apup
