#pragma once
// The scrolling pick list: a list window with one or two panes of text items,
// a highlight bar moved by line, page and jump keys, type-ahead search, marks
// on Ins and Del, help on F1, pane switching with Left and Right, and exit
// keys chosen by the caller. Items may be supplied lazily by an item loader.

#include "ui/list_pane.h"
#include "ui/window.h"

namespace ui {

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
