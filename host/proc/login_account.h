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

// The user IDs of people's accounts, UID_MIN and UID_MAX of
// /etc/login.defs (1000 and 60000 when the file or a setting is missing or
// no plain number); above them stand accounts such as nobody (65534).
struct user_uid_range {
    uid_t first = 1000;
    uid_t last = 60000;
};
[[nodiscard]] user_uid_range user_uids();
// The range a login.defs text gives, as user_uids reads it.
[[nodiscard]] user_uid_range user_uids_of(std::string_view login_defs);

// The group ID of an OS group; nullopt when there is no such group.
[[nodiscard]] std::optional<gid_t> group_id(std::string_view name);
// True when the account of user ID `uid` is in the group `gid` (its
// primary group or a supplementary one).
[[nodiscard]] bool uid_in_group(uid_t uid, gid_t gid);

}  // namespace host
