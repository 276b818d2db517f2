#pragma once
// Framed list windows: the double-line frame with its title lines and key
// legend, the six colours of a list, and the geometry of the one or two panes
// inside, each with a single-line frame and a title on its top border.

#include <array>
#include <cstdint>

namespace ui {

class screen;
struct help_reference;
struct list_pane;

// Indexes into the six colours of a list.
enum list_colour_index : int {
    frame_colour = 0,
    blank_colour = 1,
    item_colour = 2,
    highlight_colour = 3,
    mark_1_colour = 4,
    mark_2_colour = 5,
};
using list_colour_set = std::array<std::uint8_t, 6>;

// Light grey on blue for frame, blank rows and items, light grey on black for
// the bar, black on green and black on red for the two marks.
constexpr list_colour_set standard_list_colours = {0x17, 0x17, 0x17, 0x07, 0x20, 0x40};
// What a monochrome screen gets whatever the record says.
constexpr list_colour_set monochrome_list_colours = {0x07, 0x07, 0x07, 0x70, 0x0F, 0x09};

struct list_window {
    std::int16_t left = 1, top = 1, right = 80, bottom = 25;
    const char* title_1 = nullptr;  // absent or empty: no title lines at all
    const char* title_2 = nullptr;  // used only under a non-empty title_1
    const char* legend = nullptr;   // centred on the last row inside the frame
    const help_reference* help = nullptr;
    list_colour_set colours = standard_list_colours;
    std::uint16_t pane_count = 1;     // 1 or 2
    std::int16_t active_pane = 1;     // 0 or less: draw only
    list_pane* first_pane = nullptr;  // each pane links to the next
};

// Screen columns and rows counted from 1, inclusive.
struct screen_rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

constexpr int max_panes = 2;

// Where a drawn list window put its parts, and in which colours.
struct window_layout {
    list_colour_set colours = standard_list_colours;
    screen_rect frame;      // the window's corners
    screen_rect interior;   // inside the frame, below the titles, above the legend
    int pane_width = 0;     // columns per pane, its frame included
    bool wide_gap = false;  // the spare columns widen the gap between panes
    std::array<screen_rect, max_panes> pane_rect{};  // item cells of panes 1 and 2
    std::array<int, max_panes> pane_rows{};          // visible item rows
};

// Chooses the colours, checks the corners (a bad window ends the program),
// clears the window and draws its frame, titles and legend; returns the
// layout with its colours, frame and interior.
[[nodiscard]] window_layout draw_list_window(screen& scr, const list_window& window);
// Places pane `number` (1 or 2) of `pane_count` inside the interior: its
// item cells in pane_rect and its rows in pane_rows; a pane that does not
// fit ends the program.
void place_pane(window_layout& layout, int number, int pane_count);
// The single-line frame around the item cells of pane `number`, with the
// title on its top border.
void draw_pane_border(screen& scr, const window_layout& layout, int number, const char* title);
// Writes `text` centred in the window that spans screen columns left..right,
// on viewport row `row`, cut to the room between the two borders.
void centre_text(screen& scr, const char* text, int left, int right, int row);

// Makes the item cells of pane `number` the current viewport.
void use_pane_viewport(screen& scr, const window_layout& layout, int number);

}  // namespace ui
