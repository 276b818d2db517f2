/*
 * Checks who the program takes its user to be and which groups, volumes and connection it reports.
 * The expected values are worked out from the system's own user and group data and set against
 * what the host calls return under a configuration written by the fixture. Objects carry a name in
 * upper case, a type (1 for users, 2 for groups) and a 4-byte ID, and the lookups by name and by
 * membership must agree on them. The last tests check the reading of user namespace maps, mostly
 * on map text given inline.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/proc/account.h"
#include "host/shell/shell.h"
#include "kit/temp_network.h"

namespace {

// Changes only a to z, whatever the locale; other bytes stay as they are.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Needs an entry for the real user ID in the user database.
std::string account_name() {
    return upper(getpwuid(getuid())->pw_name);
}

// Gives eight hex digits, first byte first: 00 00 03 E8 becomes "000003E8". As text the IDs can be
// compared, put in a set and read in a failure message.
std::string id_text(const std::uint8_t id[4]) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", id[0], id[1], id[2], id[3]);
    return text;
}

struct identity_test : ::testing::Test {
    // The real user is a member of ADMIN and not of TEACHERS, and the group test relies on both.
    temp_network net{
        "[bindery]\nsupervisor = \"duxmrvgpqp\"\n\n"
        "[[group]]\nname = \"ADMIN\"\nmembers = [\"" +
        account_name() +
        "\"]\n\n"
        "[[group]]\nname = \"TEACHERS\"\nmembers = [\"SOMEONE\"]\n"};
};

TEST_F(identity_test, current_user_is_the_real_user_whatever_the_environment) {
    const uid_t uid = getuid();
    struct saved_variable {
        const char* name;
        std::string value;
        bool was_set;
    };
    std::vector<saved_variable> saved;
    for (const char* name : {"USER", "LOGNAME"}) {
        const char* value = std::getenv(name);
        // The value is copied before setenv can invalidate the pointer, and was_set tells an unset
        // variable from an empty one.
        saved.push_back({name, value ? value : "", value != nullptr});
        setenv(name, "INTRUDER", 1);
    }
    host::bindery_object user;
    ASSERT_EQ(host::current_user(user), host::shell_ok);
    EXPECT_EQ(user.name, account_name());
    EXPECT_EQ(user.type, 1);
    // The ID is the user ID with its highest byte first: 1000 gives 00 00 03 E8.
    const std::uint8_t expected[4] = {
        static_cast<std::uint8_t>(uid >> 24), static_cast<std::uint8_t>(uid >> 16),
        static_cast<std::uint8_t>(uid >> 8), static_cast<std::uint8_t>(uid)};
    EXPECT_EQ(id_text(user.id), id_text(expected));
    EXPECT_EQ(host::supervisor_name(), "DUXMRVGPQP");
    // The environment belongs to the whole process, so later tests would see the false name.
    for (const auto& v : saved) {
        if (v.was_set)
            setenv(v.name, v.value.c_str(), 1);
        else
            unsetenv(v.name);
    }
}

TEST_F(identity_test, find_object_by_name_and_type) {
    host::bindery_object user;
    ASSERT_EQ(host::current_user(user), host::shell_ok);
    struct lookup {
        std::string name;
        std::uint16_t type;
        int result;
    };
    const std::string lower_name = getpwuid(getuid())->pw_name;
    // Case does not matter but the type does: ADMIN is found as a group and not as a user. That
    // row needs a host without a user of this name.
    const lookup cases[] = {
        {account_name(), 1, host::shell_ok},
        {lower_name, 1, host::shell_ok},
        {"ADMIN", 2, host::shell_ok},
        {"admin", 2, host::shell_ok},
        {"NO_SUCH_USER_ZEP", 1, host::shell_no_object},
        {"NO_SUCH_GROUP_ZEP", 2, host::shell_no_object},
        {"ADMIN", 1, host::shell_no_object},
        {"", 1, host::shell_no_object},
        {account_name(), 7, host::shell_no_object},
    };
    for (const auto& c : cases) {
        host::bindery_object found;
        EXPECT_EQ(host::find_object(c.name, c.type, found), c.result)
            << c.name << " type " << c.type;
        // After a failed lookup the object is not looked at.
        if (c.result != host::shell_ok) continue;
        EXPECT_EQ(found.type, c.type) << c.name;
        EXPECT_EQ(found.name, upper(c.name)) << c.name;
        // Only the user's ID is known beforehand; group IDs are checked in the next test.
        if (c.type == 1) {
            EXPECT_EQ(id_text(found.id), id_text(user.id)) << c.name;
        }
    }
}

TEST_F(identity_test, groups_are_os_groups_then_configured_ones_with_stable_ids) {
    host::bindery_object user;
    ASSERT_EQ(host::current_user(user), host::shell_ok);
    std::vector<host::bindery_object> groups, again;
    ASSERT_EQ(host::groups_of(user, groups), host::shell_ok);
    // Asked twice, so that IDs handed out anew on each call would show up as a difference.
    ASSERT_EQ(host::groups_of(user, again), host::shell_ok);
    ASSERT_EQ(groups.size(), again.size());

    std::set<std::string> ids, names;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].type, 2);
        EXPECT_EQ(id_text(groups[i].id), id_text(again[i].id)) << groups[i].name;
        ids.insert(id_text(groups[i].id));
        names.insert(groups[i].name);
        // The ID of a listed group is the ID its name looks up to.
        host::bindery_object found;
        ASSERT_EQ(host::find_object(groups[i].name, 2, found), host::shell_ok) << groups[i].name;
        EXPECT_EQ(id_text(found.id), id_text(groups[i].id)) << groups[i].name;
    }
    // A set drops duplicates, so equal sizes prove that no two groups share an ID, or a name
    // below.
    EXPECT_EQ(ids.size(), groups.size()) << "group IDs must be distinct";
    EXPECT_EQ(names.size(), groups.size()) << "each group listed once";

    const group* primary = getgrgid(getgid());
    ASSERT_NE(primary, nullptr);
    ASSERT_FALSE(groups.empty());
    // The primary group of the process has to come first in the list.
    EXPECT_EQ(groups.front().name, upper(primary->gr_name));
    EXPECT_TRUE(names.contains("ADMIN"));
    EXPECT_FALSE(names.contains("TEACHERS"));
    // The place of ADMIN is checked only if the host has no group of that name, as it could then
    // be listed among the system's groups.
    if (!getgrnam("admin") && !getgrnam("ADMIN")) {
        EXPECT_EQ(groups.back().name, "ADMIN");
    }
}

TEST_F(identity_test, configured_group_ids_do_not_depend_on_the_member) {
    net.reconfigure("[[group]]\nname = \"CLASS7\"\nmembers = [\"" + account_name() + "\"]\n");
    host::bindery_object user, group;
    ASSERT_EQ(host::current_user(user), host::shell_ok);
    std::vector<host::bindery_object> groups;
    ASSERT_EQ(host::groups_of(user, groups), host::shell_ok);
    // This lookup names no user, so an ID equal to the one in the user's list cannot depend on the
    // member.
    ASSERT_EQ(host::find_object("CLASS7", 2, group), host::shell_ok);
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.back().name, "CLASS7");
    EXPECT_EQ(id_text(groups.back().id), id_text(group.id));
    // The first byte is the highest, so this is the top bit of the whole ID.
    EXPECT_NE(group.id[0] & 0x80, 0) << "configured groups carry the high bit";
}

TEST_F(identity_test, volume_statistics_and_connection) {
    host::volume_info info;
    ASSERT_EQ(host::volume_statistics(1, info), host::shell_ok);
    EXPECT_EQ(info.name, "VOL1");
    EXPECT_GE(info.sectors_per_block, 1);
    EXPECT_GT(info.total_blocks, 0u);
    EXPECT_LE(info.free_blocks, info.total_blocks);
    EXPECT_FALSE(info.removable);
    // Volume 1 is the last one here: numbers on both sides of the range are refused.
    EXPECT_EQ(host::volume_statistics(2, info), host::shell_invalid);
    EXPECT_EQ(host::volume_statistics(-1, info), host::shell_invalid);

    int number = 0;
    ASSERT_EQ(host::connection_number(number), host::shell_ok);
    EXPECT_EQ(number, 3);
    // With 0 as the second argument there is no connection number to report.
    net.reconfigure("", 0);
    EXPECT_EQ(host::connection_number(number), host::shell_no_connection);
}

// Who the user is outside a user namespace: its uid_map says what each ID
// stands for one level out; only the initial namespace maps every ID to
// itself.
TEST(account, UidMapsMapOutAndTellTheInitialNamespace) {
    struct map_case {
        const char* name;
        const char* map;
        uid_t inside;
        std::optional<uid_t> outside;
        bool initial;
    };
    // A map line holds the first ID inside, the first ID outside and a count. In "second extent",
    // 70 lies in the range from 1, so it maps to 100000 + 70 - 1 = 100069. Ten IDs from 0 end at
    // 9, so 10 is unmapped. The initial map must be a single line over the full range: one ID
    // short or a repeated line fails, though 0 still maps to 0.
    const map_case cases[] = {
        {"initial namespace", "         0          0 4294967295\n", 1000, 1000, true},
        {"unshare -r", "         0       1000          1\n", 0, 1000, false},
        {"unmapped ID", "         0       1000          1\n", 5, std::nullopt, false},
        {"second extent", "0 1000 1\n1 100000 65536\n", 70, 100069, false},
        {"end of an extent", "0 100000 10\n", 10, std::nullopt, false},
        {"identity but short", "0 0 4294967294\n", 0, 0, false},
        {"identity twice", "0 0 4294967295\n0 0 4294967295\n", 0, 0, false},
        {"junk", "0 zero 1\n", 0, std::nullopt, false},
        {"empty", "", 0, std::nullopt, false},
    };
    for (const map_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::map_uid_out(c.map, c.inside), c.outside);
        EXPECT_EQ(host::is_initial_uid_map(c.map), c.initial);
    }
}

TEST(account, ThisProcessIsItsRealUser) {
    // Inside a user namespace the outer user can differ from getuid(), so the comparisons below
    // would not hold.
    if (!host::is_initial_uid_map(read_host_file("/proc/self/uid_map")))
        GTEST_SKIP() << "the tests run in a user namespace";
    const host::account& me = host::this_account();
    EXPECT_EQ(me.uid, getuid());
    EXPECT_EQ(me.root, getuid() == 0);
    EXPECT_EQ(host::owner_outside(getuid()), getuid());
}

}  // namespace
