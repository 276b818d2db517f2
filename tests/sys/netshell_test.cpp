/*
 * Runs the shell calls of sys against a temporary network whose configuration puts the account
 * running the tests into the group ADMIN. The expected values come from the host layer where it
 * can be asked directly, such as semaphores, objects and groups, so the two layers are held
 * against each other. Where the network's setup matters, a test reconfigures it and looks again.
 */
#include "sys/netshell.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "host/shell/shell.h"
#include "kit/temp_network.h"

using namespace sys;

namespace {

// Upper-cases just a to z, whatever the locale; the result is compared with the name that the
// connection reports.
std::string account_name() {
    std::string name = getpwuid(getuid())->pw_name;
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

std::string admin_group() {
    return "[[group]]\nname = \"ADMIN\"\nmembers = [\"" + account_name() + "\"]\n";
}

// The network is a member, so it stands before SetUp asks for the current user. If there is none,
// the failed ASSERT keeps the test body from running.
struct netshell_test : ::testing::Test {
    temp_network net{admin_group()};
    host::bindery_object user;
    void SetUp() override {
        const auto me = host::current_user();
        ASSERT_TRUE(me);
        user = *me;
    }
};

TEST_F(netshell_test, OpenSemaphoreRestoresTheCallersBuffer) {
    // The ten bytes are the name, its zero, a '#' and the literal's own zero. Comparing all of
    // them also shows a change behind the end of the name.
    char name[] = "ZEPAPPL\0#";
    const std::string before(name, sizeof name);
    semaphore_handle h;
    ASSERT_EQ(open_semaphore(name, 1, h), host::shell_ok);
    EXPECT_EQ(std::string(name, sizeof name), before);
    EXPECT_TRUE(h.high != 0 || h.low != 0);

    // The halves make up the host's handle.
    int value = -1, opens = -1;
    // The semaphore was opened with the value 1, so a wait of 0 succeeds at once and leaves 0,
    // with one open counted.
    ASSERT_EQ(wait_semaphore(h, 0), host::shell_ok);
    ASSERT_EQ(examine_semaphore(h, value, opens), host::shell_ok);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(opens, 1);
    // The high half is widened before the shift, so it moves up as an unsigned 32-bit number.
    EXPECT_EQ(host::semaphore_examine(std::uint32_t{h.high} << 16 | h.low, value, opens),
              host::shell_ok);
    EXPECT_EQ(signal_semaphore(h), host::shell_ok);
    EXPECT_EQ(close_semaphore(h), host::shell_ok);
    // The handle is spent after the first close, so a second one is refused.
    EXPECT_EQ(close_semaphore(h), host::shell_invalid);

    // 128 characters are too many for a name. The two zeros end it and add one byte behind, and
    // the buffer must be unchanged after a refusal as well.
    std::string too_long(128, 'L');
    too_long += std::string(2, '\0');
    const std::string long_before = too_long;
    EXPECT_EQ(open_semaphore(too_long.data(), 1, h), host::shell_invalid);
    EXPECT_EQ(too_long, long_before);
}

TEST_F(netshell_test, VolumeCountsInTheShellsWords) {
    struct volume_case {
        const char* what;
        host::volume_info info;
        volume_reply reply;
    };
    // Built by a function: GCC 12 at -O3 takes the strings of an aggregate
    // in an array for uninitialised (a false -Wmaybe-uninitialized).
    const auto volume = [](std::uint32_t total, std::uint32_t free, std::uint32_t entries,
                           std::uint32_t free_entries, const char* name, bool removable) {
        host::volume_info info;
        info.sectors_per_block = 8;
        info.total_blocks = total;
        info.free_blocks = free;
        info.total_entries = entries;
        info.free_entries = free_entries;
        info.name = name;
        info.removable = removable;
        return info;
    };
    const auto reply = [](std::uint16_t sectors, std::uint32_t total, std::uint32_t free,
                          std::uint32_t entries, std::uint32_t free_entries, const char* name,
                          bool removable) {
        return volume_reply{sectors, total, free, entries, free_entries, name, removable};
    };
    // The large case multiplies the block size by four and divides both block counts by four:
    // 0x18000 free blocks become 0x6000. Entry counts above 0xFFFF, here 70000 and 0x12345, are
    // held at 0xFFFF, and the name of 18 letters is cut to 15.
    const volume_case cases[] = {
        {"small", volume(1000, 500, 2000, 100, "SYS", false),
         reply(8, 1000, 500, 2000, 100, "SYS", false)},
        // 0x30000 blocks of 8 sectors become 0xC000 blocks of 32; entries clamp.
        {"large", volume(0x30000, 0x18000, 70000, 0x12345, "ABCDEFGHIJKLMNOPQR", true),
         reply(32, 0xC000, 0x6000, 0xFFFF, 0xFFFF, "ABCDEFGHIJKLMNO", true)},
        {"no sectors", volume(10, 5, 1, 1, "VOL1", false), reply(8, 10, 5, 1, 1, "VOL1", false)},
    };
    for (const auto& c : cases) {
        const volume_reply got = shell_volume(c.info);
        EXPECT_EQ(got.sectors_per_block, c.reply.sectors_per_block) << c.what;
        EXPECT_EQ(got.total_blocks, c.reply.total_blocks) << c.what;
        EXPECT_EQ(got.free_blocks, c.reply.free_blocks) << c.what;
        EXPECT_EQ(got.total_entries, c.reply.total_entries) << c.what;
        EXPECT_EQ(got.free_entries, c.reply.free_entries) << c.what;
        EXPECT_EQ(got.name, c.reply.name) << c.what;
        EXPECT_EQ(got.removable, c.reply.removable) << c.what;
    }

    // Volume numbers start at 0, which is SYS; number 2 is refused on this network.
    const auto sys_volume = volume_statistics(0);
    ASSERT_TRUE(sys_volume);
    EXPECT_EQ(sys_volume->name, "SYS");
    EXPECT_EQ(volume_statistics(2).code(), host::shell_invalid);
}

TEST_F(netshell_test, ConnectionNumberAndInformation) {
    // The network gives this station connection 3 by default. Information is expected for that
    // number, while 4 and 0 are refused.
    EXPECT_EQ(connection_number(), 3);
    const auto info = connection_information(3);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->id, user.id);
    // Type 1 is a user, as in the group_ids calls below; groups are looked up with type 2.
    EXPECT_EQ(info->type, 1);
    EXPECT_EQ(info->name, account_name());
    EXPECT_EQ(connection_information(4).code(), host::shell_invalid);
    EXPECT_EQ(connection_information(0).code(), host::shell_invalid);

    // With 0 as the connection the station has no number, and then 3 is refused too.
    net.reconfigure(admin_group(), 0);
    EXPECT_EQ(connection_number(), 0);
    EXPECT_FALSE(connection_information(3));
}

TEST_F(netshell_test, ObjectIdAndGroups) {
    const auto admin = host::find_object("ADMIN", 2);
    // The name is given in lower case and must still find the object called ADMIN.
    const auto id = bindery_object_id(2, "admin");
    ASSERT_TRUE(admin && id);
    EXPECT_EQ(*id, admin->id);

    // Starts again from the ADMIN group, so 40 classes make at least 41 groups, which the check
    // for more than 40 relies on.
    std::string config = admin_group();
    for (int g = 0; g < 40; ++g)
        config += "[[group]]\nname = \"CLASS" + std::to_string(g) + "\"\nmembers = [\"" +
                  account_name() + "\"]\n";
    net.reconfigure(config);
    const auto groups = host::groups_of(user);
    ASSERT_TRUE(groups);
    ASSERT_GT(groups->size(), 40u);
    std::vector<host::object_id> expected;
    // The ids are compared in the order in which the host lists the groups, not as a set.
    for (const auto& group : *groups) expected.push_back(group.id);
    const auto ids = group_ids(1, user.name);
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, expected);
}

