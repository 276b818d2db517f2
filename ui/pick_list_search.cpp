// Type-ahead in a pick list: a binary search on the first letter, then a
// forward search for longer prefixes.
#include <string>

#include "host/base/dos_text.h"
#include "ui/help.h"
#include "ui/list_run.h"

namespace ui {

namespace {

// Up to 77 typed characters, letters upper-cased.
constexpr std::size_t search_prefix_room = 77;

// Compares the item's start with the prefix, A-Z without case.
int compare_start(const char* item, const std::string& prefix) {
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const unsigned char a = static_cast<unsigned char>(host::dos_lower(item[i]));
        const unsigned char b = static_cast<unsigned char>(host::dos_lower(prefix[i]));
        if (a != b) return a < b ? -1 : 1;
        if (a == '\0') return -1;
    }
    return 0;
}

}  // namespace

unsigned char list_run::first_letter(list_pane& pane, int index) {
    return static_cast<unsigned char>(host::dos_upper(item_text(pane, index, index)[0]));
}

// The first item whose upper-cased first character is `letter`, or -1. The
// items are sorted by that character, so a binary search finds one of them.
int list_run::find_first_letter(list_pane& pane, unsigned char letter) {
    int low = 0, high = pane.count() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const unsigned char probe = first_letter(pane, middle);
        if (probe == letter) {
            int found = middle;
            while (found > 0 && first_letter(pane, found - 1) == letter) --found;
            return found;
        }
        if (probe < letter) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return -1;
}

// From the highlighted item forward: the first item starting with the
// prefix, or -1 once an item sorts after it.
int list_run::find_prefix(list_pane& pane) {
    for (int i = pane.highlighted; i < pane.count(); ++i) {
        const int order = compare_start(item_text(pane, i, i), search_prefix_);
        if (order == 0) return i;
        if (order > 0) return -1;
    }
    return -1;
}

void list_run::type_ahead(list_pane& pane, int c) {
    if (search_prefix_.size() >= search_prefix_room) {
        error_beep(scr);
        return;
    }
    search_prefix_ += host::dos_upper(static_cast<char>(c));
    const int found = search_prefix_.size() == 1
                          ? find_first_letter(pane, static_cast<unsigned char>(search_prefix_[0]))
                          : find_prefix(pane);
    if (found < 0) {
        search_prefix_.pop_back();
        error_beep(scr);
        return;
    }
    if (found == pane.highlighted) return;
    remove_highlight_bar(pane);
    pane.highlighted = static_cast<std::int16_t>(found);
    if (found < pane.first_visible || found >= pane.first_visible + visible_rows(pane)) {
        pane.first_visible = static_cast<std::int16_t>(found);
        draw_pane_rows(pane);
    }
}

}  // namespace ui
