// Framed list windows and the geometry of their panes.
#include "ui/window.h"

#include <cstring>

#include "host/base/pc_constants.h"
#include "sys/startup.h"
#include "ui/screen.h"

namespace ui {

namespace {

constexpr std::uint8_t intensity_bit = host::attribute_intensity;
using namespace host::glyph;

// Ends the program for both window corners and pane rectangles, so code after either check can
// rely on the ranges.
[[noreturn]] void invalid_corners() {
    sys::fatal_exit("Invalid Corners Specified for Window in\n");
}

// A zero or negative count writes nothing, which covers a one-column frame, where `width - 2` is
// -1.
void put_repeated(screen& scr, int c, int times) {
    for (int i = 0; i < times; ++i) scr.viewport_put_char(c);
}

bool is_present(const char* text) {
    return text && text[0] != '\0';
}

// The two vertical borders of body row `row` of a frame `width` columns wide.
void put_side_borders(screen& scr, int row, int width, int c) {
    scr.viewport_goto(row, 1);
    scr.viewport_write_cell(c);
    scr.viewport_goto(row, width);
    scr.viewport_write_cell(c);
}

// Leaves the attribute at the frame colour rather than restoring the caller's, so it suits only
// code that is drawing the frame.
void centre_in_item_colour(screen& scr, const window_layout& layout, const char* text, int row) {
    scr.current_attribute = layout.colours[item_colour];
    centre_text(scr, text, layout.frame.left, layout.frame.right, row);
    scr.current_attribute = layout.colours[frame_colour];
}

}  // namespace

void use_pane_viewport(screen& scr, const window_layout& layout, int number) {
    // `number` counts from 1 and is not checked here; place_pane must already have filled this
    // rectangle.
    const screen_rect& r = layout.pane_rect[number - 1];
    scr.set_viewport(r.left, r.top, r.right, r.bottom);
}

void centre_text(screen& scr, const char* text, int left, int right, int row) {
    const int width = right - left + 1;
    // Two less than the width, so the text never reaches the border columns.
    const int room = right - left - 1;
    int shown = static_cast<int>(std::strlen(text));
    if (shown > room) shown = room;
    // Empty text, or a window without inner columns, leaves the cursor where it was.
    if (shown <= 0) return;
    // An odd leftover column goes to the right: 11 characters in 80 columns start at 1 + 69 / 2 =
    // 35, with 34 columns before them and 35 after.
    scr.viewport_goto(row, 1 + (width - shown) / 2);
    // The cast keeps characters above 127 from turning into negative codes where char is signed.
    for (int i = 0; i < shown; ++i) scr.viewport_put_char(static_cast<unsigned char>(text[i]));
}

namespace {

// The top or bottom border of a frame `width` columns wide on `row`, its
// line drawn with `line`.
void put_horizontal_border(screen& scr, int row, int width, int left_corner, int line,
                           int right_corner) {
    scr.viewport_goto(row, 1);
    scr.viewport_put_char(left_corner);
    put_repeated(scr, line, width - 2);
    scr.viewport_write_cell(right_corner);
}

// The title lines below the top border; returns the first row after them.
int put_titles(screen& scr, const window_layout& layout, const list_window& window, int width) {
    int row = 2;
    if (!is_present(window.title_1)) return row;
    // Title rows draw their own side borders because the caller's border loop starts at the row
    // returned here.
    put_side_borders(scr, row, width, double_vertical);
    centre_in_item_colour(scr, layout, window.title_1, row);
    row = 3;
    if (!is_present(window.title_2)) return row;
    put_side_borders(scr, row, width, double_vertical);
    centre_in_item_colour(scr, layout, window.title_2, row);
    return 4;
}

}  // namespace

window_layout draw_list_window(screen& scr, const list_window& window) {
    window_layout layout;
    layout.colours = in_monochrome_mode() ? monochrome_list_colours : window.colours;
    scr.current_attribute = layout.colours[frame_colour];

    const int left = window.left, top = window.top, right = window.right, bottom = window.bottom;
    // The last test demands at least three rows: two borders and one row between them.
    const bool corners_fit = left >= 1 && left <= 78 && right >= 1 && right <= 80 && top >= 1 &&
                             top <= 23 && bottom >= 1 && bottom <= 25 && left <= right &&
                             bottom - 2 >= top;
    if (!corners_fit) invalid_corners();
    // Must be set before the titles and legend are drawn, since their centring reads the frame's
    // left and right.
    layout.frame = {left, top, right, bottom};

    scr.set_viewport(left, top, right, bottom);
    scr.viewport_clear();
    const int width = right - left + 1;
    const int last_row = bottom - top + 1;

    put_horizontal_border(scr, 1, width, double_top_left, double_horizontal, double_top_right);
    const int row = put_titles(scr, layout, window, width);
    screen_rect& interior = layout.interior;
    interior.left = left + 1;
    // Converts a viewport row to a screen row: with top 5 and two titles, row is 4 and the
    // interior starts at screen row 8.
    interior.top = top + row - 1;
    for (int r = row; r <= last_row - 1; ++r) put_side_borders(scr, r, width, double_vertical);

    interior.right = right - 1;
    if (is_present(window.legend)) {
        // The legend takes the row just above the bottom border, so the interior gives up one more
        // row.
        interior.bottom = bottom - 2;
        centre_in_item_colour(scr, layout, window.legend, last_row - 1);
    } else {
        interior.bottom = bottom - 1;
    }
    put_horizontal_border(scr, last_row, width, double_bottom_left, double_horizontal,
                          double_bottom_right);
    return layout;
}

// Place pane 1 first: its call sets the shared pane_width and wide_gap, and pane 2 starts from
// pane 1's right edge.
void place_pane(window_layout& layout, int number, int pane_count) {
    if (number < 1 || number > max_panes || pane_count < 1) invalid_corners();
    const screen_rect& interior = layout.interior;
    screen_rect& r = layout.pane_rect[number - 1];
    if (number == 1) {
        const int columns = interior.right - interior.left + 1;
        // For two panes in a window spanning columns 1 to 80, the interior has 78 columns and each
        // pane gets 39; the item cells are columns 3 to 39 and 42 to 78.
        layout.pane_width = columns / pane_count;
        const int spare = columns % pane_count;
        // True only when the spare columns exceed half the pane count; one spare column between
        // two panes is not enough.
        layout.wide_gap = pane_count - spare < spare;
        r.left = interior.left + 1;
    } else {
        // The usual step of 3 passes pane 1's right border and this pane's left border to reach
        // the first item cell.
        r.left = layout.pane_rect[number - 2].right + (layout.wide_gap ? 4 : 3);
    }
    r.top = interior.top + 1;
    // Two of the pane's columns are its borders, and the third is subtracted because the right
    // edge is inclusive.
    r.right = r.left + layout.pane_width - 3;
    r.bottom = interior.bottom - 1;

    const bool fits = r.left >= 2 && r.left <= 77 && r.right >= 2 && r.right <= 79 && r.top >= 2 &&
                      r.top <= 22 && r.bottom >= 2 && r.bottom <= 24 && r.left <= r.right &&
                      r.top <= r.bottom;
    if (!fits) invalid_corners();
    layout.pane_rows[number - 1] = r.bottom - r.top + 1;
}

void draw_pane_border(screen& scr, const window_layout& layout, int number, const char* title) {
    const screen_rect& r = layout.pane_rect[number - 1];
    const std::uint8_t frame = layout.colours[frame_colour];
    const std::uint8_t saved = scr.current_attribute;
    scr.current_attribute = frame;
    // The viewport is one cell larger on each side, so the border lies on its edge and item cells
    // start at row 2, column 2. It stays set on return; call use_pane_viewport before writing
    // items.
    scr.set_viewport(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    const int width = r.right - r.left + 1;
    const int height = r.bottom - r.top + 1;

    put_horizontal_border(scr, 1, width + 2, single_top_left, single_horizontal, single_top_right);
    for (int row = 2; row <= height + 1; ++row)
        put_side_borders(scr, row, width + 2, single_vertical);
    put_horizontal_border(scr, height + 2, width + 2, single_bottom_left, single_horizontal,
                          single_bottom_right);

    if (title && title[0] != '\0') {
        scr.current_attribute = static_cast<std::uint8_t>(frame | intensity_bit);
        scr.viewport_goto(1, 2);
        // Overwrites part of the finished top border, stopping after `width` characters so that
        // the right corner survives.
        for (const char* p = title; *p && p - title < width; ++p) {
            scr.viewport_put_char(static_cast<unsigned char>(*p));
        }
        scr.current_attribute = frame;
    }
    scr.current_attribute = saved;
}

}  // namespace ui