TEST_F(netshell_test, FailedLookUps) {
    // The calls are made while the table is built, so code already holds the result and the loop
    // just compares.
    struct failing {
        const char* what;
        host::shell_code code;
        host::shell_code expected;
    };
    // One character more than the 47 that a name may have. A bad name is reported as invalid, a
    // well-formed but unknown one as no object.
    const std::string too_long(48, 'N');
    const failing cases[] = {
        {"no such group", bindery_object_id(2, "NOBODY_ZEP").code(), host::shell_no_object},
        {"empty name", bindery_object_id(2, "").code(), host::shell_invalid},
        {"name longer than 47", bindery_object_id(2, too_long).code(), host::shell_invalid},
        {"groups of nobody", group_ids(1, "NOBODY_ZEP").code(), host::shell_no_object},
        {"groups of an empty name", group_ids(1, "").code(), host::shell_invalid},
    };
    for (const auto& c : cases) EXPECT_EQ(c.code, c.expected) << c.what;
}

TEST_F(netshell_test, MakeShareableResults) {
    // Written through the host path; the calls below reach the same file as F:\DATA.ZEP.
    write_host_file(net.at("sys/DATA.ZEP"), "x");
    struct shareable_case {
        const char* path;
        host::dos_error result;
    };
    const shareable_case cases[] = {
        {"F:\\DATA.ZEP", host::dos_ok},
        {"F:\\MISSING.ZEP", host::dos_file_not_found},
        {"F:\\NODIR\\DATA.ZEP", host::dos_path_not_found},
        {"Q:\\DATA.ZEP", host::dos_ok},  // invalid drive: not passed on
    };
    for (const auto& c : cases) EXPECT_EQ(make_shareable(c.path), c.result) << c.path;
    const auto attributes = file_attributes("F:\\DATA.ZEP");
    ASSERT_TRUE(attributes);
    // Tests the one bit, since other attributes may be set beside it.
    EXPECT_NE(*attributes & host::attr_shareable, 0);
    EXPECT_EQ(file_attributes("F:\\MISSING.ZEP").code(), host::dos_file_not_found);
}

}  // namespace
