#pragma once
// Which accounts automatic login may start a session for: an ordinary
// person's account, never root, never one of the system's own (a user ID
// outside the range of people's user IDs), never an administrator's, and, where the
// configuration names a students' group, only a member of it.

#include <cstdint>
#include <string>
#include <vector>

namespace login {

struct account_policy {
    std::uint32_t first_user_uid = 1000;
    std::uint32_t last_user_uid = 60000;
    std::string administrators;  // OS group; "" for none beyond the fixed ones
    std::string students;        // OS group every account must be in; "" for any
    // Login names (upper case) the network's own settings make
    // administrators: the supervisor and the members of the group ADMIN.
    std::vector<std::string> network_administrators;
};

struct account_facts {
    std::string name;
    std::uint32_t uid = 0;  // the user ID
    std::vector<std::string> groups;
};

// Groups whose members administer the machine itself.
inline constexpr const char* privileged_groups[] = {"root", "sudo", "adm", "wheel", "admin"};

// Empty when the account may be logged in automatically; else why not.
[[nodiscard]] std::string account_fault(const account_facts& account, const account_policy& policy);

}  // namespace login
