#pragma once
// The item file "\ZEPITEMS.ITM" and its filter list of file names that an
// update never copies to the server, and the rule that a program's own item
// file (its ID followed by ".ITM") is neither removed nor copied.
//
// Item file: groups of three lines until a line "FILTER" (A-Z case ignored)
// stands where a group's first line would; every following line is a name.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys/data_result.h"
#include "sys/line_file.h"

namespace apup {

inline constexpr std::size_t filter_capacity = 50;

using filter_list = std::vector<std::string>;

// Replaces `names` by every name after the marker, at most filter_capacity;
// the names read before a failure stay. Returns 0, 255 when memory runs out,
// or the error number of a failed open, read or close.
sys::data_result read_filter(std::string_view path, filter_list& names);
// read_filter's reader over an open line file (`remaining` bytes left), a
// file's or bytes in memory. Returns 0, 255 when memory runs out, or the
// error of a failed read.
sys::data_result read_filter_names(sys::line_file& file, std::uint32_t remaining,
                                   filter_list& names);

// A-Z case ignored throughout.
[[nodiscard]] bool may_remove(std::string_view file_name, std::string_view program_id);
[[nodiscard]] bool may_copy(std::string_view file_name, std::string_view program_id,
                            std::span<const std::string> names);

}  // namespace apup
