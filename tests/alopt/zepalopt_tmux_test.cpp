// zepalopt in a real terminal under tmux (its own server socket): a class
// assigned, sorted both ways, one station edited, saved, logged in and
// stopped; and SIGTERM in the list. Skipped when tmux is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "kit/pane_program.h"
#include "kit/temp_network.h"
#include "kit/tmux_pane.h"
#include "run_fixture.h"

#ifndef ZEP_BIN_ZEPALOPT
#define ZEP_BIN_ZEPALOPT ""
#endif

namespace {

// Looked for at the start to see the window drawn, and at the end to see that it is gone from the
// terminal.
const std::string frame_corner = "\xE2\x95\x94";

class zepalopt_tmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ZEP_BIN_ZEPALOPT).empty()) GTEST_SKIP() << "zepalopt is not built";
        // Checked before anything is written or started, as GTEST_SKIP returns from SetUp at once.
        if (!tmux_pane::available()) GTEST_SKIP() << "tmux is missing";
        write_host_file(net.at("sys/CLASSES/G3/ART/ART.ITM"), "01Art Class^");
        write_host_file(net.at("sys/CLASSES/G3/ART/ART.USE"), students);
    }

    void start() {
        pane_options in_sys;
        in_sys.directory = net.at("sys");
        // The variables go through env because the program runs in the pane's shell, not as a
        // child of this test. The quotes round the last argument keep its backslashes from that
        // shell.
        pane.start("env LANG=C.UTF-8 LC_ALL=C.UTF-8 ZEPNET=" + shell_quoted(net.config_path) +
                       " D=G3 C=ART ID=TEACH01 " + shell_quoted(ZEP_BIN_ZEPALOPT) +
                       " 'SYS:\\LOGIN\\AUTOLOG'",
                   in_sys);
        expect_shown("Login Class Automatically");
    }
    void send(const std::string& key) {
        pane.send(key);
        // Each key on its own, as typed: the list drops keys typed ahead.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    void type(const std::string& text) {
        for (char c : text) send(std::string(1, c));
    }
    void expect_shown(const std::string& text) {
        // A failed ASSERT returns from this helper only; the calling test records the failure and
        // carries on.
        ASSERT_TRUE(pane.shows(text)) << "waiting for " << text << "\n" << pane.screen();
    }

    temp_network net;
    tmux_pane pane{"zepalopt", "alopt", net.at("pid")};
    // The names are out of alphabetical order and the stations blank, so sorting by name moves
    // rows and numbers come only from the test.
    const std::string students = roster_record_line("ZANE, ZOE", "ZZ", "   ") +
                                 roster_record_line("ADAMS, AL", "AA", "   ") +
                                 roster_record_line("MOORE, MO", "MM", "   ");
};

TEST_F(zepalopt_tmux, AssignSortEditSaveLoginAndStop) {
    start();
    EXPECT_NE(pane.row(1).find(frame_corner), std::string::npos) << pane.screen();
    EXPECT_NE(pane.row(2).find("Art Class"), std::string::npos) << pane.screen();
    EXPECT_NE(pane.row(9).find("Set Time Duration"), std::string::npos) << pane.screen();
    EXPECT_NE(pane.row(15).find("Stop Automatic Login"), std::string::npos) << pane.screen();

    send("Down");
    send("Enter");
    expect_shown("What is the first workstation?");
    type("005");
    send("Tab");
    type("003");
    send("F10");
    expect_shown("[F2]=Sort WS");
    // Stations are handed out upwards in roster order: ZANE 005, ADAMS 006, MOORE 007.
    EXPECT_NE(pane.row(5).find("ZANE, ZOE                005"), std::string::npos) << pane.screen();
    send("F3");
    expect_shown("ADAMS, AL                006");
    EXPECT_NE(pane.row(5).find("ADAMS, AL"), std::string::npos) << pane.screen();
    send("F2");
    // The name is on the screen in either order, so the wait is for row 5 itself to change, not
    // for the text to appear.
    ASSERT_TRUE(pane.wait_for([&] { return pane.row(5).find("ZANE, ZOE") != std::string::npos; }))
        << pane.screen();
    // Sorted by station the list is ZANE, ADAMS, MOORE, so one step down edits ADAMS.
    send("Down");
    send("F4");
    type("009 ");
    send("F10");
    expect_shown("ADAMS, AL                009");
    send("F10");
    expect_shown("Login Class Automatically");
    // Read only once the menu is back, when the list has been left and its roster saved.
    const std::string saved = read_host_file(net.at("sys/CLASSES/G3/ART/ART.USE"));
    // A record takes 70 bytes with the station at offset 65, so the three stand at 65, 135 and
    // 205: ZANE, the edited ADAMS, then MOORE.
    EXPECT_EQ(saved.substr(65, 3), "005");
    EXPECT_EQ(saved.substr(70 + 65, 3), "009");
    EXPECT_EQ(saved.substr(140 + 65, 3), "007");

    send("Down");
    send("Enter");
    expect_shown("Requested.");
    send("Escape");
    send("Down");
    send("Enter");
    expect_shown("is cancelled.");
    send("Escape");
    send("Escape");
    ASSERT_TRUE(pane.shows("EXIT=0")) << pane.screen();
    EXPECT_EQ(pane.screen().find(frame_corner), std::string::npos) << "the screen was given back";
    // Cancelling leaves the request file at its full 5400 bytes, all blank, rather than empty or
    // removed.
    EXPECT_EQ(read_host_file(net.at("sys/LOGIN/AUTOLOG/autolog")), std::string(50 * 108, ' '));
}

TEST_F(zepalopt_tmux, SigtermInTheListRestoresTheTerminalAndKeepsTheRoster) {
    start();
    send("Down");
    send("Enter");
    expect_shown("What is the first workstation?");
    send("F10");
    expect_shown("[F2]=Sort WS");
    run_output("kill -TERM " + pane.pid());
    // 143 is 128 + 15, the shell's code for SIGTERM.
    ASSERT_TRUE(pane.shows("EXIT=143")) << pane.screen();
    const std::string settings = pane.screen();
    EXPECT_EQ(settings.find(frame_corner), std::string::npos) << "the screen was given back";
    // The blank in front matters: "-icanon", the setting switched off, would otherwise match too.
    EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
    // The blank behind keeps longer names such as "-echonl" from matching.
    EXPECT_EQ(settings.find("-echo "), std::string::npos) << settings;
    // Ending by signal from the list must not save: the file still has its blank stations.
    EXPECT_EQ(read_host_file(net.at("sys/CLASSES/G3/ART/ART.USE")), students);
}

}  // namespace
