#pragma once
// The scrolling pick list: a list window with one or two panes of text items,
// a highlight bar moved by line, page and jump keys, type-ahead search, marks
// on Ins and Del, help on F1, pane switching with Left and Right, and exit
// keys chosen by the caller. Items may be supplied lazily by an item loader.

#include <cstdint>
#include <span>

#include "ui/key.h"
#include "ui/window.h"

namespace ui {

struct list_pane {
    std::uint16_t number = 1;       // 1 or 2: the pane's place in the window
    std::int16_t count = 0;         // number of items
    std::span<const char*> items;   // `count` texts; a null entry is loaded on demand
    std::span<std::uint8_t> marks;  // per item 0, 1 or 2; none refuses marking
    const char* title = nullptr;    // on the top border
    const char* home_legend = nullptr;
    const char* page_up_legend = nullptr;
    const char* end_legend = nullptr;
    const char* page_down_legend = nullptr;
    // "Highlighted Item \xFF of ": the 0xFF byte stands for the item number.
    const char* position_text = nullptr;
    std::int16_t highlighted = 0;    // negative: view mode, no bar (in and out)
    std::int16_t first_visible = 0;  // item on the first row (in and out)
    key_set exit_keys;               // keys ending the list
    key_set refused_keys;            // keys refused with a beep
    key exit_key = key::none;        // out: the key that ended the list
    list_pane* next = nullptr;
};

// The border legends and position text every list of the programs shows:
// "Home", "PgUp", "End", "PgDn" and "Highlighted Item \xFF of ".
void set_standard_legends(list_pane& pane);

// Makes items first..last of `pane` present; indexes past count - 1 are to
// be ignored. Must not start another list.
using item_loader = void (*)(list_pane& pane, int first, int last);

// Runs the list. Returns whether an item of any pane carries a mark (a
// list that cannot be marked may ignore it).
// On return each pane's positions describe the screen as left, active_pane
// names the pane in which the list ended (unchanged when drawing only: 0 or
// less) and that pane's exit_key holds the ending key. The list stays on the
// screen.
bool pick_list(screen& scr, list_window& window, item_loader loader);

// Draws the window and its panes as pick_list does, without reading a key,
// whatever `active_pane` holds; returns where the parts went, for a caller
// that places something on the window.
window_layout draw_list(screen& scr, list_window& window);

}  // namespace ui
