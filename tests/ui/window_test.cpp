// List windows: frame, titles, legend, pane geometry, colours and the
// corner checks, drawn as a list is without reading a key.
#include "ui/window.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/window_fixture.h"
#include "ui/pick_list.h"

using namespace ui;

namespace {

using widget_test::row_text;

// Takes a string because a box-drawing glyph is several bytes in UTF-8, which std::string(n, char)
// can't repeat.
std::string rep(const std::string& glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += glyph;
    return out;
}

const char* five_items[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo"};

// Every test starts from a full-screen window with a single pane of five items and changes only
// the fields it is about before drawing. `window` points at the member `pane`, so changes to
// `pane` after SetUp still count.
class window_test : public widget_test::machine_test {
  protected:
    list_pane pane;
    list_pane second;
    list_window window;
    window_layout layout;

    void SetUp() override {
        // Must run first: it installs the machine and resets the screen that the tests draw on.
        machine_test::SetUp();
        pane.items = five_items;
        set_standard_legends(pane);
        window.legend = "[F1]=Help  [F10]=Continue  [Esc]=Exit";
        window.first_pane = &pane;
        window.active_pane = 0;
    }
};

// The window frame takes rows 1 and 25 and columns 1 and 80, and the legend takes row 24, leaving
// columns 2 to 79 and rows 2 to 23. The pane's own frame takes one more cell on each side, so
// items get columns 3 to 78 and rows 3 to 22, which is 20 rows. pane_width is 78 because it
// includes that frame.
TEST_F(window_test, standard_window_geometry_and_frames) {
    layout = draw_list(screen, window);
    EXPECT_EQ(layout.interior.left, 2);
    EXPECT_EQ(layout.interior.top, 2);
    EXPECT_EQ(layout.interior.right, 79);
    EXPECT_EQ(layout.interior.bottom, 23);
    EXPECT_EQ(layout.pane_width, 78);
    EXPECT_EQ(layout.pane_rect[0].left, 3);
    EXPECT_EQ(layout.pane_rect[0].top, 3);
    EXPECT_EQ(layout.pane_rect[0].right, 78);
    EXPECT_EQ(layout.pane_rect[0].bottom, 22);
    EXPECT_EQ(layout.pane_rows[0], 20);

    EXPECT_EQ(row_text(1), "╔" + rep("═", 78) + "╗");
    EXPECT_EQ(row_text(2), "║┌" + rep("─", 76) + "┐║");
    EXPECT_EQ(row_text(3), "║│Alpha" + std::string(71, ' ') + "│║");
    EXPECT_EQ(row_text(8), "║│" + std::string(76, ' ') + "│║");
    EXPECT_EQ(row_text(23),
              "║└Highlighted Item 1 of 5" + rep("─", 45) + "End" + rep("─", 5) + "┘║");
    // The legend is 37 long in 78 columns; of the 41 blanks the odd one goes to the right, so the
    // text starts in column 22.
    EXPECT_EQ(row_text(24), "║" + std::string(20, ' ') + "[F1]=Help  [F10]=Continue  [Esc]=Exit" +
                                std::string(21, ' ') + "║");
    EXPECT_EQ(row_text(25), "╚" + rep("═", 78) + "╝");

    EXPECT_EQ(host::cell_attribute(1, 1), 0x17);    // frame
    EXPECT_EQ(host::cell_attribute(3, 3), 0x17);    // drawing only: no bar
    EXPECT_EQ(host::cell_attribute(2, 2), 0x17);    // pane frame
    EXPECT_EQ(host::cell_attribute(24, 22), 0x17);  // the legend in item colour
}

// The title takes row 2, so the interior and the pane start one row lower while the bottom stays:
// 20 item rows become 19.
TEST_F(window_test, one_title_line_moves_the_pane_down_one_row) {
    window.title_1 = "Programs Installed by Program ID";
    pane.title = "Title";
    layout = draw_list(screen, window);
    EXPECT_EQ(layout.interior.top, 3);
    EXPECT_EQ(layout.pane_rect[0].top, 4);
    EXPECT_EQ(layout.pane_rows[0], 19);
    const std::string title = "Programs Installed by Program ID";  // 32 long: starts at 25
    EXPECT_EQ(row_text(2), "║" + std::string(23, ' ') + title + std::string(23, ' ') + "║");
    EXPECT_EQ(row_text(3), "║┌Title" + rep("─", 71) + "┐║");
    EXPECT_EQ(host::cell_attribute(3, 3), 0x1F);  // pane title: frame colour, intense
    EXPECT_EQ(row_text(4), "║│Alpha" + std::string(71, ' ') + "│║");
}

// The second title counts only when the first has text; otherwise the pane stays at row 3 as if
// there were no titles. With both present two rows go, leaving 18.
TEST_F(window_test, empty_first_title_suppresses_the_second_and_long_titles_are_cut) {
    window.title_1 = "";
    window.title_2 = "Second";
    layout = draw_list(screen, window);
    EXPECT_EQ(layout.pane_rect[0].top, 3);

    const std::string long_title(90, 'T');
    window.title_1 = long_title.c_str();
    window.title_2 = "Second";
    layout = draw_list(screen, window);
    EXPECT_EQ(row_text(2), "║" + std::string(78, 'T') + "║");
    EXPECT_EQ(row_text(3), "║" + std::string(36, ' ') + "Second" + std::string(36, ' ') + "║");
    // The cut to 78 columns must happen on the way to the screen, not in the caller's string.
    EXPECT_EQ(long_title, std::string(90, 'T'));
    EXPECT_EQ(layout.pane_rows[0], 18);
}

// Each pane gets half of the interior, and its frame takes two of those columns. Half of 78 is 39,
// so the items run from 3 to 39 and from 42 to 78. Half of 77 is 38, giving 3 to 38 and 41 to 76,
// and the odd column is left over at the right.
TEST_F(window_test, two_panes_split_the_interior) {
    struct gap_case {
        int right;  // window's right corner
        int width, first_right, second_left, second_right;
    };
    const gap_case cases[] = {
        {80, 39, 39, 42, 78},  // 78 columns: remainder 0
        {79, 38, 38, 41, 76},  // 77 columns: remainder 1, still the narrow gap
    };
    second.number = 2;
    second.items = std::span(five_items).first(2);
    // The panes form a chain through `next`, and pane_count has to be set to match it.
    pane.next = &second;
    window.pane_count = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right);
        window.right = static_cast<std::int16_t>(c.right);
        layout = draw_list(screen, window);
        EXPECT_FALSE(layout.wide_gap);
        EXPECT_EQ(layout.pane_width, c.width);
        EXPECT_EQ(layout.pane_rect[0].left, 3);
        EXPECT_EQ(layout.pane_rect[0].right, c.first_right);
        EXPECT_EQ(layout.pane_rect[1].left, c.second_left);
        EXPECT_EQ(layout.pane_rect[1].right, c.second_right);
    }
    window.right = 80;
    layout = draw_list(screen, window);
    EXPECT_EQ(row_text(2), "║┌" + rep("─", 37) + "┐┌" + rep("─", 37) + "┐║");
    EXPECT_EQ(row_text(3),
              "║│Alpha" + std::string(32, ' ') + "││Alpha" + std::string(32, ' ') + "│║");
}

