#include "login/decide/account_rule.h"

#include <algorithm>

#include "host/base/dos_text.h"

namespace login {

namespace {

bool in_group(const account_facts& account, const std::string& group) {
    return std::find(account.groups.begin(), account.groups.end(), group) != account.groups.end();
}

}  // namespace

std::string account_fault(const account_facts& account, const account_policy& policy) {
    const std::string who = "account " + account.name;
    if (account.uid == 0 || account.name == "root") return who + " is root";
    if (account.uid < policy.first_user_uid || account.uid > policy.last_user_uid)
        return who + " is a system account (user ID " + std::to_string(account.uid) + ", outside " +
               std::to_string(policy.first_user_uid) + ".." + std::to_string(policy.last_user_uid) +
               ")";
    for (const char* group : privileged_groups)
        if (in_group(account, group)) return who + " is in the group " + group;
    if (!policy.administrators.empty() && in_group(account, policy.administrators))
        return who + " is in the administrators' group " + policy.administrators;
    const std::string upper = host::dos_upper_case(account.name);
    if (std::find(policy.network_administrators.begin(), policy.network_administrators.end(),
                  upper) != policy.network_administrators.end())
        return who + " is an administrator of the network";
    if (!policy.students.empty() && !in_group(account, policy.students))
        return who + " is not in the students' group " + policy.students;
    return {};
}

}  // namespace login
