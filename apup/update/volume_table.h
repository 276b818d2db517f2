#pragma once
// The server's volumes as the update utility sees them: volumes 0, 1 and 2,
// each with the two drive letters mapped to it, and the one that serves a
// program's drive.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace apup {

struct volume_entry {
    std::string first_drive;        // "P:", "Q:", "R:" for volumes 0, 1, 2
    std::string second_drive;       // "X:", "W:", "V:"
    std::string volume_name = " ";  // the name and ":", e.g. "SYS:"
    std::uint16_t sectors_per_block = 0;
    std::uint32_t free_blocks = 0;
    std::uint32_t free_directory_entries = 0;
};

inline constexpr std::size_t volume_table_size = 3;

struct volume_table {
    std::array<volume_entry, volume_table_size> entries{{{"P:", "X:"}, {"Q:", "W:"}, {"R:", "V:"}}};
    std::size_t count = 0;  // volumes found
};

// Fills the table from the volume statistics of volumes 0, 1 and 2: a
// failed call skips its number, one with an empty name ends the scan.
[[nodiscard]] volume_table read_volume_table();

// The volume name serving `drive` ("W:"), A-Z case ignored, among the
// volumes found; empty when none does.
[[nodiscard]] std::string volume_prefix(const volume_table& table, std::string_view drive);

}  // namespace apup
