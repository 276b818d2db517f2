#pragma once
// One run of a pick list: the window and the layout it was drawn with, the
// item loader, the border legends each pane shows, the type-ahead prefix;
// the moves, the row drawing and the search work on it. Shared by the files
// of the pick list only.

#include <array>
#include <cstddef>
#include <string>

#include "ui/key.h"
#include "ui/list_pane.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace ui {

class list_run {
  public:
    list_run(screen& on, list_window& window, item_loader loader);

    // Draws the window and lays out and draws its panes.
    void draw();
    // Runs the keys of the active pane, switching panes, until an ending key.
    void run_keys();
    // Whether an item of any pane carries a mark.
    [[nodiscard]] bool any_marked() const;
    [[nodiscard]] const window_layout& layout() const { return layout_; }

    // ---- Rows (pick_list_rows.cpp) ----
    [[nodiscard]] int visible_rows(const list_pane& pane) const;
    // The item's text, loaded first when absent (with the rest up to `last`).
    const char* item_text(list_pane& pane, int index, int last);
    // Item `index` on its row of the pane's viewport, with or without the bar.
    void draw_item_row(list_pane& pane, int index, bool with_bar);
    void draw_highlight_bar(list_pane& pane);
    void remove_highlight_bar(list_pane& pane);
    // The border legends of the pane's state; `fresh` when the border was
    // just drawn and shows none.
    void draw_border_legends(const list_pane& pane, bool fresh);
    // Brings the pane's highlighted and first visible item into range of its
    // rows.
    void clamp_pane_positions(list_pane& pane);
    void draw_pane_rows(list_pane& pane);
    // Places the pane inside the window, then brings its positions into
    // range and draws its frame and rows.
    void layout_pane(list_pane& pane, int pane_count);
    void use_pane_viewport(const list_pane& pane) const;

    // ---- Type-ahead (pick_list_search.cpp) ----
    void clear_search_prefix() { search_prefix_.clear(); }
    [[nodiscard]] std::size_t search_prefix_length() const { return search_prefix_.size(); }
    // Adds a typed character (0x20-0xFE) and moves the bar to the item
    // found; beeps and drops the character when none is found.
    void type_ahead(list_pane& pane, int c);

  private:
    // Which border legends a pane shows now; in view mode `home` and `end`
    // stand for the two groups.
    struct legends_shown {
        bool home = false, page_up = false, end = false, page_down = false;
    };

    // Moves and keys (pick_list.cpp).
    void line_move(list_pane& pane, bool up);
    void page_move(list_pane& pane, bool up);
    void first_item(list_pane& pane);
    void last_item(list_pane& pane);
    [[nodiscard]] bool is_pane_switch(key pressed) const;
    void act_on_key(list_pane& pane, key pressed);
    void show_search_cursor(const list_pane& pane) const;
    key run_pane_keys(list_pane& pane);
    void blank_legend_row() const;

    // Rows (pick_list_rows.cpp).
    [[nodiscard]] std::uint8_t row_colour(const list_pane& pane, int index) const;
    [[nodiscard]] std::uint8_t bar_colour(const list_pane& pane, int index) const;

    // Type-ahead (pick_list_search.cpp).
    unsigned char first_letter(list_pane& pane, int index);
    int find_first_letter(list_pane& pane, unsigned char letter);
    int find_prefix(list_pane& pane);

    screen& scr;
    list_window& window_;
    item_loader loader_;
    window_layout layout_;
    int laid_out_ = 0;
    bool two_panes_ = false;
    std::array<legends_shown, max_panes> shown_{};
    std::string search_prefix_;  // up to 77 typed characters, letters upper-cased
};

// A negative `highlighted` shows the pane without a bar.
[[nodiscard]] inline bool in_view_mode(const list_pane& pane) {
    return pane.highlighted < 0;
}

}  // namespace ui
