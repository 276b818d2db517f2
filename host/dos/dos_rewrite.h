#pragma once
// Replacing a data file whole so that a crash at any moment leaves the old
// or the new contents: a uniquely named temporary file in the same folder,
// given the old file's mode, group and DOS attributes (and any attributes
// the caller adds), flushed and renamed over it; two writers never share a
// temporary file. Where the folder takes no new file (only the file itself
// is writable) or the group cannot be kept, an existing file is written in
// place with one write of the whole contents. A missing file is created.
// The temporary file is locked (an open-file-description lock) while it is
// written, so the next rewrite in that folder removes the temporary files of
// writers that died (unlocked, untouched for a minute) and no live one's.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "host/dos/dos_error.h"

namespace host {

// How the last rewrite_file_whole went about it, for tests and benchmarks.
enum class rewrite_way { replaced, in_place };

// `added_attributes` are set on the new file beside the old file's (the
// shareable bit of a file every workstation opens). Read only refuses with
// access denied, as DOS does. Returns 0 or the DOS error number of the
// failed step (the old file then stays as it was, unless the in-place write
// itself failed).
dos_error rewrite_file_whole(std::string_view dos_path, std::span<const std::byte> contents,
                             std::uint8_t added_attributes = 0, rewrite_way* way = nullptr);

}  // namespace host
