// zepalopt and zepapup in a real terminal under tmux (a server socket of its
// own): keys typed while the terminal is too small, and the terminal's
// modes after every way a program ends. Skipped when tmux is missing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "host/shell/shell.h"
#include "kit/pane_program.h"
#include "kit/roster_record.h"
#include "kit/temp_network.h"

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
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
        host::bindery_object user;
        ASSERT_EQ(host::current_user(user), 0);
        net = std::make_unique<temp_network>("[bindery]\nsupervisor = \"" + user.name + "\"\n");
        write_host_file(net->at("sys/CLASSES/G3/ART/ART.ITM"), "01Art Class^");
        write_host_file(net->at("sys/CLASSES/G3/ART/ART.USE"),
                        roster_record_line("ZANE, ZOE", "ZZ", "001"));
        write_host_file(net->at("sys/LOGIN/AUTOLOG/autolog"), requests);
        write_host_file(net->at("sys/CAT/ZEPITEMS.ITM"), "FILTER\r\n");
        write_host_file(net->at("sys/CAT/ALLITEMS.ZEP"),
                        "MATH1\r\n  Math Skills^grade 3^W:\\APPS\\MATH\r\n");
        tmux = "env -u TMUX tmux -L " + shell_quoted("zepterm-" + std::to_string(getpid())) +
               " -f /dev/null";
    }
    void TearDown() override {
        if (net) end_pane_program(net->at("pid"));
        if (!tmux.empty()) run_output(tmux + " kill-server 2>/dev/null");
        net.reset();
    }

    // Starts `program` (a command line) in an 80 x 25 pane of terminal type
    // `term` and waits for `shown`; when it ends, the pane shows its exit
    // code.
    void start(const std::string& program, const std::string& term, const std::string& shown) {
        const std::string pid_file = net->at("pid");
        const std::string command = "cd " + shell_quoted(net->at("sys")) + "; echo $$ > " +
                                    shell_quoted(pid_file) +
                                    "; exec env LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=" + term +
                                    " ZEPNET=" + shell_quoted(net->config_path) + " " + program;
        // No core files from the signals that dump one.
        const std::string pane =
            "ulimit -c 0; sh -c " + shell_quoted(command) + "; echo EXIT=$?; sleep 60";
        // One session for all: its server would end with its last session,
        // and a new one started meanwhile could meet the server ending.
        if (started) {
            std::remove(pid_file.c_str());
            run_output(tmux + " respawn-pane -k -t pane " + shell_quoted(pane));
        } else {
            run_output(tmux + " new-session -d -s pane -x 80 -y 25 " + shell_quoted(pane));
            started = true;
        }
        ASSERT_TRUE(shows(shown)) << "waiting for " << shown << "\n" << screen();
    }
    void start_zepalopt(const std::string& term) {
        start("D=G3 C=ART ID=TEACH01 " + shell_quoted(ZEP_BIN_ZEPALOPT) + " 'SYS:\\LOGIN\\AUTOLOG'",
              term, "Login Class Automatically");
    }
    void start_zepapup(const std::string& term) {
        start(shell_quoted(ZEP_BIN_ZEPAPUP) + " 'SYS:\\CAT' 'SYS:\\CAT' 'SYS:\\CAT'", term,
              "Identify Program Type");
    }

    std::string screen() { return run_output(tmux + " capture-pane -p -t pane"); }
    std::string row(int number) {
        std::istringstream in(screen());
        std::string line;
        for (int r = 1; r <= number && std::getline(in, line); ++r) {
            if (r == number) return line;
        }
        return "";
    }
    // alternate screen, cursor shown, keypad mode: "0 1 0" on a terminal
    // given back.
    std::string modes() {
        return run_output(tmux +
                          " display-message -p -t pane '#{alternate_on} #{cursor_flag} "
                          "#{keypad_flag}'");
    }
    void send(const std::string& key) {
        run_output(tmux + " send-keys -t pane " + shell_quoted(key));
        // Each key on its own, as typed: the list drops keys typed ahead.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
    void resize(int columns, int rows) {
        run_output(tmux + " resize-window -t pane -x " + std::to_string(columns) + " -y " +
                   std::to_string(rows));
    }
    template <class Fn>
    bool wait_for(Fn done) {
        for (int i = 0; i < 400; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }
    bool shows(const std::string& text) {
        return wait_for([&] { return screen().find(text) != std::string::npos; });
    }
    std::string pid() {
        std::string id;
        std::ifstream(net->at("pid")) >> id;
        return id;
    }

    std::unique_ptr<temp_network> net;
    std::string tmux;
    bool started = false;
};

// Through the frame writer (tmux-256color) and through curses (screen).
TEST_F(programs_tmux, keys_typed_while_the_terminal_is_too_small_are_dropped) {
    for (const std::string term : {"tmux-256color", "screen"}) {
        start_zepalopt(term);
        resize(60, 20);
        ASSERT_TRUE(shows("This one has 60 x 20. Please enlarge it.")) << term << "\n" << screen();
        for (const char* key : {"Down", "Down", "Down", "Enter"}) send(key);
        // Time for a key that got through to act.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_TRUE(read_host_file(net->at("sys/LOGIN/AUTOLOG/autolog")) == requests)
            << term << ": the request file was changed";
        resize(80, 25);
        // The menu comes back whole, its bar where it was.
        ASSERT_TRUE(wait_for([&] {
            return row(1).find(frame_corner) != std::string::npos &&
                   row(2).find("Art Class") != std::string::npos &&
                   row(15).find("Stop Automatic Login") != std::string::npos;
        })) << term
            << "\n"
            << screen();
        EXPECT_EQ(screen().find("Please enlarge it"), std::string::npos) << term << "\n"
                                                                         << screen();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(screen().find("is cancelled."), std::string::npos) << term << "\n" << screen();
        EXPECT_TRUE(read_host_file(net->at("sys/LOGIN/AUTOLOG/autolog")) == requests)
            << term << ": the request file was changed";
        // Keys act again once the screen shows.
        for (const char* key : {"Down", "Down", "Down", "Enter"}) send(key);
        EXPECT_TRUE(shows("is cancelled.")) << term << "\n" << screen();
        EXPECT_TRUE(read_host_file(net->at("sys/LOGIN/AUTOLOG/autolog")) ==
                    std::string(100 * 54, ' '))
            << term << ": the requests were not blanked";
        write_host_file(net->at("sys/LOGIN/AUTOLOG/autolog"), requests);
    }
}

// Every way out gives the cursor back, with the main screen and the keypad
// mode: the program's own exit, the signals that end it through its exit
// steps, Ctrl-Break's fatal message, and the signals that end it at once.
TEST_F(programs_tmux, cursor_shown_after_every_way_out) {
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
                    run_output("kill -" + std::to_string(way.signal) + " " + pid());
                }
                ASSERT_TRUE(shows("EXIT=" + std::to_string(way.status))) << what << "\n"
                                                                         << screen();
                EXPECT_EQ(modes(), "0 1 0\n") << what;
                EXPECT_EQ(screen().find(frame_corner), std::string::npos) << what;
            }
        }
        // Ctrl-Break ends zepalopt with a message and a key wait, after the
        // terminal was given back.
        start_zepalopt(term);
        run_output("kill -INT " + pid());
        ASSERT_TRUE(shows("Press any key")) << term << "\n" << screen();
        EXPECT_EQ(modes(), "0 1 0\n") << term << " Ctrl-Break";
        send("Enter");
        ASSERT_TRUE(shows("EXIT=3")) << term << "\n" << screen();
        EXPECT_EQ(modes(), "0 1 0\n") << term << " Ctrl-Break";
    }
}

}  // namespace
