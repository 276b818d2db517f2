// The extras reader over any file, then updates, a write and a read back
// that must give the same table.
#include <cstdlib>
#include <string>

#include "apup/data/extras.h"
#include "fuzz_network.h"

using namespace apup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    put_fuzz_file("EXTRAS.ZEP", data, size);
    extras_table read;
    if (read_extras("SYS:\\EXTRAS.ZEP", read) != 0) return 0;
    bool not_listed = false;
    for (std::size_t i = 0; i < read.size() && i < 4; ++i) {
        const char mode = (data[i % size] & 1) ? 'I' : 'D';
        const std::string name = read[i].file_name;
        static_cast<void>(update_extras(read, mode, name, not_listed));  // any result will do
    }
    static_cast<void>(update_extras(read, 'I', "NEW.DAT", not_listed));  // a full table refuses
    if (write_extras("SYS:", read) != 0) std::abort();
    extras_table back;
    if (read_extras("SYS:\\EXTRAS.ZEP", back) != 0) std::abort();
    if (back.size() != read.size()) std::abort();
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (read[i].file_name != back[i].file_name || read[i].use_count != back[i].use_count) {
            std::abort();
        }
    }
    return 0;
}
