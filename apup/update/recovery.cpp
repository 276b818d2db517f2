#include "apup/update/recovery.h"

#include <set>

#include "apup/data/catalogue.h"
#include "apup/update/update_program.h"
#include "host/base/dos_text.h"
#include "host/dos/dos_file.h"
#include "host/update/update_folder.h"
#include "sys/replace_text.h"

namespace apup {

std::vector<recovered_update> recover_updates(std::string_view catalogue_directory,
                                              const volume_table& volumes) {
    std::vector<recovered_update> done;
    std::set<std::string> seen;
    for (const char* name : {"ALLITEMS.ZEP", "ALLOFFIC.ZEP"}) {
        const std::string path = sys::directory_file(catalogue_directory, name);
        std::uint8_t attributes = 0;
        // Reading creates a missing catalogue; one that is not there holds no program.
        if (host::get_file_attributes(path, attributes) != host::dos_ok) continue;
        catalogue entries;
        // The entries read before a failure are still looked at.
        static_cast<void>(read_catalogue(path, catalogue_capacity, entries));
        for (const catalogue_entry& entry : entries) {
            const std::string directory = server_directory(entry.description, volumes);
            if (directory.empty() || !seen.insert(host::dos_upper_case(directory)).second) continue;
            host::update_folder folder;
            host::recovery what = host::recovery::nothing;
            if (folder.open(directory) != host::dos_ok || folder.recover(what) != host::dos_ok)
                continue;  // left for the next start, or for the update of that program
            if (what == host::recovery::nothing) continue;
            done.push_back({shown_title(entry.description), what == host::recovery::finished});
        }
    }
    return done;
}

}  // namespace apup
