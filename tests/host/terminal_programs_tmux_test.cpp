// zepalopt and zepapup in a real terminal under tmux (a server socket of its
// own): keys typed while the terminal is too small, and the terminal's
// modes after every way a program ends. Skipped when tmux is missing.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "host/shell/shell.h"
#include "kit/pane_program.h"
#include "kit/roster_record.h"
#include "kit/temp_network.h"
#include "kit/tmux_pane.h"

#ifndef ZEP_BIN_ZEPALOPT
#define ZEP_BIN_ZEPALOPT ""
#endif
#ifndef ZEP_BIN_ZEPAPUP
#define ZEP_BIN_ZEPAPUP ""
#endif

namespace {

const std::string frame_corner = "\xE2\x95\x94";

// The first request slot taken, the other 99 blank: a request file that
// "Stop Automatic Login" would blank.
const std::string requests = std::string(54, 'Q') + std::string(99 * 54, ' ');

class programs_tmux : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::string(ZEP_BIN_ZEPALOPT).empty() || std::string(ZEP_BIN_ZEPAPUP).empty())
            GTEST_SKIP() << "the programs are not built";
        if (!tmux_pane::available()) GTEST_SKIP() << "tmux is missing";
        const auto user = host::current_user();
        ASSERT_TRUE(user);
        net = std::make_unique<temp_network>("[bindery]\nsupervisor = \"" + user->name + "\"\n");
        write_host_file(net->at("sys/CLASSES/G3/ART/ART.ITM"), "01Art Class^");
        write_host_file(net->at("sys/CLASSES/G3/ART/ART.USE"),
                        roster_record_line("ZANE, ZOE", "ZZ", "001"));
        write_host_file(net->at("sys/LOGIN/AUTOLOG/autolog"), requests);
        write_host_file(net->at("sys/CAT/ZEPITEMS.ITM"), "FILTER\r\n");
        write_host_file(net->at("sys/CAT/ALLITEMS.ZEP"),
                        "MATH1\r\n  Math Skills^grade 3^W:\\APPS\\MATH\r\n");
        pane.set_pid_file(net->at("pid"));
    }
    void TearDown() override {
        pane.stop();
        net.reset();
    }

    // Starts `program` (a command line) in an 80 x 25 pane of terminal type
    // `term` and waits for `shown`; when it ends, the pane shows its exit
    // code.
    void start(const std::string& program, const std::string& term, const std::string& shown) {
        pane_options options;
        options.settings_after_exit = false;
        // No core files from the signals that dump one.
        options.no_core_files = true;
        options.directory = net->at("sys");
        const std::string command = "env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=" + term +
                                    " ZEPNET=" + shell_quoted(net->config_path) + " " + program;
        // One session for all: its server would end with its last session,
        // and a new one started meanwhile could meet the server ending.
        if (started) {
            pane.respawn(command, options);
        } else {
            pane.start(command, options);
            started = true;
        }
        ASSERT_TRUE(shows(shown)) << "waiting for " << shown << "\n" << pane.screen();
    }
    void start_zepalopt(const std::string& term) {
        start("D=G3 C=ART ID=TEACH01 " + shell_quoted(ZEP_BIN_ZEPALOPT) + " 'SYS:\\LOGIN\\AUTOLOG'",
              term, "Login Class Automatically");
    }
    void start_zepapup(const std::string& term) {
        start(shell_quoted(ZEP_BIN_ZEPAPUP) + " 'SYS:\\CAT' 'SYS:\\CAT' 'SYS:\\CAT'", term,
              "Identify Program Type");
    }

    // alternate screen, cursor shown, keypad mode: "0 1 0" on a terminal
    // given back.
    std::string modes() {
        return pane.tmux(
            "display-message -p -t pane '#{alternate_on} #{cursor_flag} "
            "#{keypad_flag}'");
    }
    void send(const std::string& key) {
        pane.send(key);
        // Each key on its own, as typed: the list drops keys typed ahead.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    void resize(int columns, int rows) {
        pane.tmux("resize-window -t pane -x " + std::to_string(columns) + " -y " +
                  std::to_string(rows));
    }
    // Polls of 50 ms: up to 20 seconds for a screen to show.
    static constexpr int tries = 400;
    bool shows(const std::string& text) { return pane.shows(text, tries); }

    std::unique_ptr<temp_network> net;
    tmux_pane pane{"zepterm", "pane"};
    bool started = false;
};

