/*
 * Pushes message boxes to the limits of the screen and of the caller's work area, and checks that
 * removing them brings the old screen back. Boxes are located by their frame characters on the
 * test screen, against the letter pattern the fixture draws first. Bytes of a known value behind
 * the work area reveal writes past its end. show_message gets the work area and remove_message
 * just the screen, so the area has to stay alive between the two calls.
 */
#include <gtest/gtest.h>

#include "message_fixture.h"

using namespace ui;

namespace {

// The rectangle of the box on the screen, found by its frame corners.
struct found_box {
    // Rows and columns count from 1, so 0 means that no corner was found.
    int left = 0, top = 0, right = 0, bottom = 0;
};

found_box find_box() {
    // Looks for the upper left corner from the top and for the lower right one from the bottom.
    // The background consists of the letters a to z, so it cannot be taken for 0xC9 or 0xBC, the
    // double-line corners of code page 437.
    found_box b;
    for (int r = 1; r <= 25 && !b.top; ++r) {
        for (int c = 1; c <= 80; ++c) {
            if (host::cell_char(r, c) == 0xC9) {
                b.top = r;
                b.left = c;
                break;
            }
        }
    }
    for (int r = 25; r >= 1 && !b.bottom; --r) {
        for (int c = 80; c >= 1; --c) {
            if (host::cell_char(r, c) == 0xBC) {
                b.bottom = r;
                b.right = c;
                break;
            }
        }
    }
    return b;
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

using message_limits = message_test;

// The texts are too long, too wide or have too many lines for one box. How they are cut is left
// open; the box must be drawn in full colour, stay within 80 x 25 and keep to its work area.
TEST_F(message_limits, texts_beyond_the_limits_stay_inside_screen_and_work_area) {
    struct limit_case {
        const char* name;
        std::string text;
        char escape;
    };
    const limit_case cases[] = {
        {"plain text of 1,200 characters", repeated("word ", 240), ' '},
        {"plain text of 4,000 characters", repeated("abc ", 1000), ' '},
        {"markup of 3,000 characters", repeated("abcdefg ", 375), '$'},
        {"40 line breaks", "Top" + repeated("$n x", 40), '$'},
        {"title of 150 characters", "$t" + repeated("Titleword ", 15) + "$t Body", '$'},
        {"bottom line of 150 characters", "Body $b" + repeated("Legendary ", 15) + "$b", '$'},
        {"long centred sections", repeated("$c" + repeated("centred ", 12) + "$c", 10), '$'},
        {"one word of 300 characters", std::string(300, 'x'), '$'},
        {"40-character words", repeated(std::string(40, 'y') + " ", 60), '$'},
    };
    constexpr std::size_t guard = 64;
    for (const limit_case& c : cases) {
        // The boxes are not removed in this test, so each case needs a new machine, or find_box
        // could meet the frame of the case before.
        machine = &fresh_screen(screen);
        fill_screen();
        // The last 64 bytes lie outside the span passed to show_message and must keep the value
        // 0xA5.
        std::vector<std::uint8_t> buffer(message_work_area_size + guard, 0xA5);
        show_message(screen, {.text = c.text, .escape = c.escape, .kind = 'E'},
                     std::span(buffer).first(message_work_area_size));
        for (std::size_t i = message_work_area_size; i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], 0xA5) << c.name << ": written beyond the work area";
        }
        const found_box b = find_box();
        EXPECT_GE(b.left, 1) << c.name;
        EXPECT_GE(b.top, 1) << c.name;
        EXPECT_LE(b.right, 80) << c.name;
        EXPECT_LE(b.bottom, 25) << c.name;
        // Also fails when no box was found, as left and right are then both 0.
        EXPECT_GT(b.right - b.left, 20) << c.name << ": a box was drawn";
        EXPECT_EQ(host::cell_attribute(b.top, b.left), 0x4F) << c.name;
        EXPECT_EQ(host::cell_attribute(b.bottom, b.right), 0x4F) << c.name;
    }
}

// Each line is 36 + 1 + 35 = 72 characters, and 4 columns on either side make 80. The text
// therefore covers columns 5 to 76, and the last of the 21 repeated lines is on row 23.
TEST_F(message_limits, largest_box_fills_the_screen) {
    // 23 lines of 72 characters: a box of 80 x 25.
    const std::string text = repeated(std::string(36, 'm') + " " + std::string(35, 'n') + "$n", 21);
    const std::string before = screen_chars_and_attributes();
    show(text, '$', 'N');
    const found_box b = find_box();
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.top, 1);
    EXPECT_EQ(b.right, 80);
    EXPECT_EQ(b.bottom, 25);
    EXPECT_EQ(host::cell_char(23, 5), 'm');
    EXPECT_EQ(host::cell_char(23, 76), 'n');
    remove_message(screen);
    EXPECT_EQ(changed_cell(before), "");
}

