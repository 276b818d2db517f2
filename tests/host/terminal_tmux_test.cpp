// The terminal front end end to end: the viewer runs in a real terminal
// under tmux (its own server socket), keys arrive through send-keys and the
// screen is read back with capture-pane. Skipped when tmux is missing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/pane_program.h"
#include "kit/tmux_pane.h"

#ifndef ZEP_BIN_ZEPVIEW
#define ZEP_BIN_ZEPVIEW ""
#endif

namespace {

namespace fs = std::filesystem;

// The code points of a UTF-8 line, so screen columns can be indexed.
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < line.size();) {
        const auto u = static_cast<unsigned char>(line[i]);
        // The lead byte gives the length: 0xE2 makes 3, so a box corner becomes one entry. Entry k
        // is then screen column k + 1, as long as each character is one column wide.
        const std::size_t n = u < 0x80 ? 1 : u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : 2;
        out.push_back(line.substr(i, n));
        i += n;
    }
    return out;
}

class tmux_viewer : public ::testing::Test {
  protected:
    void SetUp() override {
        // After a skip the test body does not run but TearDown() does, so the clean-up there must
        // cope with a pane that was not started.
        if (std::string(ZEP_BIN_ZEPVIEW).empty()) GTEST_SKIP() << "the viewer is not built";
        if (!tmux_pane::available()) GTEST_SKIP() << "tmux is missing";
        // Process id and test name keep tests that run at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() /
              ("zepview-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        pane.set_pid_file((dir / "pid").string());
    }

    void TearDown() override {
        // The program is stopped before the directory with its files goes. The error_code form of
        // remove_all() does not throw when a removal fails.
        pane.stop();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string write_file(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before the viewer gets the path.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }

    // Starts the viewer in an 80 x 25 pane; when it ends, the pane shows its
    // exit code and the terminal settings.
    void start(const std::string& args, const std::string& shown,
               const std::string& environment = "LANG=C.UTF-8 LC_ALL=C.UTF-8") {
        pane_options options;
        // No core files from the signals that dump one.
        options.no_core_files = true;
        // `args` goes to the shell as it is, so callers quote the file names in it. `environment`
        // is a list of NAME=value words for env, which is how single tests set TERM or NO_COLOR.
        pane.start("env " + environment + " ZEPNET=/nonexistent/zepnet.toml " +
                       shell_quoted(ZEP_BIN_ZEPVIEW) + " " + args,
                   options);
        // The box is up once its last line shows.
        ASSERT_TRUE(pane.shows(shown)) << pane.screen();
    }

    // The box's outer rectangle on the captured screen, by its corners.
    void expect_box(int left, int top, int right, int bottom) {
        // Rows and columns count from 1 and the edges are part of the box: 29, 11, 51, 15 is 23
        // columns by 5 rows. `top` must be at least 2, as the row above it is read too.
        const std::string corner_tl = "\xE2\x95\x94", corner_br = "\xE2\x95\x9D";
        auto at = [&](int row, int column) {
            // tmux drops trailing blanks from a captured row, so a column past its end reads as an
            // empty string instead of indexing outside the vector.
            const std::vector<std::string> c = cells(pane.row(row));
            return column <= static_cast<int>(c.size()) ? c[static_cast<std::size_t>(column - 1)]
                                                        : std::string();
        };
        EXPECT_EQ(at(top, left), corner_tl) << pane.screen();
        EXPECT_EQ(at(bottom, right), corner_br) << pane.screen();
        EXPECT_NE(at(top - 1, left), corner_tl);
        EXPECT_EQ(at(top, right), "\xE2\x95\x97");
        EXPECT_EQ(at(bottom, left), "\xE2\x95\x9A");
    }

    fs::path dir;
    // The second name is the session, which the raw tmux commands below address with "-t view".
    tmux_pane pane{"zeptest", "view"};
};

TEST_F(tmux_viewer, ShowsExample1AndEndsAtEsc) {
    start("-t N " + shell_quoted(write_file("WAIT.HLP", "Please Wait ...")), "Please Wait ...");
    expect_box(29, 11, 51, 15);
    EXPECT_NE(pane.row(13).find("Please Wait ..."), std::string::npos);
    pane.send("Escape");
    // Waiting for the exit code comes first; a screen read earlier could still show the box.
    ASSERT_TRUE(pane.shows("EXIT=0")) << pane.screen();
    EXPECT_EQ(pane.screen().find("\xE2\x95\x94"), std::string::npos) << "the screen was given back";
}

TEST_F(tmux_viewer, ShowsExample3) {
    start("-t W " +
              shell_quoted(write_file("REINST.HLP",
                                      "This program requires special re-installation. $n$n Must "
                                      "stop Install Program Updates and perform special "
                                      "re-installation. $b [Esc]=Continue $b")),
          "[Esc]=Continue");
    expect_box(23, 8, 57, 18);
    // This row comes from the middle of the paragraph, so it checks where the text was wrapped;
    // row 17 is the last one inside the bottom border.
    EXPECT_NE(pane.row(14).find("Updates and perform special"), std::string::npos) << pane.screen();
    EXPECT_NE(pane.row(17).find("[Esc]=Continue"), std::string::npos) << pane.screen();
}

TEST_F(tmux_viewer, KeysArriveAsKeyCodes) {
    start("-k " + shell_quoted(write_file("KEYS.HLP", "Keys $b[Esc]=Exit$b")), "[Esc]=Exit");
    struct key_case {
        const char* tmux_key;
        const char* code;
    };
    // These are not the words of the decoding table in the key tests: Enter shows as 000Dh, not
    // 1C0Dh, and Up as 4800h, not 48E0h.
    const key_case cases[] = {
        {"F1", "3B00h"},    {"F10", "4400h"}, {"C-Home", "7700h"},   {"BTab", "0F00h"},
        {"C-End", "7500h"}, {"Up", "4800h"},  {"PageDown", "5100h"}, {"Enter", "000Dh"},
        {"Tab", "0009h"},   {"C-c", "0003h"}, {"M-x", "2D00h"},      {"Home", "4700h"},
        {"DC", "5300h"},
    };
    for (const key_case& c : cases) {
        pane.send(c.tmux_key);
        // The viewer redraws in its own time, so the row is polled. No two keys here share a code,
        // so one left from the key before cannot pass for the new one.
        EXPECT_TRUE(pane.wait_for([&] { return pane.row(25).find(c.code) != std::string::npos; }))
            << c.tmux_key << ": " << pane.row(25);
    }
    pane.send("Escape");
    EXPECT_TRUE(pane.shows("EXIT=0")) << pane.screen();
}

TEST_F(tmux_viewer, TerminalRestoredAfterSigterm) {
    start(shell_quoted(write_file("HELP.HLP", "$tHelp$t Some help text.$b[Esc]=Exit$b")),
          "[Esc]=Exit");
    const std::string pid = pane.pid();
    ASSERT_FALSE(pid.empty());
    run_output("kill -TERM " + pid);
    // 143 is 128 + 15, the shell's status for a program ended by SIGTERM.
    ASSERT_TRUE(pane.shows("EXIT=143")) << pane.screen();
    const std::string settings = pane.screen();
    EXPECT_EQ(settings.find("\xE2\x95\x94"), std::string::npos) << "the screen was given back";
    // A setting that is off is listed with a minus. The leading space matters: "icanon" alone
    // would also be found inside "-icanon".
    EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("-icanon"), std::string::npos) << settings;
    // The trailing space keeps "-echonl" and "-echoprt", which are normal in cooked mode, from
    // matching.
    EXPECT_EQ(settings.find("-echo "), std::string::npos) << settings;
}

// Every signal that ends the program gives the terminal back (main screen,
// cursor shown, keypad mode off, cooked mode), and the program still ends
// by the signal, as the shell's status shows.
TEST_F(tmux_viewer, TerminalGivenBackOnEveryEndingSignal) {
    const std::string file = write_file("HELP.HLP", "$tHelp$t Some help text.$b[Esc]=Exit$b");
    for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGSEGV, SIGBUS, SIGABRT,
                    SIGRTMIN}) {
        start(shell_quoted(file), "[Esc]=Exit");
        const std::string pid = pane.pid();
        ASSERT_FALSE(pid.empty());
        run_output("kill -" + std::to_string(sig) + " " + pid);
        // Worked out from the number, as SIGRTMIN is a value the C library gives at run time;
        // SIGTERM's 15 would make 143.
        const std::string status = "EXIT=" + std::to_string(128 + sig);
        // The modes are read after the status shows, since the running viewer has the alternate
        // screen on.
        ASSERT_TRUE(pane.shows(status)) << sig << ": " << pane.screen();
        const std::string modes =
            pane.tmux("display-message -p -t view '#{alternate_on} #{cursor_flag} #{keypad_flag}'");
        EXPECT_EQ(modes, "0 1 0\n") << "signal " << sig << ": alternate screen, cursor, keypad";
        const std::string settings = pane.screen();
        EXPECT_EQ(settings.find("\xE2\x95\x94"), std::string::npos) << sig << ": " << settings;
        EXPECT_NE(settings.find(" icanon"), std::string::npos) << sig << ": " << settings;
        EXPECT_EQ(settings.find("-echo "), std::string::npos) << sig << ": " << settings;
        // The next start() creates a session of the same name, so this one has to go first.
        pane.tmux("kill-session -t view");
    }
}

