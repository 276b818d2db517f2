#pragma once
// The item file "\ZEPITEMS.ITM" and its filter list of file names that an
// update never copies to the server, and the rule that a program's own item
// file (its ID followed by ".ITM") is neither removed nor copied.
//
// Item file: groups of three lines until a line "FILTER" (A-Z case ignored)
// stands where a group's first line would; every following line is a name.

#include <cstddef>
#include <span>
#include <string_view>

namespace apup {

inline constexpr std::size_t filter_capacity = 50;

// Clears the table, then stores every name after the marker (at most the
// table's size), each allocated at its exact length; `count` is the number
// stored, also after a failure. Returns 0, 255 when a name cannot be
// allocated, or the error number of a failed open, read or close.
int read_filter(std::string_view path, std::span<char*> names, int& count);
// Frees the first `count` names and clears their slots.
void free_filter(std::span<char*> names, int count);

// A-Z case ignored throughout.
bool may_remove(std::string_view file_name, std::string_view program_id);
bool may_copy(std::string_view file_name, std::string_view program_id, std::span<char* const> names,
              int count);

}  // namespace apup
