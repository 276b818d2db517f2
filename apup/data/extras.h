#pragma once
// The extras file "\EXTRAS.ZEP" of an installed program: the files of its
// server directory that were there before the program's files were copied
// in, each with a use count. Pairs of lines: the name (upper case, at most
// 12 characters), then the count in decimal.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys/data_result.h"
#include "sys/line_file.h"

namespace apup {

inline constexpr std::size_t extras_capacity = 50;
inline constexpr std::size_t extras_name_maximum = 13;

struct extras_entry {
    std::string file_name;  // at most 13 characters
    std::int16_t use_count = 0;
};

// At most extras_capacity entries, in file order.
using extras_table = std::vector<extras_entry>;

// Replaces `table` by the entries of the file at `path`. A count line that is
// not a number reads as 0. Returns 0, 255 when memory runs out, 13 for an
// empty name or one longer than 13 characters (a damaged file), 254 for a
// file of more entries than the table holds (written back it would lose
// them), or the error number of a failed open (a missing file too), read or
// close. On a failure the entries before it stay.
sys::data_result read_extras(std::string_view path, extras_table& table);
// read_extras' reader over an open line file (`remaining` bytes left), a
// file's or bytes in memory, with read_extras' results but for the open.
sys::data_result read_extras_entries(sys::line_file& file, std::uint32_t remaining,
                                     extras_table& table);

// The file's name in the program's directory.
inline constexpr const char* extras_file_name = "EXTRAS.ZEP";

// The file's text of a table: each name and its count, a line each.
std::string extras_text(std::span<const extras_entry> table);

// Replaces "\EXTRAS.ZEP" in `directory` through a temporary file moved over
// the old name in one atomic rename. A missing old file is no error; on a
// failure the old file stays whole. Returns 0 or the error number.
sys::data_result write_extras(std::string_view directory, std::span<const extras_entry> table);

// Applies one file's event: mode 'I' or 'i' (found present when a new file
// was copied) counts the name up or adds it with count 1 (upper-cased); any
// other mode (a removal) counts it down and takes it off at 1. `not_listed`
// tells whether the name was on the list before. Returns 0, 254 when the
// table is full, 255 when memory runs out, or 13 for a name that an entry or
// the file cannot hold (empty, longer than 13 characters, or holding CR or
// LF); the table is then unchanged.
sys::data_result update_extras(extras_table& table, char mode, std::string_view file_name,
                               bool& not_listed);

}  // namespace apup
