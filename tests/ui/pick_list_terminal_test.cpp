// The pick list and the field editor in a real terminal: the demo program
// run under tmux, driven with send-keys and checked with capture-pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/kit/temp_network.h"

namespace {

#ifdef ZEP_BIN_ZEPPICK

std::string run_command(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
            out.append(chunk, n);
        pclose(pipe);
    }
    return out;
}

class tmux_session {
  public:
    explicit tmux_session(const std::string& program) {
        socket_ = "zeppick-test-" + std::to_string(getpid());
        run_command(tmux() + " new-session -d -x 80 -y 25 -s main 'env LANG=C.UTF-8 " + program +
                    "' 2>&1");
    }
    ~tmux_session() { run_command(tmux() + " kill-server 2>/dev/null"); }

    void keys(const std::string& args) { run_command(tmux() + " send-keys -t main " + args); }
    std::string screen() { return run_command(tmux() + " capture-pane -p -t main 2>/dev/null"); }
    std::string cursor() {
        return run_command(tmux() + " display -p -t main '#{cursor_x},#{cursor_y}'");
    }
    // The screen once it shows `text`, or the last screen after a few seconds.
    std::string wait_for(const std::string& text) {
        std::string shown;
        for (int i = 0; i < 100; ++i) {
            shown = screen();
            if (shown.find(text) != std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return shown;
    }
    std::string line(int row) {  // counted from 1
        const std::string all = screen();
        std::size_t start = 0;
        for (int r = 1; r < row && start != std::string::npos; ++r)
            start = all.find('\n', start) + 1;
        return all.substr(start, all.find('\n', start) - start);
    }

  private:
    std::string tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
    std::string socket_;
};

bool have_tmux() {
    return std::system("tmux -V >/dev/null 2>&1") == 0;
}

TEST(pick_list_terminal, list_of_400_lines_and_a_form_field) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    temp_network net;
    // Sorted by first letter: "Apple 001" ... with fifteen or so lines per letter.
    std::string text;
    int m_line = 0, mo_line = 0;
    for (int i = 0; i < 400; ++i) {
        const char letter = static_cast<char>('A' + i * 26 / 400);
        const char second = static_cast<char>('a' + i % 26);
        char entry[32];
        std::snprintf(entry, sizeof entry, "%c%cline %03d\r\n", letter, second, i + 1);
        if (letter == 'M' && m_line == 0) m_line = i + 1;
        if (letter == 'M' && second >= 'o' && mo_line == 0) mo_line = i + 1;
        text += entry;
    }
    const std::string file = net.at("lines.txt");
    write_host_file(file, text);

    tmux_session tmux(std::string(ZEP_BIN_ZEPPICK) + " " + file);
    ASSERT_NE(tmux.wait_for("Highlighted Item 1 of 400").find("Highlighted Item 1 of 400"),
              std::string::npos)
        << tmux.screen();

    struct step {
        const char* keys;
        std::string shown;
    };
    const std::string m_position = "Highlighted Item " + std::to_string(m_line) + " of 400";
    const std::string mo_position = "Highlighted Item " + std::to_string(mo_line) + " of 400";
    const step steps[] = {
        {"PageDown", "Highlighted Item 20 of 400"},  // 19 rows under the title line
        {"End", "Highlighted Item 400 of 400"},
        {"Home", "Highlighted Item 1 of 400"},
        {"m", m_position},
        {"o", mo_position},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.keys);
        tmux.keys(s.keys);
        EXPECT_NE(tmux.wait_for(s.shown).find(s.shown), std::string::npos) << tmux.screen();
    }

    // The form: End, two characters, Home, insert mode, two more.
    tmux.keys("Enter");
    tmux.wait_for("Text of the line:");
    tmux.keys("End");
    tmux.keys("' x'");
    tmux.keys("Home");
    tmux.keys("IC");
    tmux.keys("AB");
    char edited[40];
    std::snprintf(edited, sizeof edited, "[ABMoline %03d x ", mo_line);
    EXPECT_NE(tmux.wait_for(edited).find(edited), std::string::npos) << tmux.screen();
    EXPECT_NE(tmux.line(10).find(edited), std::string::npos) << tmux.line(10);
    EXPECT_EQ(tmux.cursor(), "14,9\n");  // field column 13, cell 3, counted from 0
    tmux.keys("F10");
    char kept[40];
    std::snprintf(kept, sizeof kept, "ABMoline %03d x", mo_line);
    EXPECT_NE(tmux.wait_for(kept).find(kept), std::string::npos) << tmux.screen();
    tmux.keys("Escape");
}

#endif

}  // namespace
