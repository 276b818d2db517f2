#pragma once
// Accounts that automatic login may start a session for, looked up through
// the system's name services (local files, LDAP behind NSS), and the first
// user ID the system gives to people rather than to services.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct login_account {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<std::string> groups;  // names of every group it is in, its primary one too
};

enum class lookup_outcome { found, missing, failed };

// Looks up the account `name` (exactly as given) and its groups. `failed`
// when the name service could not answer (a directory not reachable yet).
[[nodiscard]] lookup_outcome look_up_account(std::string_view name, login_account& account);

// UID_MIN of /etc/login.defs: the first user ID of a person's account;
// 1000 when the file or the setting is missing or unreadable.
[[nodiscard]] uid_t first_user_uid();
// UID_MIN of a login.defs text, as first_user_uid reads it.
[[nodiscard]] uid_t first_user_uid_of(std::string_view login_defs);

// The group ID of an OS group; nullopt when there is no such group.
[[nodiscard]] std::optional<gid_t> group_id(std::string_view name);
// True when the account of user ID `uid` is in the group `gid` (its
// primary group or a supplementary one).
[[nodiscard]] bool uid_in_group(uid_t uid, gid_t gid);

}  // namespace host
