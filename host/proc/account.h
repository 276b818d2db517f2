#pragma once
// The operating system account behind this process, as the machine sees it
// outside any user namespace. Root of a user namespace that an ordinary user
// made (`unshare -r`) is that user, not root: its user ID 0 maps to the
// user's own ID, and it holds no privilege over anyone else's files.

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace host {

struct account {
    uid_t uid = 0;      // the real user ID, mapped out of the user namespace
    bool root = false;  // uid 0 in the initial user namespace
};

// The account of the real user ID, read once from /proc/self/uid_map.
[[nodiscard]] const account& this_account();

// The owner of a file as the machine sees it outside this process's user
// namespace, from the owner stat() gave here; (uid_t)-1 when the namespace
// maps no ID to it (the file's owner is someone it cannot name).
[[nodiscard]] uid_t owner_outside(uid_t seen);

// The ID that `inside` stands for one level out, after the extents of a
// uid_map text ("inside outside count" per line); nullopt when unmapped.
[[nodiscard]] std::optional<uid_t> map_uid_out(std::string_view uid_map, uid_t inside);

// True when the uid_map text is the initial user namespace's: one extent
// mapping every ID to itself.
[[nodiscard]] bool is_initial_uid_map(std::string_view uid_map);

}  // namespace host
