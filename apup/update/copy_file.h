#pragma once
// Copies one file from a diskette to the server so that the server's file is
// either the old one or the whole new one, never a torn mix.

#include <string_view>

#include "sys/data_result.h"

namespace apup {

// Copies `source` into a temporary file beside `destination`, carries the
// source's DOS date and time and the old destination's attributes, marks it
// shareable, flushes it and renames it over `destination`, so the new file
// is never seen without its date or its shareable bit. On a failure the temporary file is
// removed and the destination is left as it was. A read-only destination is
// refused with access denied, as DOS refuses to create over it. `replaced`
// tells whether the destination existed before. Returns 0, 255 when no
// buffer can be had, or the DOS error number of the failed call.
[[nodiscard]] sys::data_result copy_file(std::string_view source, std::string_view destination,
                                         bool& replaced);

}  // namespace apup