// "Please Wait ..." has 15 characters, which gives a box 23 columns wide, and each cell takes 2
// bytes. Room for 5 rows, 2 * 23 * 5 = 230 bytes after the lines, shows the whole box; room for 4
// cuts it to 4 rows, and room for 2 draws nothing.
TEST_F(message_limits, small_work_area_cuts_or_skips_the_box) {
    struct area_case {
        std::size_t size;
        int rows;  // of the box drawn; 0: none
    };
    const area_case cases[] = {
        {message_lines_size + 2 * 23 * 5, 5},
        {message_lines_size + 2 * 23 * 4, 4},
        {message_lines_size + 2 * 23 * 2, 0},
        {100, 0},
    };
    for (const area_case& c : cases) {
        machine = &fresh_screen(screen);
        fill_screen();
        const std::string before = screen_chars_and_attributes();
        std::vector<std::uint8_t> buffer(c.size + 16, 0x5A);
        show_message(screen, {.text = "Please Wait ...", .escape = '$', .kind = 'N'},
                     std::span(buffer).first(c.size));
        for (std::size_t i = c.size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0x5A) << c.size;
        int rows = 0;
        for (int r = 1; r <= 25; ++r) {
            // Column 29 is the left edge of the centred box, so counting frame characters there in
            // the box colour counts its rows.
            const std::uint8_t ch = host::cell_char(r, 29);
            rows += host::cell_attribute(r, 29) == 0x30 && (ch == 0xC9 || ch == 0xBA || ch == 0xC8);
        }
        EXPECT_EQ(rows, c.rows) << c.size;
        // Called even when no box was drawn, and must then leave the screen as it is.
        remove_message(screen);
        EXPECT_EQ(changed_cell(before), "") << c.size;
    }
}

// The box is drawn with its own colour and position, so the caller's viewport, cursor and
// attribute must be put back before show_message returns, not just on removal.
TEST_F(message_limits, drawing_state_is_kept) {
    screen.set_viewport(5, 3, 30, 10);
    screen.viewport_goto(2, 3);
    screen.current_attribute = 0x1E;
    // A copy, so later changes to the screen's viewport do not reach it.
    const viewport_state before = screen.viewport;
    show("Please Wait ...", '$', 'W');
    EXPECT_EQ(screen.current_attribute, 0x1E);
    EXPECT_EQ(screen.viewport.upper_left, before.upper_left);
    EXPECT_EQ(screen.viewport.lower_right, before.lower_right);
    EXPECT_EQ(screen.viewport.cursor_row, before.cursor_row);
    EXPECT_EQ(screen.viewport.cursor_column, before.cursor_column);
    EXPECT_EQ(screen.viewport.cell_index, before.cell_index);
    remove_message(screen);
    EXPECT_EQ(screen.viewport.cell_index, before.cell_index);
}

// The second call finds the box already gone and must not disturb the restored screen.
TEST_F(message_limits, remove_twice_restores_the_same_cells) {
    const std::string before = screen_chars_and_attributes();
    show("Please Wait ...", '$', 'N');
    remove_message(screen);
    remove_message(screen);
    EXPECT_EQ(changed_cell(before), "");
}

// Kinds work in either case, as 'h' and 'w' show, and the unlisted 'X' gets the colours of 'E'.
TEST(message_colours, kinds_on_both_adapters) {
    ui::screen screen;
    struct colour_case {
        char kind;
        std::uint8_t colour, mono;
    };
    const colour_case cases[] = {
        {'H', 0x20, 0x07}, {'h', 0x20, 0x07}, {'N', 0x30, 0x70}, {'W', 0x0E, 0x70},
        {'w', 0x0E, 0x70}, {'E', 0x4F, 0x0F}, {'X', 0x4F, 0x0F},
    };
    std::vector<std::uint8_t> area(message_work_area_size);
    for (const colour_case& c : cases) {
        for (bool mono : {false, true}) {
            fresh_screen(screen, {.mono = mono});
            show_message(screen, {.text = "Please Wait ...", .escape = '$', .kind = c.kind}, area);
            // The box is 23 x 5 and centred: (80 - 23) / 2 = 28 columns and (25 - 5) / 2 = 10 rows
            // come before it, so its corner is at row 11, column 29.
            EXPECT_EQ(host::cell_attribute(11, 29), mono ? c.mono : c.colour)
                << c.kind << (mono ? " mono" : " colour");
            EXPECT_EQ(host::cell_char(11, 29), 0xC9) << c.kind;
        }
    }
}

}  // namespace
