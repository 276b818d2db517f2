// The refusal in a real terminal under tmux (a server socket of its own): an
// ordinary user whose configuration does not count is told so before the
// screen comes, and the refusal stays readable after the program has given
// the terminal back. Skipped without tmux, setpriv or root.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kit/other_user.h"
#include "kit/pane_program.h"
#include "kit/temp_network.h"
#include "kit/tmux_pane.h"

namespace {

namespace fs = std::filesystem;

const std::string ignored_line = "zepapup: supervisor and groups of the configuration ignored: ";
const std::string refusal = "You are not authorized to run this program.";

class access_tmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_pane::available() || std::system("command -v setpriv >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "tmux or setpriv is missing";
        if (getuid() != 0) GTEST_SKIP() << "runs as root, to act as another user";
        if (const std::string why = nobody_cannot_run(ZEP_BIN_ZEPAPUP); !why.empty())
            GTEST_SKIP() << why;
        // A configuration in the temporary folder, which others may write:
        // its supervisor counts for nobody.
        net = std::make_unique<temp_network>("[bindery]\nsupervisor = \"NOBODY\"\n");
        write_host_file(net->at("sys/CAT/ZEPITEMS.ITM"), "");
        write_host_file(net->at("sys/CAT/ALLITEMS.ZEP"), "");
        fs::create_directories(net->at("sys/SYSTEM/SEMAPHOR"));
        for (const char* open_to_all : {"", "sys", "sys/CAT", "vol1", "floppy", "zepnet.toml"})
            fs::permissions(net->at(open_to_all), fs::perms(0755));
        for (const char* writable : {"sys/LOGIN/AUTOLOG", "sys/SYSTEM/SEMAPHOR"})
            fs::permissions(net->at(writable), fs::perms(01777));
        // The semaphore folder's group is the group the network's users
        // share, so that the refused user's log entry gets written.
        if (chown(net->at("sys/SYSTEM/SEMAPHOR").c_str(), static_cast<uid_t>(-1), 65534) != 0)
            GTEST_SKIP() << "the semaphore folder's group cannot be set";
        pane.set_pid_file(net->at("pid"));
    }
    void start() {
        pane_options refusal_stays_on_screen;
        refusal_stays_on_screen.settings_after_exit = false;
        pane.start(
            "setpriv --reuid=65534 --regid=65534 --clear-groups env LANG=C.UTF-8 "
            "LC_ALL=C.UTF-8 ZEPNET=" +
                shell_quoted(net->config_path) + " " + shell_quoted(ZEP_BIN_ZEPAPUP) +
                " 'SYS:\\CAT' 'SYS:\\CAT' 'SYS:\\CAT'",
            refusal_stays_on_screen);
    }
    // Waits until `text` shows (up to a minute: a loaded machine is slow).
    bool shows(const std::string& text) { return pane.shows(text, 1200); }

    std::unique_ptr<temp_network> net;
    tmux_pane pane{"zepaccess", "access"};
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(access_tmux, RefusalStaysReadableAfterTheScreen) {
    start();
    ASSERT_TRUE(shows(refusal)) << pane.screen();
    pane.send("Enter");  // ends the refusal's wait
    ASSERT_TRUE(shows("EXIT=0")) << pane.screen();
    // Each message whole, at the start of a line of its own, in order.
    const std::vector<std::string> lines = lines_of(pane.screen());
    std::size_t ignored_at = lines.size(), refusal_at = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(ignored_line, 0) == 0 && ignored_at == lines.size()) ignored_at = i;
        if (lines[i] == refusal) refusal_at = i;
    }
    ASSERT_LT(ignored_at, lines.size()) << pane.screen();
    ASSERT_LT(refusal_at, lines.size()) << pane.screen();
    EXPECT_LT(ignored_at, refusal_at) << pane.screen();
    EXPECT_EQ(pane.screen().find("\xE2\x95\x94"), std::string::npos) << "the screen was given back";
    EXPECT_NE(read_host_file(net->at("sys/LOGIN/AUTOLOG/ZEPSEC.LOG")).find("NOBODY attempted"),
              std::string::npos);
}

}  // namespace
