// The pick list and the field editor in a real terminal: the demo program
// run under tmux, driven with send-keys and checked with capture-pane.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kit/temp_network.h"
#include "kit/tmux_pane.h"

namespace {

#ifdef ZEP_BIN_ZEPPICK

TEST(pick_list_terminal, list_of_400_lines_and_a_form_field) {
    if (!tmux_pane::available()) GTEST_SKIP() << "tmux is not installed";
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

    tmux_pane pane("zeppick-test", "main", net.at("pid"));
    pane_options options;
    options.settings_after_exit = false;
    pane.start("env LANG=C.UTF-8 " + std::string(ZEP_BIN_ZEPPICK) + " " + file, options);
    ASSERT_TRUE(pane.shows("Highlighted Item 1 of 400")) << pane.screen();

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
        pane.send(s.keys);
        EXPECT_TRUE(pane.shows(s.shown)) << pane.screen();
    }

    // The form: End, two characters, Home, insert mode, two more.
    pane.send("Enter");
    // What the form shows is checked once it is edited.
    static_cast<void>(pane.shows("Text of the line:"));
    pane.send("End");
    pane.send(" x");
    pane.send("Home");
    pane.send("IC");
    pane.send("AB");
    char edited[40];
    std::snprintf(edited, sizeof edited, "[ABMoline %03d x ", mo_line);
    EXPECT_TRUE(pane.shows(edited)) << pane.screen();
    EXPECT_NE(pane.row(10).find(edited), std::string::npos) << pane.row(10);
    EXPECT_EQ(pane.tmux("display -p -t main '#{cursor_x},#{cursor_y}'"),
              "14,9\n");  // field column 13, cell 3, counted from 0
    pane.send("F10");
    char kept[40];
    std::snprintf(kept, sizeof kept, "ABMoline %03d x", mo_line);
    EXPECT_TRUE(pane.shows(kept)) << pane.screen();
    pane.send("Escape");
}

#endif

}  // namespace
