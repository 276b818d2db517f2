#pragma once
// Files of this workstation itself (not of the file server) that a program
// running as root keeps for other programs: the login managers'
// configuration written for one boot, a small hand-over note. Written whole
// through a temporary file and a rename, never through a link.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace host {

// Replaces `path` by `text` with `mode`: a new file in the same folder,
// flushed, renamed over it. The folder is made (mode 0755) when it is
// missing, its parent must exist. Returns 0 or an errno value.
[[nodiscard]] int write_local_file(const std::string& path, const std::string& text, mode_t mode);
// Reads a regular file of at most `limit` bytes (a link in its last name
// refused). Returns 0, ENOENT for none, EFBIG when longer, else an errno.
[[nodiscard]] int read_local_file(const std::string& path, std::size_t limit, std::string& text);
// Renames a file within one folder; 0 or an errno value (ENOENT: none).
[[nodiscard]] int rename_local_file(const std::string& from, const std::string& to);
// Removes a file; 0 also when there was none.
[[nodiscard]] int remove_local_file(const std::string& path);

// What changes when a file is rewritten, renamed over or touched.
struct file_stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_ns = 0;

    friend bool operator==(const file_stamp&, const file_stamp&) = default;
};
// The stamp of the entry at `path` itself (a link is not followed);
// nullopt when there is none or it cannot be examined.
[[nodiscard]] std::optional<file_stamp> stamp_of(const std::string& path);

}  // namespace host