// Through the frame writer (tmux-256color) and through curses (screen).
TEST_F(programs_tmux, KeysTypedWhileTheTerminalIsTooSmallAreDropped) {
    for (const std::string term : {"tmux-256color", "screen"}) {
        start_zepalopt(term);
        resize(60, 20);
        ASSERT_TRUE(shows("This one has 60 x 20. Please enlarge it.")) << term << "\n"
                                                                       << pane.screen();
        for (const char* key : {"Down", "Down", "Down", "Enter"}) send(key);
        // Time for a key that got through to act.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(read_host_file(net->at("sys/LOGIN/AUTOLOG/autolog")) == requests)
            << term << ": the request file was changed";
        resize(80, 25);
        // The menu comes back whole, its bar where it was.
        ASSERT_TRUE(pane.wait_for(
            [&] {
                return pane.row(1).find(frame_corner) != std::string::npos &&
                       pane.row(2).find("Art Class") != std::string::npos &&
                       pane.row(15).find("Stop Automatic Login") != std::string::npos;
            },
            tries))
            << term << "\n"
            << pane.screen();
        EXPECT_EQ(pane.screen().find("Please enlarge it"), std::string::npos) << term << "\n"
                                                                              << pane.screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(pane.screen().find("is cancelled."), std::string::npos) << term << "\n"
                                                                          << pane.screen();
        EXPECT_TRUE(read_host_file(net->at("sys/LOGIN/AUTOLOG/autolog")) == requests)
            << term << ": the request file was changed";
        // Keys act again once the screen shows.
        for (const char* key : {"Down", "Down", "Down", "Enter"}) send(key);
        EXPECT_TRUE(shows("is cancelled.")) << term << "\n" << pane.screen();
        EXPECT_TRUE(read_host_file(net->at("sys/LOGIN/AUTOLOG/autolog")) ==
                    std::string(100 * 54, ' '))
            << term << ": the requests were not blanked";
        write_host_file(net->at("sys/LOGIN/AUTOLOG/autolog"), requests);
    }
}

// Every way out gives the cursor back, with the main screen and the keypad
// mode: the program's own exit, the signals that end it through its exit
// steps, Ctrl-Break's fatal message, and the signals that end it at once.
TEST_F(programs_tmux, CursorShownAfterEveryWayOut) {
    struct way_out {
        const char* name;
        int signal;  // 0: the Esc key
        int status;
    };
    const way_out ways[] = {
        {"Esc", 0, 0},
        {"SIGTERM", SIGTERM, 128 + SIGTERM},
        {"SIGHUP", SIGHUP, 128 + SIGHUP},
        {"SIGQUIT", SIGQUIT, 128 + SIGQUIT},
        {"SIGUSR1", SIGUSR1, 128 + SIGUSR1},
        {"SIGPIPE", SIGPIPE, 128 + SIGPIPE},
        {"SIGFPE sent", SIGFPE, 128 + SIGFPE},
        {"SIGSEGV", SIGSEGV, 128 + SIGSEGV},
        {"SIGABRT", SIGABRT, 128 + SIGABRT},
    };
    for (const std::string term : {"tmux-256color", "screen"}) {
        for (const bool alopt : {true, false}) {
            const std::string program = alopt ? "zepalopt" : "zepapup";
            for (const way_out& way : ways) {
                const std::string what = program + " " + term + " " + way.name;
                if (alopt) {
                    start_zepalopt(term);
                } else {
                    start_zepapup(term);
                }
                if (way.signal == 0) {
                    send("Escape");
                } else {
                    run_output("kill -" + std::to_string(way.signal) + " " + pane.pid());
                }
                ASSERT_TRUE(shows("EXIT=" + std::to_string(way.status))) << what << "\n"
                                                                         << pane.screen();
                EXPECT_EQ(modes(), "0 1 0\n") << what;
                EXPECT_EQ(pane.screen().find(frame_corner), std::string::npos) << what;
            }
        }
        // Ctrl-Break ends zepalopt with a message and a key wait, after the
        // terminal was given back.
        start_zepalopt(term);
        run_output("kill -INT " + pane.pid());
        ASSERT_TRUE(shows("Press any key")) << term << "\n" << pane.screen();
        EXPECT_EQ(modes(), "0 1 0\n") << term << " Ctrl-Break";
        send("Enter");
        ASSERT_TRUE(shows("EXIT=3")) << term << "\n" << pane.screen();
        EXPECT_EQ(modes(), "0 1 0\n") << term << " Ctrl-Break";
    }
}

}  // namespace
