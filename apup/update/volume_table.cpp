#include "apup/update/volume_table.h"

#include "host/base/dos_text.h"
#include "sys/netshell.h"

namespace apup {

volume_table read_volume_table() {
    volume_table table;
    for (std::size_t number = 0; number < volume_table_size; ++number) {
        const auto reply = sys::volume_statistics(static_cast<int>(number));
        if (!reply) continue;
        if (reply->name.empty()) break;
        volume_entry& entry = table.entries[number];
        entry.volume_name = reply->name + ":";
        entry.sectors_per_block = reply->sectors_per_block;
        entry.free_blocks = reply->free_blocks;
        entry.free_directory_entries = reply->free_entries;
        ++table.count;
    }
    return table;
}

std::string volume_prefix(const volume_table& table, std::string_view drive) {
    for (std::size_t i = 0; i < table.count && i < volume_table_size; ++i) {
        const volume_entry& entry = table.entries[i];
        if (host::dos_names_equal(entry.second_drive, drive) ||
            host::dos_names_equal(entry.first_drive, drive))
            return entry.volume_name;
    }
    return {};
}

}  // namespace apup
