// The refusal in a real terminal under tmux (a server socket of its own): an
// ordinary user whose configuration does not count is told so before the
// screen comes, and the refusal stays readable after the program has given
// the terminal back. Skipped without tmux, setpriv or root.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kit/pane_program.h"
#include "kit/temp_network.h"

namespace {

namespace fs = std::filesystem;

const std::string ignored_line = "zepapup: supervisor and groups of the configuration ignored: ";
const std::string refusal = "You are not authorized to run this program.";

class access_tmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1 && command -v setpriv >/dev/null 2>&1") !=
            0)
            GTEST_SKIP() << "tmux or setpriv is missing";
        if (getuid() != 0) GTEST_SKIP() << "runs as root, to act as another user";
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
        tmux = "env -u TMUX tmux -L " + shell_quoted("zepaccess-" + std::to_string(getpid())) +
               " -f /dev/null";
    }
    void TearDown() override {
        if (net) end_pane_program(net->at("pid"));
        if (!tmux.empty()) run_output(tmux + " kill-server 2>/dev/null");
        net.reset();
    }
    void start() {
        const std::string program =
            "echo $$ > " + shell_quoted(net->at("pid")) +
            "; exec setpriv --reuid=65534 --regid=65534 --clear-groups env LANG=C.UTF-8 "
            "LC_ALL=C.UTF-8 ZEPNET=" +
            shell_quoted(net->config_path) + " " + shell_quoted(ZEP_BIN_ZEPAPUP) +
            " 'SYS:\\CAT' 'SYS:\\CAT' 'SYS:\\CAT'";
        const std::string pane = "sh -c " + shell_quoted(program) + "; echo EXIT=$?; sleep 60";
        run_output(tmux + " new-session -d -s access -x 80 -y 25 " + shell_quoted(pane));
    }
    std::string screen() { return run_output(tmux + " capture-pane -p -t access"); }
    bool shows(const std::string& text) {
        for (int i = 0; i < 1200; ++i) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::unique_ptr<temp_network> net;
    std::string tmux;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(access_tmux, RefusalStaysReadableAfterTheScreen) {
    start();
    ASSERT_TRUE(shows(refusal)) << screen();
    run_output(tmux + " send-keys -t access Enter");  // ends the refusal's wait
    ASSERT_TRUE(shows("EXIT=0")) << screen();
    // Each message whole, at the start of a line of its own, in order.
    const std::vector<std::string> lines = lines_of(screen());
    std::size_t ignored_at = lines.size(), refusal_at = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(ignored_line, 0) == 0 && ignored_at == lines.size()) ignored_at = i;
        if (lines[i] == refusal) refusal_at = i;
    }
    ASSERT_LT(ignored_at, lines.size()) << screen();
    ASSERT_LT(refusal_at, lines.size()) << screen();
    EXPECT_LT(ignored_at, refusal_at) << screen();
    EXPECT_EQ(screen().find("\xE2\x95\x94"), std::string::npos) << "the screen was given back";
}

}  // namespace
