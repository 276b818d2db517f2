#include "login/decide/account_rule.h"

#include <gtest/gtest.h>

namespace {

TEST(AccountRule, OnlyOrdinaryPeoplesAccounts) {
    login::account_policy policy;
    policy.administrators = "zepadmin";
    policy.network_administrators = {"DUXMRVGPQP", "ALICE"};
    struct row {
        const char* what;
        login::account_facts account;
        bool allowed;
    };
    const row rows[] = {
        {"a student", {"kim", 1001, {"kim", "users"}}, true},
        {"root by ID", {"toor", 0, {"root"}}, false},
        {"root by name", {"root", 1005, {}}, false},
        {"a system account", {"_greetd", 104, {"_greetd"}}, false},
        {"the first user ID", {"kim", 1000, {"kim"}}, true},
        {"nobody", {"nobody", 65534, {"nogroup"}}, false},
        {"in sudo", {"kim", 1001, {"kim", "sudo"}}, false},
        {"in adm", {"kim", 1001, {"adm"}}, false},
        {"in wheel", {"kim", 1001, {"wheel"}}, false},
        {"in the administrators' group", {"kim", 1001, {"zepadmin"}}, false},
        {"the supervisor", {"duxmrvgpqp", 1002, {}}, false},
        {"in the network's ADMIN group", {"alice", 1003, {}}, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(login::account_fault(r.account, policy).empty(), r.allowed) << r.what;
}

TEST(AccountRule, StudentsGroupWhereConfigured) {
    login::account_policy policy;
    policy.students = "pupils";
    EXPECT_EQ(login::account_fault({"kim", 1001, {"kim", "pupils"}}, policy), "");
    EXPECT_EQ(login::account_fault({"lou", 1002, {"lou"}}, policy),
              "account lou is not in the students' group pupils");
}

TEST(AccountRule, FirstAndLastUserIdsFromPolicy) {
    login::account_policy policy;
    policy.first_user_uid = 2000;
    policy.last_user_uid = 2999;
    EXPECT_FALSE(login::account_fault({"kim", 1999, {}}, policy).empty());
    EXPECT_TRUE(login::account_fault({"kim", 2999, {}}, policy).empty());
    EXPECT_FALSE(login::account_fault({"kim", 3000, {}}, policy).empty());
}

}  // namespace
