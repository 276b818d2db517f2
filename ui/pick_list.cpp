// The scrolling pick list: set-up, the key loop of a pane, and the line,
// page and jump moves, marks and pane switching.
#include "ui/pick_list.h"

#include "ui/help.h"
#include "ui/list_run.h"
#include "ui/screen.h"

namespace ui {

namespace {

// Navigation keys that empty the search prefix in highlight mode.
constexpr key_set prefix_clearing_keys{key::up,   key::down,      key::page_up, key::page_down,
                                       key::home, key::ctrl_home, key::end,     key::ctrl_end,
                                       key::ins,  key::del};

// A key word with a character byte is a character key here, whatever its
// high byte holds.
bool is_typed(key k) {
    return character_of(k) != 0;
}

// ---- Moves ------------------------------------------------------------------

void set_positions(list_pane& pane, int h, int t) {
    // Both positions are item indexes from 0, not screen rows; the bar's row is their difference.
    pane.highlighted = static_cast<std::int16_t>(h);
    pane.first_visible = static_cast<std::int16_t>(t);
}

}  // namespace

void list_run::line_move(list_pane& pane, bool up) {
    // Keeping first_visible <= highlighted < first_visible + rows is what every move below relies
    // on when there is a bar.
    const int h = pane.highlighted, t = pane.first_visible, rows = visible_rows(pane);
    if (in_view_mode(pane)) {
        // Without a bar only the first visible item moves. With 10 rows and t = 0, a step down
        // scrolls once and draws item 10 on the freed last row.
        if (up ? t <= 0 : t + rows >= pane.count()) {
            error_beep(scr);
            return;
        }
        if (up) {
            set_positions(pane, h, t - 1);
            scr.viewport_scroll_down();
            draw_item_row(pane, t - 1, false);
        } else {
            set_positions(pane, h, t + 1);
            scr.viewport_scroll_up();
            draw_item_row(pane, t + rows, false);
        }
        return;
    }
    // The bar moves alone while it is not on the edge row. With 10 rows and t = 0, item 8 steps to
    // 9 without scrolling; from 9 the rows scroll and t becomes 1.
    if (up ? t < h : (h - t + 1 < rows && h < pane.count() - 1)) {
        remove_highlight_bar(pane);
        set_positions(pane, up ? h - 1 : h + 1, t);
    } else if (up ? h > 0 : h < pane.count() - 1) {
        // The old bar must go before the positions change, since it is found through them. The row
        // freed by scrolling belongs to the new highlighted item, so it is filled when
        // run_pane_keys draws the bar.
        remove_highlight_bar(pane);
        if (up) {
            set_positions(pane, h - 1, t - 1);
            scr.viewport_scroll_down();
        } else {
            set_positions(pane, h + 1, t + 1);
            scr.viewport_scroll_up();
        }
    } else {
        error_beep(scr);
    }
}

void list_run::page_move(list_pane& pane, bool up) {
    const int rows = visible_rows(pane);
    int t = pane.first_visible;
    const bool view = in_view_mode(pane);
    // View mode borrows an index so that the range tests below serve both modes; it is not stored.
    int h = view ? (up ? t : t + rows) : pane.highlighted;
    if (up ? t == 0 : t + rows >= pane.count()) {
        error_beep(scr);
        return;
    }
    if (up && t >= rows) {
        h -= rows;
        // A full page keeps the bar on its row. With 25 items and 10 rows, h = 7, t = 0 goes to 17
        // and 10; the next page down would pass the end, so it gives h = 24, t = 20.
        t -= rows;
    } else if (!up && h + rows < pane.count()) {
        h += rows;
        t += rows;
    } else if (up) {
        t = 0;
        h = h - rows < 0 ? 0 : h - rows;
    } else {
        h = pane.count() - 1;
        t += rows;
    }
    // View mode keeps its negative highlighted value, which is what marks the mode. All rows are
    // redrawn, so the old bar needs no removal.
    set_positions(pane, view ? pane.highlighted : h, t);
    draw_pane_rows(pane);
}

void list_run::first_item(list_pane& pane) {
    const int h = pane.highlighted, t = pane.first_visible;
    // A negative h passes this test as well, so view mode beeps when already at the top.
    if (h <= 0 && t == 0) {
        error_beep(scr);
        return;
    }
    // Either the rows are redrawn or, when they stay, just the bar is taken off; both happen
    // before highlighted changes.
    if (t != 0) {
        pane.first_visible = 0;
        draw_pane_rows(pane);
    } else {
        remove_highlight_bar(pane);
    }
    if (!in_view_mode(pane)) pane.highlighted = 0;
}

void list_run::last_item(list_pane& pane) {
    const int rows = visible_rows(pane), t = pane.first_visible;
    const bool view = in_view_mode(pane);
    if (pane.highlighted == pane.count() - 1 || (view && t + rows >= pane.count())) {
        error_beep(scr);
        return;
    }
    if (t + rows < pane.count()) {
        // The last page is filled to its bottom row: 25 items in 10 rows start at 15, while paging
        // down from 0 would start it at 20.
        pane.first_visible =
            static_cast<std::int16_t>(pane.count() > rows ? pane.count() - rows : 0);
        draw_pane_rows(pane);
    } else {
        remove_highlight_bar(pane);
    }
    if (!view) pane.highlighted = static_cast<std::int16_t>(pane.count() - 1);
}

namespace {

// The same key again clears its mark, and the other key replaces it: Ins sets 1, Del then makes it
// 2, a second Del 0. A pane without a marks array cannot be marked, and view mode has no item to
// mark.
void toggle_mark(screen& scr, list_pane& pane, std::uint8_t value) {
    if (in_view_mode(pane) || pane.marks.empty()) {
        error_beep(scr);
        return;
    }
    std::uint8_t& mark = pane.marks[pane.highlighted];
    mark = mark == value ? 0 : value;
}

}  // namespace

// ---- The key loop ---------------------------------------------------------------

bool list_run::is_pane_switch(key pressed) const {
    // In a list with one pane, Left and Right are ordinary keys, which act_on_key answers with a
    // beep.
    return two_panes_ && (pressed == key::left || pressed == key::right);
}

void list_run::act_on_key(list_pane& pane, key pressed) {
    if (is_typed(pressed)) {
        const std::uint8_t c = character_of(pressed);
        // Typing needs a bar to move, so view mode refuses it as well.
        if (pane.refused_keys.contains(pressed) || in_view_mode(pane) || c < 0x20 || c > 0xFE) {
            error_beep(scr);
        } else {
            type_ahead(pane, c);
        }
        return;
    }
    if (pane.refused_keys.contains(pressed)) {
        error_beep(scr);
        return;
    }
    switch (pressed) {
        case key::up:
            line_move(pane, true);
            break;
        case key::down:
            line_move(pane, false);
            break;
        case key::page_up:
            page_move(pane, true);
            break;
        case key::page_down:
            page_move(pane, false);
            break;
        case key::home:
        case key::ctrl_home:
            first_item(pane);
            break;
        case key::end:
        case key::ctrl_end:
            last_item(pane);
            break;
        case key::f1:
            show_list_help(scr, window_.help);
            break;
        case key::ins:
            toggle_mark(scr, pane, 1);
            break;
        case key::del:
            toggle_mark(scr, pane, 2);
            break;
        case key::left:
        case key::right:
            // With two panes nothing happens here; run_pane_keys ends the pane's loop and run_keys
            // makes the switch.
            if (!two_panes_) error_beep(scr);
            break;
        default:
            error_beep(scr);
            break;
    }
}

void list_run::show_search_cursor(const list_pane& pane) const {
    if (search_prefix_length() == 0) return;
    const screen_rect& r = layout_.pane_rect[pane.number - 1];
    // The cursor sits on the bar's row, just past the letters typed: with top 5, item 12 and first
    // visible 10 it is on row 7.
    set_cursor(r.top + pane.highlighted - pane.first_visible,
               r.left + static_cast<int>(search_prefix_length()));
    show_cursor();
}

// Runs the keys of one pane until an ending key; returns it.
key list_run::run_pane_keys(list_pane& pane) {
    for (;;) {
        use_pane_viewport(pane);
        // Moves leave the new bar undrawn; it appears here at the head of the next round, together
        // with the legends that fit the new positions.
        draw_highlight_bar(pane);
        draw_border_legends(pane, false);
        show_search_cursor(pane);
        const key pressed = scr.get_key_keypad();
        hide_cursor();
        // Exit keys are tested first and so win over refusal; they never reach act_on_key.
        const bool exits = pane.exit_keys.contains(pressed);
        if (!exits) act_on_key(pane, pressed);
        // This applies even when the key was refused or ends the list. Left and Right are not in
        // the set, as run_keys clears the prefix only when the pane really changes.
        if (!in_view_mode(pane) && prefix_clearing_keys.contains(pressed)) clear_search_prefix();
        if (exits || (is_pane_switch(pressed) && !pane.refused_keys.contains(pressed))) {
            use_pane_viewport(pane);
            remove_highlight_bar(pane);
            pane.exit_key = pressed;
            return pressed;
        }
    }
}

namespace {

// Stops at the last pane when the number is too high; `found` tells which pane was reached. The
// window must have a first pane.
list_pane* pane_number(list_window& window, int number, int& found) {
    list_pane* pane = window.first_pane;
    found = 1;
    while (found < number && pane->next) {
        pane = pane->next;
        ++found;
    }
    return pane;
}

}  // namespace

void list_run::blank_legend_row() const {
    const std::uint8_t saved = scr.current_attribute;
    scr.current_attribute = layout_.colours[item_colour];
    scr.set_viewport(window_.left, window_.top, window_.right, window_.bottom);
    // Viewport rows and columns count from 1, so this is the row just above the bottom border. A
    // window from row 5 to 20 has 16 rows and blanks row 15, leaving both side borders. The
    // viewport stays on the window; the attribute is put back.
    scr.viewport_goto(window_.bottom - window_.top, 2);
    for (int i = 0; i < window_.right - window_.left - 1; ++i) scr.viewport_put_char(' ');
    scr.current_attribute = saved;
}

bool list_run::any_marked() const {
    int number = 0;
    // Both the chain's end and pane_count bound the walk, so panes linked beyond the count are
    // ignored.
    for (const list_pane* pane = window_.first_pane; pane && number < window_.pane_count;
         pane = pane->next, ++number) {
        if (pane->marks.empty()) continue;
        for (int i = 0; i < pane->count(); ++i) {
            if (pane->marks[i] != 0) return true;
        }
    }
    return false;
}

list_run::list_run(screen& on, list_window& window, item_loader loader)
    : scr(on), window_(window), loader_(loader), two_panes_(window.pane_count >= 2) {}

void list_run::draw() {
    layout_ = draw_list_window(scr, window_);
    // laid_out_ ends as the smaller of the chain's length and pane_count, and run_keys takes it as
    // the last pane it may enter.
    for (list_pane* pane = window_.first_pane; pane && laid_out_ < window_.pane_count;
         pane = pane->next) {
        layout_pane(*pane, window_.pane_count);
        ++laid_out_;
    }
}

void list_run::run_keys() {
    std::int16_t ended_in = window_.active_pane;
    // active_pane drives the loop and 0 ends it. A caller that passes 0 or less gets the list
    // drawn but no keys read.
    while (window_.first_pane && laid_out_ > 0 && window_.active_pane > 0) {
        int number = 0;
        list_pane& pane = *pane_number(
            window_, window_.active_pane < laid_out_ ? window_.active_pane : laid_out_, number);
        const key pressed = run_pane_keys(pane);
        // Left or Right as an exit key ends the list instead of switching.
        if (is_pane_switch(pressed) && !pane.exit_keys.contains(pressed)) {
            const bool left = pressed == key::left;
            // There is no wrapping round: Left in the first pane or Right in the last beeps, and
            // the same pane runs on with its prefix kept.
            if ((left && number == 1) || (!left && number == laid_out_)) {
                error_beep(scr);
                window_.active_pane = static_cast<std::int16_t>(number);
            } else {
                window_.active_pane = static_cast<std::int16_t>(left ? number - 1 : number + 1);
                clear_search_prefix();
            }
            continue;
        }
        ended_in = static_cast<std::int16_t>(number);
        window_.active_pane = 0;
        if (window_.legend && window_.legend[0] != '\0') blank_legend_row();
    }
    // Puts back the number of the pane that ended the list, so the caller can find its exit_key.
    window_.active_pane = ended_in;
}

namespace {

// What a list leaves as it found it: the attribute, the viewport and the
// cursor with its shape.
class kept_cursor_and_colour {
  public:
    explicit kept_cursor_and_colour(screen& on)
        : scr_(on),
          attribute_(on.current_attribute),
          viewport_(on.viewport),
          cursor_(get_cursor()),
          shape_(get_cursor_shape()) {}
    ~kept_cursor_and_colour() {
        // Position and shape each come packed in one int, the first value in the high byte.
        set_cursor(cursor_ >> 8, cursor_ & 0xFF);
        set_cursor_shape(shape_ >> 8, shape_ & 0xFF);
        scr_.current_attribute = attribute_;
        scr_.viewport = viewport_;
    }
    kept_cursor_and_colour(const kept_cursor_and_colour&) = delete;
    kept_cursor_and_colour& operator=(const kept_cursor_and_colour&) = delete;

