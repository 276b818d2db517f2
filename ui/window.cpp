// Framed list windows and the geometry of their panes.
#include "ui/window.h"

#include <cstring>

#include "host/pc_constants.h"
#include "sys/startup.h"
#include "ui/screen.h"

namespace ui {

list_colour_set list_colours = standard_list_colours;
screen_rect interior;
int pane_width = 0;
bool wide_gap = false;
std::array<screen_rect, max_panes> pane_rect;
std::array<int, max_panes> pane_rows;

namespace {

constexpr int monochrome_mode = 7;
constexpr std::uint8_t intensity_bit = host::attribute_intensity;
using namespace host::glyph;

screen_rect window_rect;

[[noreturn]] void invalid_corners() {
    sys::fatal_exit("Invalid Corners Specified for Window in\n");
}

void put_repeated(int c, int times) {
    for (int i = 0; i < times; ++i) viewport_put_char(c);
}

bool is_present(const char* text) {
    return text && text[0] != '\0';
}

// The two vertical borders of body row `row` of a frame `width` columns wide.
void put_side_borders(int row, int width, int c) {
    viewport_goto(row, 1);
    viewport_write_cell(c);
    viewport_goto(row, width);
    viewport_write_cell(c);
}

void centre_in_item_colour(const char* text, int row) {
    current_attribute = list_colours[item_colour];
    centre_text(text, window_rect.left, window_rect.right, row);
    current_attribute = list_colours[frame_colour];
}

}  // namespace

void use_pane_viewport(int number) {
    const screen_rect& r = pane_rect[number - 1];
    set_viewport(r.left, r.top, r.right, r.bottom);
}

void centre_text(const char* text, int left, int right, int row) {
    const int width = right - left + 1;
    const int room = right - left - 1;
    int shown = static_cast<int>(std::strlen(text));
    if (shown > room) shown = room;
    if (shown <= 0) return;
    viewport_goto(row, 1 + (width - shown) / 2);
    for (int i = 0; i < shown; ++i) viewport_put_char(static_cast<unsigned char>(text[i]));
}

void draw_list_window(const list_window& window) {
    list_colours = get_video_mode() == monochrome_mode ? monochrome_list_colours : window.colours;
    current_attribute = list_colours[frame_colour];

    const int left = window.left, top = window.top, right = window.right, bottom = window.bottom;
    const bool corners_fit = left >= 1 && left <= 78 && right >= 1 && right <= 80 && top >= 1 &&
                             top <= 23 && bottom >= 1 && bottom <= 25 && left <= right &&
                             bottom - 2 >= top;
    if (!corners_fit) invalid_corners();
    window_rect = {left, top, right, bottom};

    set_viewport(left, top, right, bottom);
    viewport_clear();
    const int width = right - left + 1;
    const int last_row = bottom - top + 1;

    viewport_goto(1, 1);
    viewport_put_char(double_top_left);
    put_repeated(double_horizontal, width - 2);
    viewport_write_cell(double_top_right);

    int row = 2;
    if (is_present(window.title_1)) {
        put_side_borders(row, width, double_vertical);
        centre_in_item_colour(window.title_1, row);
        row = 3;
        if (is_present(window.title_2)) {
            put_side_borders(row, width, double_vertical);
            centre_in_item_colour(window.title_2, row);
            row = 4;
        }
    }
    interior.left = left + 1;
    interior.top = top + row - 1;
    for (int r = row; r <= last_row - 1; ++r) put_side_borders(r, width, double_vertical);

    interior.right = right - 1;
    if (is_present(window.legend)) {
        interior.bottom = bottom - 2;
        centre_in_item_colour(window.legend, last_row - 1);
    } else {
        interior.bottom = bottom - 1;
    }

    viewport_goto(last_row, 1);
    viewport_put_char(double_bottom_left);
    put_repeated(double_horizontal, width - 2);
    viewport_write_cell(double_bottom_right);
}

void place_pane(int k, int pane_count) {
    if (k < 1 || k > max_panes || pane_count < 1) invalid_corners();
    screen_rect& r = pane_rect[k - 1];
    if (k == 1) {
        const int columns = interior.right - interior.left + 1;
        pane_width = columns / pane_count;
        const int rem = columns % pane_count;
        wide_gap = pane_count - rem < rem;
        r.left = interior.left + 1;
    } else {
        r.left = pane_rect[k - 2].right + (wide_gap ? 4 : 3);
    }
    r.top = interior.top + 1;
    r.right = r.left + pane_width - 3;
    r.bottom = interior.bottom - 1;

    const bool fits = r.left >= 2 && r.left <= 77 && r.right >= 2 && r.right <= 79 && r.top >= 2 &&
                      r.top <= 22 && r.bottom >= 2 && r.bottom <= 24 && r.left <= r.right &&
                      r.top <= r.bottom;
    if (!fits) invalid_corners();
    pane_rows[k - 1] = r.bottom - r.top + 1;
}

void draw_pane_border(int number, const char* title) {
    const screen_rect& r = pane_rect[number - 1];
    const std::uint8_t saved = current_attribute;
    current_attribute = list_colours[frame_colour];
    set_viewport(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    const int w = r.right - r.left + 1;
    const int h = r.bottom - r.top + 1;

    viewport_goto(1, 1);
    viewport_put_char(single_top_left);
    put_repeated(single_horizontal, w);
    viewport_write_cell(single_top_right);
    for (int row = 2; row <= h + 1; ++row) put_side_borders(row, w + 2, single_vertical);
    viewport_goto(h + 2, 1);
    viewport_put_char(single_bottom_left);
    put_repeated(single_horizontal, w);
    viewport_write_cell(single_bottom_right);

    if (title && title[0] != '\0') {
        current_attribute = static_cast<std::uint8_t>(list_colours[frame_colour] | intensity_bit);
        viewport_goto(1, 2);
        for (const char* p = title; *p && p - title < w; ++p) {
            viewport_put_char(static_cast<unsigned char>(*p));
        }
        current_attribute = list_colours[frame_colour];
    }
    current_attribute = saved;
}

}  // namespace ui