// An ANSI terminal of 16 colours, or of 8 and bold, gets its frames from
// the frame writer, not from curses: the same screen, colours and keys.
TEST_F(tmux_viewer, FramesWrittenDirectlyShowTheSameScreen) {
    for (const char* term : {"TERM=xterm-256color", "TERM=xterm"}) {
        start("-k -t N " + shell_quoted(write_file("WAIT.HLP", "Please Wait ...")),
              "Please Wait ...", std::string("LANG=C.UTF-8 LC_ALL=C.UTF-8 ") + term);
        expect_box(29, 11, 51, 15);
        EXPECT_NE(pane.row(13).find("Please Wait ..."), std::string::npos) << pane.screen();
        // The notice's row: blue around the box, cyan inside it.
        const std::string row = pane.tmux("capture-pane -e -p -t view -S 12 -E 12");
        EXPECT_NE(row.find("44m"), std::string::npos) << term << ": blue background: " << row;
        EXPECT_NE(row.find("46m"), std::string::npos) << term << ": cyan notice: " << row;
        for (const char* key : {"F1", "Up", "F10"}) {
            pane.send(key);
            // The same codes as in KeysArriveAsKeyCodes, now with the frame writer drawing; the
            // three differ, so a stale one does not match.
            const std::string code = std::string(key) == "F1" ? "3B00h"
                                     : key[0] == 'U'          ? "4800h"
                                                              : "4400h";
            EXPECT_TRUE(pane.wait_for([&] { return pane.row(25).find(code) != std::string::npos; }))
                << term << " " << key << ": " << pane.row(25);
        }
        pane.send("Escape");
        ASSERT_TRUE(pane.shows("EXIT=0")) << pane.screen();
        EXPECT_EQ(pane.screen().find("\xE2\x95\x94"), std::string::npos)
            << term << ": the screen was given back";
        pane.tmux("kill-session -t view");
    }
}

