// The access check in whole runs: who is admitted, what a refused user sees
// and what the security log holds afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "apup/screens/texts.h"
#include "host/dos/dos_file.h"
#include "host/testmachine/test_backend.h"
#include "sys/access_check.h"
#include "utility_fixture.h"

using namespace apup_test;

namespace {

class access_run : public utility_run {};

// Ends an admitted run by pressing Esc once the menu shows; a refused run gets an empty step list
// instead, because it never reaches the menu.
const std::vector<step> leave_at_menu = {{"Identify Program Type", keys::esc}};

TEST_F(access_run, AdmittedUsers) {
    struct admit_case {
        const char* name;
        std::string bindery;
    };
    const std::string me = login_name();
    std::string many_groups;
    // CLASS0 to CLASS39 come before ADMIN in the configuration, so a check that gives up after a
    // limited number of the user's groups would miss the one that counts.
    for (int g = 0; g < 40; ++g)
        many_groups +=
            "[[group]]\nname = \"CLASS" + std::to_string(g) + "\"\nmembers = [\"" + me + "\"]\n";
    const std::string admin_group = "[[group]]\nname = \"ADMIN\"\nmembers = [\"" + me + "\"]\n";
    std::string lower = me;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const admit_case cases[] = {
        {"supervisor name in lower case", "[bindery]\nsupervisor = \"" + lower + "\"\n"},
        {"member of ADMIN among other groups", "[[group]]\nname = \"STAFF\"\nmembers = [\"" + me +
                                                   "\"]\n[[group]]\nname = \"ADMIN\"\n"
                                                   "members = [\"" +
                                                   me + "\"]\n"},
        {"member of ADMIN after 40 other groups", many_groups + admin_group},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make_network(c.bindery);
        write_item_file("");
        EXPECT_EQ(run(leave_at_menu), 0);
        EXPECT_FALSE(host_file_exists(host("sys/LOGIN/AUTOLOG/ZEPSEC.LOG")));
    }
}

// Both attempts run on the same network, so the second has to append to the log that the first one
// created and marked read only and hidden.
TEST_F(access_run, RefusedUserIsToldAndLoggedTwice) {
    make_network(
        "[bindery]\nsupervisor = \"SOMEONE-ELSE\"\n[[group]]\nname = \"ADMIN\"\n"
        "members = [\"SOMEONE-ELSE\"]\n");
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(run({}), 0);
        EXPECT_NE(host::dump_text_row(1).find("You are not authorized to run this program."),
                  std::string::npos);
        EXPECT_EQ(host::cell_char(2, 1), ' ');  // the line feed and the space of the text
    }
    EXPECT_FALSE(saw("Identify Program Type"));
    const std::string log = read_host_file(host("sys/LOGIN/AUTOLOG/ZEPSEC.LOG"));
    // Day and month may have one digit, but the time fields have two. regex_match has to cover the
    // whole log, so entry + entry accepts exactly two entries with nothing before, between or
    // after them.
    const std::string entry = "On [0-9]{1,2}/[0-9]{1,2}/[0-9]{4} at [0-9]{2}:[0-9]{2}:[0-9]{2} " +
                              login_name() +
                              " attempted unauthorized access to: \r\n"
                              "Install Program Updates Utility\r\n";
    EXPECT_TRUE(std::regex_match(log, std::regex(entry + entry))) << log;
    std::uint8_t attributes = 0;
    ASSERT_EQ(host::get_file_attributes(sys::security_log_path, attributes), host::dos_ok);
    EXPECT_EQ(attributes & (host::attr_read_only | host::attr_hidden),
              host::attr_read_only | host::attr_hidden);
}

// The log's folder is written by every user: a link planted as ZEPSEC.LOG
// made a refused user append the entry to another class's roster and set
// read only and hidden on it. Now nothing goes through a link there.
TEST_F(access_run, LinkPlantedAsTheSecurityLogIsNotWrittenThrough) {
    make_network("[bindery]\nsupervisor = \"SOMEONE-ELSE\"\n");
    const std::string roster = host("sys/CLASSES/G3/ART/ART.USE");
    const std::string log = host("sys/LOGIN/AUTOLOG/ZEPSEC.LOG");
    struct planted_case {
        const char* name;
        std::string target;  // what ZEPSEC.LOG leads to
    };
    // The targets are relative to the link's own folder: two levels up from sys/LOGIN/AUTOLOG is
    // sys. The second target does not exist, so opening the link for creation would make NEW.USE
    // appear.
    const planted_case cases[] = {
        {"link to a roster", "../../CLASSES/G3/ART/ART.USE"},
        {"link to a roster not there yet", "../../CLASSES/G3/ART/NEW.USE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text and the cleared attributes are set again for each case, so that a change made
        // in the first case cannot hide or cause one in the second.
        write_host_file(roster, "the roster");
        ASSERT_EQ(host::set_file_attributes("SYS:\\CLASSES\\G3\\ART\\ART.USE", 0), host::dos_ok);
        // This removes the link itself and not the roster it leads to; on the first pass there is
        // nothing to remove, which is no error.
        std::filesystem::remove(log);
        std::filesystem::create_symlink(c.target, log);
        EXPECT_EQ(run({}), 0);
        EXPECT_NE(host::dump_text_row(1).find("You are not authorized to run this program."),
                  std::string::npos);
        EXPECT_EQ(read_host_file(roster), "the roster");
        EXPECT_FALSE(host_file_exists(host("sys/CLASSES/G3/ART/NEW.USE")));
        std::uint8_t attributes = 0;
        ASSERT_EQ(host::get_file_attributes("SYS:\\CLASSES\\G3\\ART\\ART.USE", attributes),
                  host::dos_ok);
        EXPECT_EQ(attributes, 0);
    }
}

// Day and month stay unpadded while the time is padded to two digits: 9, 5, 7 becomes 09:05:07.
TEST(access_check, RefusalEntryIsTwoLines) {
    EXPECT_EQ(sys::refusal_entry("Install Program Updates Utility", "USER1", 2026, 3, 3, 9, 5, 7),
              "On 3/3/2026 at 09:05:07 USER1 attempted unauthorized access to: \r\n"
              "Install Program Updates Utility\r\n");
}

}  // namespace
