// The catalogue reader and field pickers over any file; a catalogue that
// the writer accepts reads back exactly as it was written.
#include <cstdlib>
#include <string>

#include "apup/data/catalogue.h"
#include "fuzz_network.h"

using namespace apup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    put_fuzz_file("ALLITEMS.ZEP", data, size);
    catalogue read;
    if (read_catalogue("SYS:\\ALLITEMS.ZEP", catalogue_capacity, read) != 0) std::abort();
    for (const catalogue_entry& entry : read) {
        std::string title, drive, directory;
        static_cast<void>(entry_title(entry.description, title));  // a cut field is checked below
        static_cast<void>(entry_drive(entry.description, drive));
        static_cast<void>(entry_directory(entry.description, directory));
        if (title.size() > entry_title_maximum || drive.size() > entry_drive_maximum ||
            directory.size() > entry_directory_maximum) {
            std::abort();
        }
    }
    if (write_catalogue("SYS:", read) != 0) return 0;
    catalogue back;
    if (read_catalogue("SYS:\\ALLITEMS.ZEP", catalogue_capacity, back) != 0 ||
        back.size() != read.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i].id != back[i].id || read[i].description != back[i].description) std::abort();
    }
    return 0;
}
