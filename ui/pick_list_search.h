#pragma once
// Type-ahead in a pick list: the characters typed so far and the search for
// the first item that starts with them.

#include <cstddef>

#include "ui/pick_list.h"

namespace ui {

void clear_search_prefix();
std::size_t search_prefix_length();
// Adds a typed character (0x20-0xFE) and moves the bar to the item found;
// beeps and drops the character when none is found.
void type_ahead(list_pane& pane, int c);

}  // namespace ui