TEST_F(window_test, wide_gap_puts_four_columns_between_panes) {
    layout = draw_list(screen, window);
    // The layout is altered by hand after a normal draw, so place_pane is tested alone. The second
    // pane starts at 20 + 4 = 24, where the narrow gap would add 3, and its 30 - 2 = 28 item
    // columns end at 24 + 27 = 51.
    layout.wide_gap = true;
    layout.pane_width = 30;
    layout.pane_rect[0].right = 20;
    place_pane(layout, 2, 2);
    EXPECT_EQ(layout.pane_rect[1].left, 24);
    EXPECT_EQ(layout.pane_rect[1].right, layout.pane_rect[1].left + 27);
}

TEST_F(window_test, monochrome_screen_ignores_the_record_colours) {
    // Replaces the colour machine that SetUp installed; the pane and window already filled in
    // carry over.
    start(true);
    std::uint8_t marks[5] = {0, 1, 2, 0, 0};
    pane.marks = marks;
    // Colours that differ from the monochrome set, so a draw that still used them would fail the
    // checks below.
    window.colours = {0x1E, 0x1E, 0x1E, 0x4E, 0x2E, 0x5E};
    layout = draw_list(screen, window);
    EXPECT_EQ(layout.colours, monochrome_list_colours);
    EXPECT_EQ(host::cell_attribute(1, 1), 0x07);
    EXPECT_EQ(host::cell_attribute(3, 3), 0x07);  // item
    EXPECT_EQ(host::cell_attribute(4, 3), 0x0F);  // mark 1
    EXPECT_EQ(host::cell_attribute(5, 3), 0x09);  // mark 2
    EXPECT_EQ(host::cell_attribute(2, 2), 0x07);  // pane frame
}

