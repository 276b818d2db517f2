/*
 * Shows marked-up message texts on a simulated text screen and compares the cells read back with
 * the expected box. Tables drive the tests: broken markup with its console diagnostics, layout,
 * parameters and box placement. The fixture's show draws the box, and box_lines then computes
 * where a centred box of the expected size must lie, so size and centring are checked along with
 * the words. Where a case needs a fresh screen, machine has to be set again from fresh_screen,
 * because the console text is read through it.
 */
#include <gtest/gtest.h>

#include "message_fixture.h"

using namespace ui;

namespace {

class message_markup : public message_test {
  protected:
    // The box's text rows (inside the frame, without the three-blank
    // margins), for a centred box of `lines` lines and text width `w`.
    static std::vector<std::string> box_lines(int lines, int w) {
        // The box is lines + 2 rows by w + 8 columns. For 3 lines and width 15 that is 5 by 23:
        // top is 20 / 2 + 1 = 11, left is 57 / 2 + 1 = 29, and the text starts in column 33.
        const int top = (25 - lines - 2) / 2 + 1;
        const int left = (80 - w - 8) / 2 + 1;
        std::vector<std::string> out;
        for (int k = 1; k <= lines; ++k) {
            std::string row;
            for (int c = left + 4; c < left + 4 + w; ++c)
                row += static_cast<char>(host::cell_char(top + k, c));
            while (!row.empty() && row.back() == ' ') row.pop_back();
            out.push_back(row);
        }
        return out;
    }
};

// The whole sequence is doubled, not each diagnostic: a and b come out as a, b, a, b.
std::string twice(std::initializer_list<const char*> diagnostics) {
    std::string once;
    for (const char* d : diagnostics) once += std::string("\n") + d + "\n";
    return once + once;
}

TEST_F(message_markup, diagnostics) {
    struct diagnostic_case {
        const char* name;
        const char* text;
        // A blank as escape turns markup off, so "$b" or "$1" then shows as typed.
        char escape;
        std::string console;
        int lines, width;  // of the box shown afterwards
        std::vector<std::string> shown;
    };
    const std::string body_missing = "\nZEPMSG: body missing\n";
    const diagnostic_case cases[] = {
        {"empty plain text", "", ' ', body_missing, 3, 15, {"", "", ""}},
        {"title not closed",
         "$tTitle words$nBody",
         '$',
         twice({"ZEPMSG: $T expected"}),
         5,
         15,
         {"Title words", "", "", "Body", ""}},
        {"unknown escape letter",
         "Hello $x world",
         '$',
         twice({"ZEPMSG: some strange ending!"}),
         3,
         15,
         {"", "Hello", ""}},
        {"centred section not closed",
         "Intro $cCentred words",
         '$',
         twice({"ZEPMSG: $C expected"}),
         4,
         15,
         {"", "Intro", "Centred words", ""}},
        {"bottom line not closed",
         "Body $bLegend",
         '$',
         twice({"ZEPMSG: $B expected"}),
         4,
         15,
         {"", "Body", "", "Legend"}},
        {"title only",
         "$tTitle$t",
         '$',
         twice({"ZEPMSG: body missing"}),
         4,
         15,
         {"Title", "", "", ""}},
        {"words after the bottom line",
         "Body$bOne$b more",
         '$',
         twice({"ZEPMSG: some strange ending!"}),
         4,
         15,
         {"", "Body", "", "One"}},
        {"a second title",
         "$tA$t$tB$t",
         '$',
         twice({"ZEPMSG: body missing", "ZEPMSG: some strange ending!"}),
         4,
         15,
         {"A", "", "", ""}},
    };
    for (const diagnostic_case& c : cases) {
        machine = &fresh_screen(screen);
        std::size_t diagnostics = 0;
        for (std::size_t at = 0; (at = c.console.find("ZEPMSG:", at)) != std::string::npos; ++at) {
            ++diagnostics;
        }
        // One key more than there are diagnostics. An unclosed title prints two, so three keys are
        // scripted and one must be left: none left would mean an extra read, two that a diagnostic
        // did not wait.
        for (std::size_t i = 0; i <= diagnostics; ++i) host::script_key(0x1C0D);
        show(c.text, c.escape, 'E');
        EXPECT_EQ(machine->console, c.console) << c.name;
        int keys_left = 0;
        while (screen.poll_key() != key::none) ++keys_left;
        EXPECT_EQ(keys_left, 1) << c.name << ": one key per diagnostic";
        std::vector<std::string> expected = c.shown;
        // On an empty line find_last_not_of gives npos, and npos + 1 wraps to 0, so the erase
        // stays valid.
        for (auto& line : expected) {
            // A centred line shows at its centred place: compare trimmed text.
            line.erase(line.find_last_not_of(' ') + 1);
        }
        std::vector<std::string> shown = box_lines(c.lines, c.width);
        // Leading blanks go as well, so this table checks the row of a text but not its column;
        // layout_rules checks that.
        for (auto& line : shown)
            line.erase(0, line.find_first_not_of(' ') == std::string::npos
                              ? line.size()
                              : line.find_first_not_of(' '));
        EXPECT_EQ(shown, expected) << c.name;
    }
}

TEST_F(message_markup, layout_rules) {
    struct layout_case {
        const char* name;
        const char* text;
        char escape;
        int lines, width;
        // Leading blanks count here. A centred text of n characters has (width - n) / 2 of them:
        // "Start" in 15 has 5, "End" has 6.
        std::vector<std::string> shown;  // text rows, trailing blanks dropped
    };
    const layout_case cases[] = {
        {"body starting with a centred section",
         "$cStart$c rest",
         '$',
         5,
         15,
         {"", "", "     Start", "rest", ""}},
        {"body ending with a centred section",
         "Begin $cEnd$c",
         '$',
         5,
         15,
         {"", "Begin", "      End", "", ""}},
        {"two new lines leave one empty line",
         "One$n$nTwo",
         '$',
         5,
         15,
         {"", "One", "", "Two", ""}},
        {"lower-case markup", "$tT$t x $B b $b", '$', 5, 15, {"       T", "", "x", "", "       b"}},
        {"no-op", "a$hb $H c", '$', 3, 15, {"", "a b c", ""}},
        {"escape ends a word", "drive A$bKey$b", '$', 4, 15, {"", "drive A", "", "      Key"}},
        {"dollar in plain text", "Cost $5 $b", ' ', 3, 15, {"", "Cost $5 $b", ""}},
        {"words cut to 40",
         "abcdefghijabcdefghijabcdefghijabcdefghijXYZ",
         '$',
         3,
         40,
         {"", "abcdefghijabcdefghijabcdefghijabcdefghij", ""}},
    };
    for (const layout_case& c : cases) {
        machine = &fresh_screen(screen);
        show(c.text, c.escape, 'N');
        EXPECT_EQ(box_lines(c.lines, c.width), c.shown) << c.name;
    }
    // The legend's double blank shows as one.
    machine = &fresh_screen(screen);
    show("More? $b[Y]=Yes  [N]=No$b", '$', 'N');
    EXPECT_EQ(box_lines(4, 15)[3], "[Y]=Yes [N]=No");
    EXPECT_TRUE(machine->console.empty()) << machine->console;
}

TEST_F(message_markup, parameters) {
    struct parameter_case {
        const char* text;
        char escape;
        const char* shown;
    };
    // One digit is read after the escape: "$3unset" is the empty third parameter followed by
    // "unset".
    const std::array<std::string, 6> parameters = {"disk A", "", "", "$n", "x", "y"};
    const parameter_case cases[] = {
        {"Put $1 in", '$', "Put disk A in"},
        {"Empty$2 and $3unset", '$', "Empty and unset"},
        {"Plain $1 text", ' ', "Plain $1 text"},
        {"$5$6", '$', "xy"},
    };
    for (const parameter_case& c : cases) {
        fill_screen();
        show(c.text, c.escape, 'N', parameters);
        const std::string expected = c.shown;
        const int w = std::max(15, static_cast<int>(expected.size()));
        EXPECT_EQ(box_lines(3, w)[1], expected) << c.text;
        remove_message(screen);
    }
    // The blank after the empty parameter must vanish too, since box_lines keeps leading blanks
    // and " stays" would not match.
    show("$4 stays", '$', 'N', {"one"});  // the fourth parameter is an empty text
    EXPECT_EQ(box_lines(3, 15)[1], "stays");
}

TEST_F(message_markup, position_settings) {
    struct position_case {
        const char* letters;
        int column, row;
        int left, top;  // of the "Please Wait ..." box
    };
    // The box is 23 by 5, so 29, 11 is the centred place, expected for a column or row off the
    // screen and for the letters SEW. With "se" the box starts one cell right of and below 40, 12.
    // "N" and "W" are held on the screen: for "W" the last row is 21 + 4 = 25.
    const position_case cases[] = {
        {"SE", 0, 0, 29, 11},  {"SEW", 40, 12, 29, 11}, {"S", 81, 12, 29, 11},
        {"S", 40, 26, 29, 11}, {"se", 40, 12, 41, 13},  {"N", 40, 1, 28, 1},
        {"W", 3, 24, 1, 21},
    };
    for (const position_case& c : cases) {
        machine = &fresh_screen(screen);
        set_message_position(screen, c.letters, c.column, c.row);
        show("Please Wait ...", '$', 'N');
        EXPECT_EQ(host::cell_char(c.top, c.left), 0xC9)
            << c.letters << " " << c.column << "," << c.row;
        EXPECT_EQ(host::cell_char(c.top + 4, c.left + 22), 0xBC)
            << c.letters << " " << c.column << "," << c.row;
    }
}

}  // namespace
