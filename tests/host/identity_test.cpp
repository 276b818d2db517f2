/*
 * Compares the bindery's view of users and groups with the host's account database and with the
 * groups written in the configuration. The fixture puts the account running the tests into one
 * configured group and leaves it out of another, so membership can be seen both ways. Object IDs
 * are compared as hex text, which makes a mismatch readable. Volume figures, the connection number
 * and the reading of user namespace maps are checked as well.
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

// Changes ASCII letters only, whatever the locale; other bytes pass through as they are.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The real user ID needs an entry in the account database, since its name is read straight from
// the result.
std::string account_name() {
    return upper(getpwuid(getuid())->pw_name);
}

// Four bytes, first one first, give 8 hex digits, which fit the buffer with the closing zero. A
// user ID of 1000 reads "000003E8".
std::string id_text(const host::object_id& id) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X", id[0], id[1], id[2], id[3]);
    return text;
}

// The configuration is built at run time because ADMIN must contain whichever account runs the
// tests, while TEACHERS must not.
struct identity_test : ::testing::Test {
    temp_network net{
        "[bindery]\nsupervisor = \"duxmrvgpqp\"\n\n"
        "[[group]]\nname = \"ADMIN\"\nmembers = [\"" +
        account_name() +
        "\"]\n\n"
        "[[group]]\nname = \"TEACHERS\"\nmembers = [\"SOMEONE\"]\n"};
};

TEST_F(identity_test, CurrentUserIsTheRealUserWhateverTheEnvironment) {
    const uid_t uid = getuid();
    struct saved_variable {
        const char* name;
        std::string value;
        // Tells a variable that was unset from one that was empty, so that the former is removed
        // again and not set to "".
        bool was_set;
    };
    std::vector<saved_variable> saved;
    for (const char* name : {"USER", "LOGNAME"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? value : "", value != nullptr});
        // A lookup that relied on the environment would now return INTRUDER.
        setenv(name, "INTRUDER", 1);
    }
    const auto me = host::current_user();
    ASSERT_TRUE(me);
    const host::bindery_object& user = *me;
    EXPECT_EQ(user.name, account_name());
    EXPECT_EQ(user.type, 1);
    // The object ID of a user is the user ID with its highest byte first: 1000 becomes 0, 0, 3,
    // 232.
    const host::object_id expected = {
        static_cast<std::uint8_t>(uid >> 24), static_cast<std::uint8_t>(uid >> 16),
        static_cast<std::uint8_t>(uid >> 8), static_cast<std::uint8_t>(uid)};
    EXPECT_EQ(id_text(user.id), id_text(expected));
    // The configuration has this name in lower case; it comes back in upper case.
    EXPECT_EQ(host::supervisor_name(), "DUXMRVGPQP");
    for (const auto& v : saved) {
        if (v.was_set)
            setenv(v.name, v.value.c_str(), 1);
        else
            unsetenv(v.name);
    }
}

TEST_F(identity_test, FindObjectByNameAndType) {
    const auto me = host::current_user();
    ASSERT_TRUE(me);
    const host::bindery_object& user = *me;
    struct lookup {
        std::string name;
        std::uint16_t type;
        host::shell_code result;
    };
    const std::string lower_name = getpwuid(getuid())->pw_name;
    // Type 1 is a user and type 2 a group, and a name is found only under its own type: ADMIN as a
    // user and the account under type 7 both fail. Case does not matter in the question, and the
    // answer is in upper case.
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
        const auto found = host::find_object(c.name, c.type);
        EXPECT_EQ(found.code(), c.result) << c.name << " type " << c.type;
        // A failed lookup holds no object, so the checks below must be skipped.
        if (!found) continue;
        EXPECT_EQ(found->type, c.type) << c.name;
        EXPECT_EQ(found->name, upper(c.name)) << c.name;
        if (c.type == 1) {
            EXPECT_EQ(id_text(found->id), id_text(user.id)) << c.name;
        }
    }
}

TEST_F(identity_test, GroupsAreOsGroupsThenConfiguredOnesWithStableIds) {
    const auto me = host::current_user();
    ASSERT_TRUE(me);
    const host::bindery_object& user = *me;
    const auto listed = host::groups_of(user);
    // Asked twice to show that the order and the IDs are the same from one call to the next.
    const auto listed_again = host::groups_of(user);
    ASSERT_TRUE(listed && listed_again);
    const std::vector<host::bindery_object>& groups = *listed;
    const std::vector<host::bindery_object>& again = *listed_again;
    ASSERT_EQ(groups.size(), again.size());

    std::set<std::string> ids, names;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].type, 2);
        EXPECT_EQ(id_text(groups[i].id), id_text(again[i].id)) << groups[i].name;
        ids.insert(id_text(groups[i].id));
        names.insert(groups[i].name);
        // The ID of a listed group is the ID its name looks up to.
        const auto found = host::find_object(groups[i].name, 2);
        ASSERT_TRUE(found) << groups[i].name;
        EXPECT_EQ(id_text(found->id), id_text(groups[i].id)) << groups[i].name;
    }
    // A set drops duplicates, so a smaller size means that two groups share an ID.
    EXPECT_EQ(ids.size(), groups.size()) << "group IDs must be distinct";
    EXPECT_EQ(names.size(), groups.size()) << "each group listed once";

    const group* primary = getgrgid(getgid());
    ASSERT_NE(primary, nullptr);
    ASSERT_FALSE(groups.empty());
    // The primary group comes first in the list.
    EXPECT_EQ(groups.front().name, upper(primary->gr_name));
    EXPECT_TRUE(names.contains("ADMIN"));
    EXPECT_FALSE(names.contains("TEACHERS"));
    // ADMIN is sure to stand last only if the host has no group of that name. If it has one, the
    // name may come from the host's groups, which are listed earlier.
    if (!getgrnam("admin") && !getgrnam("ADMIN")) {
        EXPECT_EQ(groups.back().name, "ADMIN");
    }
}

TEST_F(identity_test, ConfiguredGroupIdsDoNotDependOnTheMember) {
    // Replaces the fixture's configuration, so CLASS7 is now the only configured group.
    net.reconfigure("[[group]]\nname = \"CLASS7\"\nmembers = [\"" + account_name() + "\"]\n");
    const auto me = host::current_user();
    ASSERT_TRUE(me);
    const host::bindery_object& user = *me;
    const auto groups = host::groups_of(user);
    const auto group = host::find_object("CLASS7", 2);
    ASSERT_TRUE(groups && group);
    ASSERT_FALSE(groups->empty());
    EXPECT_EQ(groups->back().name, "CLASS7");
    // One ID comes from the member's list and the other from a lookup by name with no user
    // involved; both must agree.
    EXPECT_EQ(id_text(groups->back().id), id_text(group->id));
    // The top bit of the first byte marks an ID as coming from the configuration.
    EXPECT_NE(group->id[0] & 0x80, 0) << "configured groups carry the high bit";
}

TEST_F(identity_test, VolumeStatisticsAndConnection) {
    const auto info = host::volume_statistics(1);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "VOL1");
    EXPECT_GE(info->sectors_per_block, 1);
    EXPECT_GT(info->total_blocks, 0u);
    EXPECT_LE(info->free_blocks, info->total_blocks);
    EXPECT_FALSE(info->removable);
    // Volumes count from 0 and VOL1 is number 1, so 2 is the first number past the end.
    EXPECT_EQ(host::volume_statistics(2).code(), host::shell_invalid);
    EXPECT_EQ(host::volume_statistics(-1).code(), host::shell_invalid);

    const auto number = host::connection_number();
    ASSERT_TRUE(number);
    EXPECT_EQ(*number, 3);
    // With 0 as the connection, the call reports an error and does not return 0 as a number.
    net.reconfigure("", 0);
    EXPECT_EQ(host::connection_number().code(), host::shell_no_connection);
}

// Who the user is outside a user namespace: its uid_map says what each ID
// stands for one level out; only the initial namespace maps every ID to
// itself.
TEST(account, UidMapsMapOutAndTellTheInitialNamespace) {
    struct map_case {
        const char* name;
        const char* map;
        uid_t inside;
        // Empty when no line of the map covers the ID.
        std::optional<uid_t> outside;
        bool initial;
    };
    // A line holds the first ID inside, the first ID outside and the length. In "second extent" 70
    // lies 69 past the start at 1, which gives 100000 + 69. A length of 10 from 0 covers 0 to 9,
    // so 10 is unmapped. Only a single identity line of the full length 4294967295 counts as the
    // initial namespace; one less, or the line given twice, does not.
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
    // In a user namespace the ID outside can differ from getuid(), so the equalities below would
    // not hold there.
    if (!host::is_initial_uid_map(read_host_file("/proc/self/uid_map")))
        GTEST_SKIP() << "the tests run in a user namespace";
    const host::account& me = host::this_account();
    EXPECT_EQ(me.uid, getuid());
    EXPECT_EQ(me.root, getuid() == 0);
    // The initial namespace maps each ID to itself, so the owner seen from outside is the same
    // number.
    EXPECT_EQ(host::owner_outside(getuid()), getuid());
}

}  // namespace
