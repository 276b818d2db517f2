// zepalopt in a real terminal under tmux (its own server socket): a class
// assigned, sorted both ways, one station edited, saved, logged in and
// stopped; and SIGTERM in the list. Skipped when tmux is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "kit/pane_program.h"
#include "kit/temp_network.h"
#include "run_fixture.h"

#ifndef ZEP_BIN_ZEPALOPT
#define ZEP_BIN_ZEPALOPT ""
#endif

namespace {

const std::string frame_corner = "\xE2\x95\x94";

class zepalopt_tmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ZEP_BIN_ZEPALOPT).empty()) GTEST_SKIP() << "zepalopt is not built";
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
        tmux = "env -u TMUX tmux -L " + shell_quoted("zepalopt-" + std::to_string(getpid())) +
               " -f /dev/null";
        write_host_file(net.at("sys/CLASSES/G3/ART/ART.ITM"), "01Art Class^");
        write_host_file(net.at("sys/CLASSES/G3/ART/ART.USE"), students);
    }
    void TearDown() override {
        end_pane_program(net.at("pid"));
        if (!tmux.empty()) run_output(tmux + " kill-server 2>/dev/null");
    }

    void start() {
        const std::string pid_file = net.at("pid");
        const std::string program =
            "cd " + shell_quoted(net.at("sys")) + "; echo $$ > " + shell_quoted(pid_file) +
            "; exec env LANG=C.UTF-8 LC_ALL=C.UTF-8 ZEPNET=" + shell_quoted(net.config_path) +
            " D=G3 C=ART ID=TEACH01 " + shell_quoted(ZEP_BIN_ZEPALOPT) + " 'SYS:\\LOGIN\\AUTOLOG'";
        const std::string pane =
            "sh -c " + shell_quoted(program) + "; echo EXIT=$?; stty -a; sleep 60";
        run_output(tmux + " new-session -d -s alopt -x 80 -y 25 " + shell_quoted(pane));
        expect_shown("Login Class Automatically");
    }
    std::string screen() { return run_output(tmux + " capture-pane -p -t alopt"); }
    std::string row(int number) {
        std::istringstream in(screen());
        std::string line;
        for (int r = 1; r <= number && std::getline(in, line); ++r) {
            if (r == number) return line;
        }
        return "";
    }
    void send(const std::string& key) {
        run_output(tmux + " send-keys -t alopt " + shell_quoted(key));
        // Each key on its own, as typed: the list drops keys typed ahead.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    void type(const std::string& text) {
        for (char c : text) send(std::string(1, c));
    }
    template <class Fn>
    bool wait_for(Fn done) {
        for (int i = 0; i < 100; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }
    void expect_shown(const std::string& text) {
        ASSERT_TRUE(wait_for([&] { return screen().find(text) != std::string::npos; }))
            << "waiting for " << text << "\n"
            << screen();
    }
    std::string pid() {
        std::string id;
        std::ifstream(net.at("pid")) >> id;
        return id;
    }

    temp_network net;
    std::string tmux;
    const std::string students = roster_record_line("ZANE, ZOE", "ZZ", "   ") +
                                 roster_record_line("ADAMS, AL", "AA", "   ") +
                                 roster_record_line("MOORE, MO", "MM", "   ");
};

TEST_F(zepalopt_tmux, AssignSortEditSaveLoginAndStop) {
    start();
    EXPECT_NE(row(1).find(frame_corner), std::string::npos) << screen();
    EXPECT_NE(row(2).find("Art Class"), std::string::npos) << screen();
    EXPECT_NE(row(9).find("Set Time Duration"), std::string::npos) << screen();
    EXPECT_NE(row(15).find("Stop Automatic Login"), std::string::npos) << screen();

    send("Down");
    send("Enter");
    expect_shown("What is the first workstation?");
    type("005");
    send("Tab");
    type("003");
    send("F10");
    expect_shown("[F2]=Sort WS");
    EXPECT_NE(row(5).find("ZANE, ZOE                005"), std::string::npos) << screen();
    send("F3");
    expect_shown("ADAMS, AL                006");
    EXPECT_NE(row(5).find("ADAMS, AL"), std::string::npos) << screen();
    send("F2");
    ASSERT_TRUE(wait_for([&] { return row(5).find("ZANE, ZOE") != std::string::npos; }))
        << screen();
    send("Down");
    send("F4");
    type("009 ");
    send("F10");
    expect_shown("ADAMS, AL                009");
    send("F10");
    expect_shown("Login Class Automatically");
    const std::string saved = read_host_file(net.at("sys/CLASSES/G3/ART/ART.USE"));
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
    ASSERT_TRUE(wait_for([&] { return screen().find("EXIT=0") != std::string::npos; })) << screen();
    EXPECT_EQ(screen().find(frame_corner), std::string::npos) << "the screen was given back";
    EXPECT_EQ(read_host_file(net.at("sys/LOGIN/AUTOLOG/autolog")), std::string(50 * 108, ' '));
}

TEST_F(zepalopt_tmux, SigtermInTheListRestoresTheTerminalAndKeepsTheRoster) {
    start();
    send("Down");
    send("Enter");
    expect_shown("What is the first workstation?");
    send("F10");
    expect_shown("[F2]=Sort WS");
    run_output("kill -TERM " + pid());
    ASSERT_TRUE(wait_for([&] { return screen().find("EXIT=143") != std::string::npos; }))
        << screen();
    const std::string settings = screen();
    EXPECT_EQ(settings.find(frame_corner), std::string::npos) << "the screen was given back";
    EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("-echo "), std::string::npos) << settings;
    EXPECT_EQ(read_host_file(net.at("sys/CLASSES/G3/ART/ART.USE")), students);
}

}  // namespace