TEST_F(tmux_viewer, CLocaleDrawsFramesWithoutUnicode) {
    start("-t N " + shell_quoted(write_file("WAIT.HLP", "Please Wait ...")), "Please Wait ...",
          "LANG=C LC_ALL=C");
    const std::vector<std::string> top = cells(pane.row(11));
    // Index 28 is column 29, the left edge of the box; a shorter row must stop the test before it
    // is indexed.
    ASSERT_GE(top.size(), 29u);
    // The terminal's line-drawing set (capture-pane shows its VT100 letters).
    EXPECT_EQ(top[28], "l") << pane.row(11);
    // In the VT100 line-drawing set "l" is the upper left corner and "x" the vertical line.
    EXPECT_EQ(cells(pane.row(12))[28], "x") << pane.row(12);
    for (char c : pane.screen()) EXPECT_NE(c, '?') << "no character fell back to garbage";
}

TEST_F(tmux_viewer, NoColourGetsTheMonochromeAdapter) {
    start("-t N " + shell_quoted(write_file("WAIT.HLP", "Please Wait ...")), "Please Wait ...",
          "LANG=C.UTF-8 LC_ALL=C.UTF-8 NO_COLOR=1");
    const std::string row = pane.tmux("capture-pane -e -p -t view -S 10 -E 10");
    EXPECT_NE(row.find("\x1b[7m"), std::string::npos) << "notices in reverse video: " << row;
    // The prefix would match any background from 40 to 47, such as "\x1b[44m".
    EXPECT_EQ(row.find("\x1b[4"), std::string::npos) << "no background colour: " << row;
}

