/*
 * Checks viewport output: cursor wrapping, scrolling, fields, numbers and clearing, and which
 * video page the cells reach. A test sets the viewport by left, top, right and bottom, moves with
 * viewport_goto in rows and columns relative to it, writes, and then reads screen cells through
 * host. The viewport's own cursor_row and cursor_column are screen positions counted from 1,
 * whereas cell_index counts the cells of the screen from 0. Tests that loop over cases and draw in
 * each take a fresh screen every time, so that earlier output can't satisfy a later case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/pc/pc.h"
#include "screen_fixture.h"

using namespace ui;

namespace {

class screen_viewport : public screen_test {
  protected:
    // The text of screen row `row`, columns `from` to `to`.
    static std::string row_text(int row, int from, int to) {
        // Columns count from 1 and string offsets from 0: columns 11 to 20 are offset 10, length
        // 10. The offsets are bytes, so this holds only while the cells up to `to` are ASCII.
        return host::dump_text_row(row).substr(static_cast<std::size_t>(from - 1),
                                               static_cast<std::size_t>(to - from + 1));
    }
};

TEST_F(screen_viewport, goto_wraps_and_scrolls) {
    screen.set_viewport(1, 1, 80, 25);
    struct goto_case {
        int row, column;
        int screen_row, screen_column;
    };
    // Column 81 is one past the edge and becomes column 1 of the next row, while (25,80) is the
    // last cell and must not scroll. Its cell_index is 24 * 80 + 79 = 1999.
    const goto_case cases[] = {{1, 1, 1, 1}, {1, 80, 1, 80}, {1, 81, 2, 1}, {25, 80, 25, 80}};
    for (const goto_case& c : cases) {
        screen.viewport_goto(c.row, c.column);
        EXPECT_EQ(screen.viewport.cursor_row, c.screen_row) << c.row << "," << c.column;
        EXPECT_EQ(screen.viewport.cursor_column, c.screen_column) << c.row << "," << c.column;
        EXPECT_EQ(screen.viewport.cell_index, (c.screen_row - 1) * 80 + c.screen_column - 1);
    }
    screen.viewport_goto(2, 1);
    screen.viewport_put_char('X');
    // Row 26 is one below the viewport, so the contents move up one line and the cursor stays on
    // row 25; the X from row 2 arrives in row 1.
    screen.viewport_goto(26, 1);
    EXPECT_EQ(screen.viewport.cursor_row, 25);
    EXPECT_EQ(host::cell_char(1, 1), 'X') << "the screen.viewport scrolled up one line";
}

TEST_F(screen_viewport, inner_viewport_wraps_inside_its_columns) {
    screen.set_viewport(11, 6, 20, 8);  // 10 x 3
    screen.current_attribute = 0x1E;
    screen.viewport_goto(1, 1);
    screen.viewport_put_string("0123456789AB");
    EXPECT_EQ(row_text(6, 11, 20), "0123456789");
    EXPECT_EQ(row_text(7, 11, 12), "AB");
    EXPECT_EQ(host::cell_attribute(7, 11), 0x1E);
    EXPECT_EQ(host::cell_char(6, 21), ' ') << "nothing right of the screen.viewport";
    // Viewport position (3,10) is screen cell (8,20). After the Z the cursor has no cell left, so
    // the viewport scrolls: Z moves to row 7, AB to row 6, and the cursor goes to the start of row
    // 8.
    screen.viewport_goto(3, 10);
    screen.viewport_put_char('Z');  // the bottom-right cell: the viewport scrolls
    EXPECT_EQ(row_text(6, 11, 12), "AB");
    EXPECT_EQ(host::cell_char(7, 20), 'Z');
    EXPECT_EQ(screen.viewport.cursor_row, 8);
    EXPECT_EQ(screen.viewport.cursor_column, 11);
}

TEST_F(screen_viewport, write_cell_keeps_the_cursor) {
    screen.set_viewport(1, 1, 80, 25);
    screen.viewport_goto(25, 80);
    // In this corner viewport_put_char would advance and scroll. viewport_write_cell does not
    // advance, so the # stays on row 25.
    screen.viewport_write_cell('#');
    EXPECT_EQ(host::cell_char(25, 80), '#');
    EXPECT_EQ(screen.viewport.cursor_row, 25);
    EXPECT_EQ(screen.viewport.cursor_column, 80);
}

TEST_F(screen_viewport, put_field) {
    struct field_case {
        const char* text;
        int width;
        const char* shown;  // the cells from the field's column, up to the next '|'
    };
    // The field fills width - 2 cells, padded or cut: width 10 gives PgUp and 4 blanks, width 5
    // gives PgU, and width 2 writes nothing.
    const field_case cases[] = {
        {"PgUp", 10, "PgUp    |"}, {"PgUp", 5, "PgU|"}, {"PgUp", 6, "PgUp|"}, {"", 4, "  |"},
        {"PgUp", 2, "|"},
    };
    for (const field_case& c : cases) {
        fresh_screen(screen);
        screen.set_viewport(1, 1, 80, 25);
        screen.viewport_goto(3, 1);
        // A row of bars as background: the first one still standing shows where the field ended.
        screen.viewport_put_string("||||||||||||");
        screen.current_attribute = 0x70;
        screen.viewport_put_field(c.text, 3, 1, c.width);
        const std::string shown = c.shown;
        EXPECT_EQ(row_text(3, 1, static_cast<int>(shown.size())), shown)
            << c.text << " " << c.width;
        // The position must follow the last cell written. For width 10, eight cells from index 160
        // lead to 168, the cell of the first bar left.
        EXPECT_EQ(screen.viewport.cell_index, 2 * 80 + shown.size() - 1)
            << c.text << " " << c.width;
    }
}

TEST_F(screen_viewport, put_field_does_not_wrap_at_the_edge) {
    screen.set_viewport(1, 1, 10, 5);
    // Width 8 shows six characters, in columns 8 to 13, although the viewport ends at column 10;
    // row 2 must stay blank.
    screen.viewport_put_field("abcdef", 1, 8, 8);
    EXPECT_EQ(row_text(1, 8, 13), "abcdef");
    EXPECT_EQ(host::cell_char(2, 1), ' ');
}

TEST_F(screen_viewport, put_number) {
    struct number_case {
        std::uint16_t n;
        const char* shown;
    };
    // 65535 would print as -1 if the value were taken as signed. Six cells are compared, one more
    // than the longest number, so stray characters after it show up.
    for (const number_case& c : {number_case{0, "0"}, number_case{7, "7"},
                                 number_case{1234, "1234"}, number_case{65535, "65535"}}) {
        fresh_screen(screen);
        screen.set_viewport(1, 1, 80, 25);
        screen.viewport_goto(1, 1);
        screen.viewport_put_number(c.n);
        EXPECT_EQ(row_text(1, 1, 6),
                  std::string(c.shown) + std::string(6 - std::strlen(c.shown), ' '));
    }
}

TEST_F(screen_viewport, scroll_and_clear_stay_inside) {
    screen.set_viewport(1, 1, 80, 25);
    screen.viewport_goto(1, 1);
    screen.viewport_put_string("top");
    // The viewport shrinks to columns 1 to 10 and rows 1 to 3 after the text is written. Row 1,
    // freed by the scroll, takes the current attribute, and cells (3,11) and (4,1) just outside
    // must keep 0x07.
    screen.set_viewport(1, 1, 10, 3);
    screen.current_attribute = 0x4F;
    screen.viewport_scroll_down();
    EXPECT_EQ(row_text(2, 1, 3), "top");
    EXPECT_EQ(host::cell_attribute(1, 1), 0x4F);
    screen.viewport_clear();
    EXPECT_EQ(row_text(2, 1, 3), "   ");
    EXPECT_EQ(host::cell_attribute(3, 10), 0x4F);
    EXPECT_EQ(host::cell_attribute(3, 11), 0x07);
    EXPECT_EQ(host::cell_attribute(4, 1), 0x07);
}

TEST_F(screen_viewport, cells_go_to_the_page_of_the_mode_in_use) {
    fresh_screen(screen, {.mono = true});
    screen.set_viewport(1, 1, 80, 25);
    screen.viewport_goto(2, 3);
    screen.current_attribute = 0x0F;
    screen.viewport_put_char('m');
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(host::shown_cell(2, 3), (cell{'m', 0x0F}));
    EXPECT_EQ(screen.read_screen_cell(2, 3), (cell{'m', 0x0F}));

    fresh_screen(screen);
    set_video_mode(video_mode::colour_text_40);
    screen.set_viewport(1, 1, 40, 25);
    screen.viewport_goto(2, 1);
    screen.viewport_put_char('w');
    // Row 2, column 1 is index 40 when a row has 40 cells; a fixed row length of 80 would have put
    // it at 80.
    EXPECT_EQ(host::current_text_page().cells[40].character, 'w') << "rows of 40 cells";
}

}  // namespace
