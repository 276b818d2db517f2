#pragma once
// A pane of a pick list: its items, marks, legends, exit keys and the
// loader that supplies its items lazily.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "ui/key.h"

namespace ui {

struct list_pane {
    std::uint16_t number = 1;       // 1 or 2: the pane's place in the window
    std::span<const char*> items;   // the texts; a null entry is loaded on demand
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

    // The number of items: the texts', up to the 32,767 a list shows.
    [[nodiscard]] std::int16_t count() const {
        return static_cast<std::int16_t>(std::min<std::size_t>(items.size(), max_items));
    }
    static constexpr std::size_t max_items = 32767;
};

// The border legends and position text every list of the programs shows:
// "Home", "PgUp", "End", "PgDn" and "Highlighted Item \xFF of ".
void set_standard_legends(list_pane& pane);

// Makes items first..last of `pane` present; indexes past count() - 1 are
// to be ignored. Holds whatever it loads from (a lambda's captures, an
// object); must not start another list. An empty one loads nothing.
using item_loader = std::function<void(list_pane& pane, int first, int last)>;

}  // namespace ui
