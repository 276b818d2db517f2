/*
 * Drives mode switching, clearing, teletype output, cursor and colour calls against a simulated
 * PC, then reads the effect back from its video memory, BIOS data and cursor. The first tests call
 * fresh_screen with their own setup to choose the adapters; the others take a default machine from
 * the screen_test fixture. Output goes through `screen` and its current_attribute, while the mode
 * and cursor calls are free functions working on the same installed machine. Rows and columns
 * count from 1, with the row first.
 */
#include <gtest/gtest.h>

#include "host/pc/pc.h"
#include "screen_fixture.h"

using namespace ui;

namespace {

// `available` decides two expectations at once: what the probe answers, and whether set_video_mode
// changes the mode or leaves it.
struct mode_case {
    const char* machine;
    host::pc_setup setup;
    int mode;
    bool available;
};

TEST(screen_video_mode, availability_and_setting) {
    host::pc_setup with_table{};
    with_table.functionality = true;
    // Each entry covers eight modes: entry 1 holds modes 8 to 15, so its bit 1 is 8 + 1 = 9.
    with_table.modes[1] = 0x02;  // mode 9 only
    const mode_case cases[] = {
        {"colour", {}, 3, true},
        {"colour", {}, 7, false},
        {"colour", {}, 4, true},
        {"colour", {}, 9, false},
        {"colour", {}, 13, false},
        {"colour", {}, 17, false},
        {"colour with EGA", {.ega = true}, 13, true},
        {"mono", {.mono = true}, 7, true},
        {"mono", {.mono = true}, 3, false},
        {"table", with_table, 9, true},
        {"table", with_table, 3, false},
    };
    ui::screen screen;
    for (const mode_case& c : cases) {
        fresh_screen(screen, c.setup);
        const auto mode = static_cast<video_mode>(c.mode);
        // Read after the machine is installed, because the starting mode depends on the setup; a
        // refused mode must leave exactly this one in force.
        const video_mode before = get_video_mode();
        EXPECT_EQ(video_mode_available(mode), c.available) << c.machine << " mode " << c.mode;
        set_video_mode(mode);
        EXPECT_EQ(get_video_mode(), c.available ? mode : before) << c.machine << " mode " << c.mode;
    }
}

TEST(screen_video_mode, switching_adapters_sets_the_equipment_bits) {
    ui::screen screen;
    fresh_screen(screen, {.second_adapter = true});
    // Bits 4 and 5 name the display. From 0x21 the monochrome switch sets both (0x31), and the way
    // back leaves only bit 4 (0x11); bit 0 must survive both switches.
    host::set_bios_data(host::bios_equipment, 0x21);
    ASSERT_TRUE(video_mode_available(video_mode::monochrome_text));
    set_video_mode(video_mode::monochrome_text);
    ASSERT_EQ(get_video_mode(), video_mode::monochrome_text);
    EXPECT_EQ(host::bios_data(host::bios_equipment), 0x31);
    screen.set_viewport(1, 1, 80, 25);
    screen.viewport_goto(1, 1);
    screen.viewport_put_char('M');
    // Cell (1,1) is offset 0 in either segment, so the two reads tell which adapter received the
    // character.
    EXPECT_EQ(host::memory_read(host::mono_segment, 0), 'M') << "drawn on the monochrome page";
    EXPECT_NE(host::memory_read(host::colour_segment, 0), 'M');
    set_video_mode(video_mode::colour_text);
    EXPECT_EQ(host::bios_data(host::bios_equipment), 0x11);
    EXPECT_EQ(get_video_mode(), video_mode::colour_text);
}

TEST(screen_video_mode, probe_leaves_video_memory_as_it_was) {
    ui::screen screen;
    fresh_screen(screen, {.mono = true});
    // The visible 25 rows of 80 cells take 4000 bytes, so offset 4094 lies in the unseen tail of
    // the 4 KB page, where no picture would betray a changed byte.
    host::memory_write(host::mono_segment, 0x0FFE, 0x42);
    EXPECT_TRUE(video_mode_available(video_mode::monochrome_text));
    EXPECT_FALSE(video_mode_available(video_mode::colour_text));
    EXPECT_EQ(host::memory_read(host::mono_segment, 0x0FFE), 0x42);
}

using screen_bios = screen_test;

TEST_F(screen_bios, clear_screen_in_graphics_mode_uses_attribute_0) {
    set_video_mode(video_mode::first_graphics);
    ASSERT_TRUE(is_graphics(get_video_mode()));
    screen.current_attribute = 0x1F;
    screen.clear_screen();
    EXPECT_EQ(host::cell_attribute(1, 1), 0x00);
    EXPECT_EQ(host::cell_attribute(25, 80), 0x00);
    set_video_mode(video_mode::colour_text);
    // current_attribute is not set again here: getting 0x1F shows that the clear in graphics mode
    // used 0 without overwriting the field.
    screen.clear_screen();
    EXPECT_EQ(host::cell_attribute(25, 80), 0x1F);
}

TEST_F(screen_bios, clear_rectangle_is_inclusive) {
    screen.current_attribute = 0x17;
    // The arguments run top, left, bottom, right: rows 2 to 4, columns 3 to 5. The cells just
    // above and just to the right must keep the fresh 0x07.
    screen.clear_rectangle(2, 3, 4, 5);
    EXPECT_EQ(host::cell_attribute(2, 3), 0x17);
    EXPECT_EQ(host::cell_attribute(4, 5), 0x17);
    EXPECT_EQ(host::cell_attribute(1, 3), 0x07);
    EXPECT_EQ(host::cell_attribute(4, 6), 0x07);
}

TEST_F(screen_bios, teletype_in_the_current_attribute) {
    set_cursor(3, 78);
    screen.current_attribute = 0x1E;
    // From column 78 the letters a to c fill the row, d wraps to (4,1), and the line feed also
    // returns to column 1, so e lands at (5,1).
    screen.put_string("abcd\ne");
    EXPECT_EQ(host::dump_text_row(3).substr(77), "abc");
    EXPECT_EQ(host::cell_char(4, 1), 'd') << "the line wrapped after column 80";
    EXPECT_EQ(host::cell_char(5, 1), 'e') << "line feed starts a new line";
    EXPECT_EQ(host::cell_attribute(4, 1), 0x1E);
    EXPECT_EQ(get_cursor(), 5 * 256 + 2);
    // read_attribute looks at the cell under the cursor, which has moved on to column 2, so it
    // goes back onto the e first.
    set_cursor(5, 1);
    EXPECT_EQ(read_attribute(), 0x1E);
    screen.put_char(7);  // bell writes nothing
    EXPECT_EQ(host::cell_char(5, 1), 'e');
}

// The T in the top row is the witness: a line feed on row 25 moves everything up one row, so T
// disappears, x ends on row 24 and the cursor stays on row 25.
TEST_F(screen_bios, teletype_scrolls_at_the_bottom) {
    set_cursor(1, 1);
    screen.put_char('T');
    set_cursor(25, 1);
    screen.put_string("x\n");
    EXPECT_EQ(host::cell_char(24, 1), 'x');
    EXPECT_EQ(host::cell_char(1, 1), ' ');
    EXPECT_EQ(get_cursor(), 25 * 256 + 1);
}

TEST_F(screen_bios, write_char_at_cursor_keeps_attribute_and_position) {
    set_cursor(2, 2);
    screen.current_attribute = 0x4F;
    screen.put_char('a');
    // put_char moved the cursor to column 3; it must return to the same cell so that the second
    // write meets the attribute 0x4F left by the first.
    set_cursor(2, 2);
    screen.current_attribute = 0x07;
    write_char_at_cursor('b');
    EXPECT_EQ(host::cell_char(2, 2), 'b');
    EXPECT_EQ(host::cell_attribute(2, 2), 0x4F);
    EXPECT_EQ(get_cursor(), 2 * 256 + 2);
}

TEST_F(screen_bios, cursor_shape_hide_and_show) {
    set_cursor_shape(6, 7);
    EXPECT_EQ(get_cursor_shape(), 0x0607);
    hide_cursor();
    EXPECT_EQ(get_cursor_shape(), 0x2607);
    EXPECT_TRUE(host::cursor_hidden());
    show_cursor();
    EXPECT_EQ(get_cursor_shape(), 0x0607);
    EXPECT_FALSE(host::cursor_hidden());
}

TEST_F(screen_bios, set_text_colour) {
    // The background fills the high four bits: 1 * 16 + 7 is 0x17, and 12 * 16 + 15 is 0xCF.
    screen.set_text_colour(colour::light_grey, colour::blue);
    EXPECT_EQ(screen.current_attribute, 0x17);
    screen.set_text_colour(colour::white, colour::light_red);  // the sum keeps its low 8 bits
    EXPECT_EQ(screen.current_attribute, 0xCF);
}

}  // namespace