// Through curses (vt100) and through the frame writer alike.
TEST_F(tmux_viewer, small_terminal_gets_a_message_until_enlarged) {
    for (const char* term : {"TERM=vt100", "TERM=screen", "TERM=xterm-256color"}) {
        start("-t N " + shell_quoted(write_file("WAIT.HLP", "Please Wait ...")), "Please Wait ...",
              std::string("LANG=C.UTF-8 LC_ALL=C.UTF-8 ") + term);
        // Each line of the message is cut at the terminal's width, so none
        // runs into the next.
        pane.tmux("resize-window -t view -x 30 -y 20");
        // The first line cut at 30 characters ends in a blank, which the capture drops, so 29 are
        // compared; the second fills all 30. The empty third row shows that nothing wrapped.
        EXPECT_TRUE(pane.wait_for([&] {
            return pane.row(1) == "This program needs a terminal" &&
                   pane.row(2) == "This one has 30 x 20. Please e" && pane.row(3).empty();
        })) << term
            << ": " << pane.screen();
        pane.tmux("resize-window -t view -x 60 -y 20");
        // The first line is exactly 60 characters long, so it just fits, and the size in the
        // second must follow the resize.
        EXPECT_TRUE(pane.wait_for([&] {
            return pane.row(1) == "This program needs a terminal of at least 80 x 25 characters" &&
                   pane.row(2) == "This one has 60 x 20. Please enlarge it.";
        })) << term
            << ": " << pane.screen();
        pane.tmux("resize-window -t view -x 80 -y 25");
        // Both are needed: the notice back in its row and the message gone from row 1.
        EXPECT_TRUE(pane.wait_for([&] {
            return pane.row(13).find("Please Wait ...") != std::string::npos &&
                   pane.row(1).find("This program") == std::string::npos;
        })) << term
            << ": " << pane.screen();
        expect_box(29, 11, 51, 15);
        pane.tmux("kill-session -t view");
    }
}

TEST_F(tmux_viewer, MarkupDiagnosticsShowAtTheCursor) {
    // The title is opened by $t and not closed by a second one, which brings up the message.
    start(shell_quoted(write_file("BAD.HLP", "$tTitle words$nBody text")), "ZEPMSG: $T expected");
    EXPECT_EQ(pane.screen().find("\xE2\x95\x94"), std::string::npos)
        << "the box waits for the keys";
    // The box is drawn after these two keys, and the message has to stay on row 2 beside it.
    pane.send("Enter");
    pane.send("Enter");
    EXPECT_TRUE(pane.shows("Body text")) << pane.screen();
    EXPECT_NE(pane.row(2).find("ZEPMSG: $T expected"), std::string::npos) << pane.screen();
}

}  // namespace
