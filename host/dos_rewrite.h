#pragma once
// Rewriting an existing data file whole so that a crash at any moment leaves
// the old or the new contents: a uniquely named temporary file in the same
// folder, given the old file's mode, group and DOS attributes, flushed and
// renamed over it. Where the folder takes no new file (only the file itself
// is writable) or the group cannot be kept, the file is written in place
// with one write of the whole contents.

#include <cstddef>
#include <span>
#include <string_view>

namespace host {

// How the last rewrite_file_whole went about it, for tests and benchmarks.
enum class rewrite_way { replaced, in_place };

// The file must exist; read only refuses with access denied, as DOS does.
// Returns 0 or the DOS error number of the failed step (the old file then
// stays as it was, unless the in-place write itself failed).
int rewrite_file_whole(std::string_view dos_path, std::span<const std::byte> contents,
                       rewrite_way* way = nullptr);

}  // namespace host
