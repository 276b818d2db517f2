// The extras reader over any file, then updates, a write and a read back
// that must give the same table.
#include <cstdlib>
#include <cstring>

#include "apup/data/extras.h"
#include "fuzz_network.h"

using namespace apup;

namespace {

struct table {
    extras_entry* entries[extras_capacity];
    int count = 0;
    ~table() { free_extras(entries, count); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    put_fuzz_file("EXTRAS.ZEP", data, size);
    table read;
    if (read_extras("SYS:\\EXTRAS.ZEP", read.entries, read.count) != 0) return 0;
    bool not_listed = false;
    for (int i = 0; i < read.count && i < 4; ++i) {
        const char mode = (data[static_cast<std::size_t>(i) % size] & 1) ? 'I' : 'D';
        char name[extras_name_maximum + 1];
        std::memcpy(name, read.entries[i]->file_name, sizeof name);
        update_extras(read.entries, read.count, mode, name, not_listed);
    }
    update_extras(read.entries, read.count, 'I', "NEW.DAT", not_listed);
    if (write_extras("SYS:", read.entries, read.count) != 0) std::abort();
    table back;
    if (read_extras("SYS:\\EXTRAS.ZEP", back.entries, back.count) != 0) std::abort();
    if (back.count != read.count) std::abort();
    for (int i = 0; i < read.count; ++i) {
        if (std::strcmp(read.entries[i]->file_name, back.entries[i]->file_name) != 0 ||
            read.entries[i]->use_count != back.entries[i]->use_count) {
            std::abort();
        }
    }
    return 0;
}
