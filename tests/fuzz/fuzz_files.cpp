// The round trip through the real files of a throw-away network, with the
// semaphores, the temporary file and its rename: the catalogue, the extras
// file or a roster (byte 0 chooses) read from any file, written back when
// the writer accepts it, and read again to the same contents.
#include <cstdlib>
#include <string>
#include <vector>

#include "apup/data/catalogue.h"
#include "apup/data/extras.h"
#include "fuzz_network.h"
#include "sys/autolog_files.h"

namespace {

void catalogue_round_trip(const std::uint8_t* data, std::size_t size) {
    put_fuzz_file("ALLITEMS.ZEP", data, size);
    apup::catalogue read;
    if (apup::read_catalogue("SYS:\\ALLITEMS.ZEP", apup::catalogue_capacity, read) != sys::data_ok)
        std::abort();
    if (apup::write_catalogue("SYS:", read) != sys::data_ok) return;
    apup::catalogue back;
    if (apup::read_catalogue("SYS:\\ALLITEMS.ZEP", apup::catalogue_capacity, back) !=
            sys::data_ok ||
        back.size() != read.size())
        std::abort();
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i].id != back[i].id || read[i].description != back[i].description) std::abort();
    }
}

void extras_round_trip(const std::uint8_t* data, std::size_t size) {
    put_fuzz_file("EXTRAS.ZEP", data, size);
    apup::extras_table read;
    if (apup::read_extras("SYS:\\EXTRAS.ZEP", read) != sys::data_ok) return;
    bool not_listed = false;
    // A full table refuses the new name; any result will do.
    static_cast<void>(apup::update_extras(read, 'I', "NEW.DAT", not_listed));
    if (apup::write_extras("SYS:", read) != sys::data_ok) std::abort();
    apup::extras_table back;
    if (apup::read_extras("SYS:\\EXTRAS.ZEP", back) != sys::data_ok || back.size() != read.size())
        std::abort();
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i].file_name != back[i].file_name || read[i].use_count != back[i].use_count)
            std::abort();
    }
}

void roster_round_trip(const std::uint8_t* data, std::size_t size) {
    put_fuzz_file("CLASSES/D/C/C.USE", data, size);
    const char* path = "SYS:\\CLASSES\\D\\C\\C.USE";
    std::vector<char> read;
    {
        sys::roster_reader reader;
        if (reader.open(path) != sys::autolog_ok || reader.length() != size) std::abort();
        const sys::autolog_result result = reader.read_all(read);
        // Bytes whose records do not end in CR LF are no roster: refused, not
        // rewritten.
        if (result == sys::autolog_not_a_roster) return;
        if (result != sys::autolog_ok || read.size() != size) std::abort();
    }
    if (sys::save_roster_file(path, read) != sys::autolog_ok) std::abort();
    sys::roster_reader reader;
    std::vector<char> back;
    if (reader.open(path) != sys::autolog_ok || reader.read_all(back) != sys::autolog_ok ||
        back != read)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    switch (data[0] % 3) {
        case 0:
            catalogue_round_trip(data + 1, size - 1);
            break;
        case 1:
            extras_round_trip(data + 1, size - 1);
            break;
        default:
            roster_round_trip(data + 1, size - 1);
            break;
    }
    return 0;
}