  private:
    screen& scr_;
    std::uint8_t attribute_;
    viewport_state viewport_;
    int cursor_;
    int shape_;
};

}  // namespace

bool pick_list(screen& scr, list_window& window, item_loader loader) {
    // Keys typed before the list appears must not act on it.
    discard_keys(scr);
    list_run run(scr, window, loader);
    bool marked = false;
    {
        // The inner block ends before the return, so the cursor, colour and viewport are back by
        // then, whichever pane ended the list.
        const kept_cursor_and_colour kept(scr);
        hide_cursor();
        run.draw();
        run.run_keys();
        marked = run.any_marked();
    }
    return marked;
}

window_layout draw_list(screen& scr, list_window& window) {
    discard_keys(scr);
    list_run run(scr, window, nullptr);
    const kept_cursor_and_colour kept(scr);
    hide_cursor();
    run.draw();
    // The layout is returned by value, as `run` ends with this call.
    return run.layout();
}

// Overwrites any legends the caller gave the pane before.
void set_standard_legends(list_pane& pane) {
    pane.home_legend = "Home";
    pane.page_up_legend = "PgUp";
    pane.end_legend = "End";
    pane.page_down_legend = "PgDn";
    pane.position_text = "Highlighted Item \xFF of ";
}

}  // namespace ui
