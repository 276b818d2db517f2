#pragma once
// The extras file "\EXTRAS.ZEP" of an installed program: the files of its
// server directory that were there before the program's files were copied
// in, each with a use count. Pairs of lines: the name (upper case, at most
// 12 characters), then the count in decimal.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace apup {

inline constexpr std::size_t extras_capacity = 50;
inline constexpr std::size_t extras_name_maximum = 13;

struct extras_entry {
    char file_name[extras_name_maximum + 1];  // NUL-terminated
    std::int16_t use_count;
};
static_assert(sizeof(extras_entry) == 16);

// Reads the file at `path` into the table (at most its size), each entry
// allocated on its own; slots from `count` on are cleared. A count line that
// is not a number reads as 0. Returns 0, 255 when an entry cannot be
// allocated, 13 for an empty name or one longer than 13 characters (a
// damaged file; the entries before it stay), or the error number of
// a failed open (a missing file too), read or close.
int read_extras(std::string_view path, std::span<extras_entry*> table, int& count);

// Replaces "\EXTRAS.ZEP" in `directory` through "\EXTRAS.BAK" (flushed, then
// moved over the old name in one atomic rename). A missing old file is no
// error; on a failure the old file stays whole. Returns 0 or the error number.
int write_extras(std::string_view directory, std::span<extras_entry* const> table, int count);

// Applies one file's event: mode 'I' or 'i' (found present when a new file
// was copied) counts the name up or adds it with count 1 (upper-cased); any
// other mode (a removal) counts it down and takes it off at 1. `not_listed`
// tells whether the name was on the list before. Returns 0, 254 when the
// table is full, 255 when an entry cannot be allocated, or 13 for a name that
// an entry or the file cannot hold (empty, longer than 13 characters, or
// holding CR or LF); the table is then unchanged.
int update_extras(std::span<extras_entry*> table, int& count, char mode, std::string_view file_name,
                  bool& not_listed);

// Frees the first `count` entries and clears their slots.
void free_extras(std::span<extras_entry*> table, int count);

}  // namespace apup
