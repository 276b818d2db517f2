#pragma once
// Shared by the files of the pick list: the item loader of the run and the
// drawing of one item row and of the highlight bar.

#include "ui/pick_list.h"

namespace ui {

// The loader of the running list; none gives one that does nothing.
void set_item_loader(item_loader loader);

int visible_rows(const list_pane& pane);
// A negative `highlighted` shows the pane without a bar.
bool in_view_mode(const list_pane& pane);
// The item's text, loaded first when absent (with the rest up to `last`).
const char* item_text(list_pane& pane, int index, int last);
// Item `index` on its row of the pane's viewport, with or without the bar.
void draw_item_row(list_pane& pane, int index, bool with_bar);
void draw_highlight_bar(list_pane& pane);
void remove_highlight_bar(list_pane& pane);

}  // namespace ui