TEST_F(window_test, colour_screen_uses_the_record_colours) {
    // marks[i] belongs to item i, and item 0 is on row 3, so marks 1 and 2 appear on rows 4 and 5.
    std::uint8_t marks[5] = {0, 1, 2, 0, 0};
    pane.marks = marks;
    layout = draw_list(screen, window);
    EXPECT_EQ(host::cell_attribute(4, 3), 0x20);
    EXPECT_EQ(host::cell_attribute(5, 3), 0x40);
    // Five items fill rows 3 to 7, so row 8 is the first without one.
    EXPECT_EQ(host::cell_attribute(8, 3), 0x17);  // blank row
}

// The second draw goes over the first, so anything that depended on a blank screen would show.
// Only the text is compared, not the attributes.
TEST_F(window_test, drawing_twice_gives_the_same_screen) {
    layout = draw_list(screen, window);
    const std::string first = host::dump_text();
    layout = draw_list(screen, window);
    EXPECT_EQ(host::dump_text(), first);
}

using window_death_test = window_test;

TEST_F(window_death_test, corners_that_do_not_fit_stop_the_program) {
    struct corners {
        std::int16_t left, top, right, bottom;
    };
    // The first two reach beyond the screen, at column 0 and column 81. The others are on it but
    // just two rows or two columns in size, which the frame alone uses up.
    const corners bad[] = {
        {0, 1, 80, 25}, {1, 1, 81, 25}, {1, 24, 80, 25}, {79, 1, 80, 25}, {1, 1, 80, 2}};
    for (const auto& c : bad) {
        SCOPED_TRACE(testing::Message()
                     << c.left << "," << c.top << "-" << c.right << "," << c.bottom);
        window.left = c.left;
        window.top = c.top;
        window.right = c.right;
        window.bottom = c.bottom;
        // EXPECT_EXIT runs the call in a child process, so the exit with code 3 ends only the
        // child and the loop goes on. The message is looked for in what the child wrote to stderr.
        EXPECT_EXIT(static_cast<void>(pick_list(screen, window, nullptr)),
                    testing::ExitedWithCode(3), "Invalid Corners Specified for Window in\n");
    }
}

// Four columns pass for a window but not for its pane: the window frame leaves columns 2 and 3,
// and the pane's frame needs both. The outcome must be the same message and exit code as for bad
// corners.
TEST_F(window_death_test, a_pane_too_small_for_the_interior_stops_the_program) {
    window.left = 1;
    window.right = 4;  // interior of 2 columns: the pane has no item cells
    EXPECT_EXIT(static_cast<void>(pick_list(screen, window, nullptr)), testing::ExitedWithCode(3),
                "Invalid Corners Specified for Window in");
}

}  // namespace
