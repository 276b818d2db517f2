/*
 * Draws sample messages on the patterned screen and compares each box with a picture cell for
 * cell, using the helpers of message_test. A case fills the screen, takes a snapshot, shows the
 * message, checks box and surroundings with expect_box, then removes the message. The snapshot has
 * to come before show, because it is both what the cells around the box must still hold and what
 * removal must bring back. The last test calls golden_width alone, without a screen.
 */
#include <gtest/gtest.h>

#include "message_fixture.h"
#include "ui/message_layout.h"

using namespace ui;

namespace {

// left and top are the frame's upper-left corner, counted from 1; the box size follows from
// picture.
struct example {
    const char* name;
    std::string text;
    char escape;
    char kind;
    int left, top;
    std::uint8_t attribute;
    std::vector<std::string> picture;
};

// 15 text cells, 3 blanks on each side and 2 frame cells make 23 columns by 5 rows. Centred on 80
// x 25 that starts at column (80 - 23) / 2 + 1 = 29 and row (25 - 5) / 2 + 1 = 11.
const std::vector<std::string> please_wait = {
    "╔═════════════════════╗", "║                     ║", "║   Please Wait ...   ║",
    "║                     ║", "╚═════════════════════╝",
};

// Expected positions must change with the picture: example 3 is 35 x 11 and starts at 23, 8. In
// example 4 the bottom line, 25 characters once its double blank becomes one, sets the text width.
std::vector<example> examples() {
    return {
        {"1 Please Wait (markup)", "Please Wait ...", '$', 'N', 29, 11, 0x30, please_wait},
        {"1 Please Wait (plain)", "Please Wait ...", ' ', 'N', 29, 11, 0x30, please_wait},
        {"2 Invalid drive",
         "Invalid drive letter entered. $b [Esc]=Continue $b",
         '$',
         'E',
         29,
         10,
         0x4F,
         {
             "╔═════════════════════╗",
             "║                     ║",
             "║   Invalid drive     ║",
             "║   letter entered.   ║",
             "║                     ║",
             "║   [Esc]=Continue    ║",
             "╚═════════════════════╝",
         }},
        {"3 Special re-installation",
         "This program requires special re-installation. $n$n Must stop Install Program Updates "
         "and perform special re-installation. $b [Esc]=Continue $b",
         '$',
         'W',
         23,
         8,
         0x0E,
         {
             "╔═════════════════════════════════╗",
             "║                                 ║",
             "║   This program requires         ║",
             "║   special re-installation.      ║",
             "║                                 ║",
             "║   Must stop Install Program     ║",
             "║   Updates and perform special   ║",
             "║   re-installation.              ║",
             "║                                 ║",
             "║         [Esc]=Continue          ║",
             "╚═════════════════════════════════╝",
         }},
        {"4 Insert diskette",
         "Insert diskette # 2 in drive A$b[Esc]=Exit  [F10]=Continue$b",
         '$',
         'N',
         24,
         10,
         0x30,
         {
             "╔═══════════════════════════════╗",
             "║                               ║",
             "║   Insert diskette # 2 in      ║",
             "║   drive A                     ║",
             "║                               ║",
             "║   [Esc]=Exit [F10]=Continue   ║",
             "╚═══════════════════════════════╝",
         }},
        {"5 Class Login Requested",
         "Class Login Requested.$b[Esc]=Exit$b",
         '$',
         'n',
         29,
         10,
         0x30,
         {
             "╔═════════════════════╗",
             "║                     ║",
             "║   Class Login       ║",
             "║   Requested.        ║",
             "║                     ║",
             "║     [Esc]=Exit      ║",
             "╚═════════════════════╝",
         }},
        {"6 Help with title and centred section",
         "$tIdentify Program Type$t Programs (Courseware) $cOffice Applications$c "
         "$b[F1]=Help [Esc]=Exit$b",
         '$',
         'H',
         26,
         9,
         0x20,
         {
             "╔═══════════════════════════╗",
             "║   Identify Program Type   ║",
             "║                           ║",
             "║   Programs (Courseware)   ║",
             "║    Office Applications    ║",
             "║                           ║",
             "║                           ║",
             "║   [F1]=Help [Esc]=Exit    ║",
             "╚═══════════════════════════╝",
         }},
    };
}

using message_examples = message_test;

TEST_F(message_examples, worked_examples_cell_for_cell) {
    for (const example& e : examples()) {
        fill_screen();
        const std::string before = screen_chars_and_attributes();
        show(e.text, e.escape, e.kind);
        expect_box(e.picture, e.left, e.top, e.attribute, before, e.name);
        remove_message(screen);
        EXPECT_EQ(changed_cell(before), "") << e.name << ": restored";
        // An empty console means the markup gave no diagnostic.
        EXPECT_TRUE(machine->console.empty()) << e.name << ": " << machine->console;
    }
}

TEST_F(message_examples, anchored_placements) {
    struct anchored {
        const char* letters;
        int left, top;
    };
    // The 23 x 5 box goes beside column 40, row 12: with N it covers rows 7 to 11, just above;
    // with SE it starts at 41, 13. SW and ws agree, so order and case of the letters do not matter
    // there.
    for (const anchored& a :
         {anchored{"N", 28, 7}, anchored{"", 28, 9}, anchored{"SW", 17, 13}, anchored{"ws", 17, 13},
          anchored{"SE", 41, 13}, anchored{"NE", 41, 7}}) {
        fill_screen();
        const std::string before = screen_chars_and_attributes();
        set_message_position(screen, a.letters, 40, 12);
        show("Please Wait ...", '$', 'N');
        expect_box(please_wait, a.left, a.top, 0x30, before, a.letters);
        remove_message(screen);
        show("Please Wait ...", '$', 'N');  // the anchor served one box only
        expect_box(please_wait, 29, 11, 0x30, before, "after the anchored box");
        remove_message(screen);
    }
}

TEST(message_golden_width, reference_values) {
    struct g_case {
        int n, t, l, g;
    };
    // golden_width(15, 0, 0) is 10 although the 15-character message above is drawn with 15 text
    // cells, so the lower bound of a box is applied outside this function.
    const g_case cases[] = {
        {11, 0, 0, 9},    {15, 0, 0, 10},   {16, 0, 0, 11},  {25, 1, 0, 14},  {30, 1, 0, 15},
        {40, 0, 0, 15},   {100, 1, 0, 23},  {118, 1, 2, 28}, {200, 0, 2, 31}, {500, 0, 0, 43},
        {1000, 2, 4, 69}, {1200, 0, 0, 65}, {0, 1, 1, 0},
    };
    for (const g_case& c : cases) {
        EXPECT_EQ(golden_width(c.n, c.t, c.l), c.g) << "N=" << c.n << " T=" << c.t << " L=" << c.l;
    }
    // Either neighbour passes, so the test does not depend on which way the calculation rounds.
    const int near_whole = golden_width(512, 1, 0);
    EXPECT_TRUE(near_whole == 45 || near_whole == 46) << near_whole;
}

}  // namespace
