// The catalogue reader and field pickers over any file; a catalogue that
// the writer accepts reads back exactly as it was written.
#include <cstdlib>
#include <cstring>

#include "apup/data/catalogue.h"
#include "fuzz_network.h"

using namespace apup;

namespace {

struct tables {
    char* ids[catalogue_capacity];
    char* descriptions[catalogue_capacity];
    int count = 0;
    ~tables() { free_catalogue(ids, descriptions, count); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    put_fuzz_file("ALLITEMS.ZEP", data, size);
    tables read;
    if (read_catalogue("SYS:\\ALLITEMS.ZEP", read.ids, read.descriptions, read.count) != 0) {
        std::abort();
    }
    for (int i = 0; i < read.count; ++i) {
        char title[entry_title_maximum + 1];
        char drive[entry_drive_maximum + 1];
        char directory[entry_directory_maximum + 1];
        entry_title(read.descriptions[i], title);
        entry_drive(read.descriptions[i], drive);
        entry_directory(read.descriptions[i], directory);
        if (std::strlen(title) > entry_title_maximum || std::strlen(drive) > entry_drive_maximum ||
            std::strlen(directory) > entry_directory_maximum) {
            std::abort();
        }
    }
    if (write_catalogue("SYS:", read.ids, read.descriptions, read.count) != 0) return 0;
    tables back;
    if (read_catalogue("SYS:\\ALLITEMS.ZEP", back.ids, back.descriptions, back.count) != 0 ||
        back.count != read.count) {
        std::abort();
    }
    for (int i = 0; i < read.count; ++i) {
        if (std::strcmp(read.ids[i], back.ids[i]) != 0 ||
            std::strcmp(read.descriptions[i], back.descriptions[i]) != 0) {
            std::abort();
        }
    }
    return 0;
}
