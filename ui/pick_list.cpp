// The scrolling pick list: set-up, the key loop of a pane, and the line,
// page and jump moves, marks and pane switching.
#include "ui/pick_list.h"

#include "ui/help.h"
#include "ui/pick_list_rows.h"
#include "ui/pick_list_search.h"
#include "ui/screen.h"

namespace ui {

namespace {

// Navigation keys that empty the search prefix in highlight mode.
constexpr key_set prefix_clearing_keys{key::up,   key::down,      key::page_up, key::page_down,
                                       key::home, key::ctrl_home, key::end,     key::ctrl_end,
                                       key::ins,  key::del};

bool two_panes = false;

// A key word with a character byte is a character key here, whatever its
// high byte holds.
bool is_typed(key k) {
    return character_of(k) != 0;
}

// ---- Moves ------------------------------------------------------------------

void set_positions(list_pane& pane, int h, int t) {
    pane.highlighted = static_cast<std::int16_t>(h);
    pane.first_visible = static_cast<std::int16_t>(t);
}

void line_move(list_pane& pane, bool up) {
    const int h = pane.highlighted, t = pane.first_visible, rows = visible_rows(pane);
    if (in_view_mode(pane)) {
        if (up ? t <= 0 : t + rows >= pane.count) {
            error_beep();
            return;
        }
        if (up) {
            set_positions(pane, h, t - 1);
            viewport_scroll_down();
            draw_item_row(pane, t - 1, false);
        } else {
            set_positions(pane, h, t + 1);
            viewport_scroll_up();
            draw_item_row(pane, t + rows, false);
        }
        return;
    }
    if (up ? t < h : (h - t + 1 < rows && h < pane.count - 1)) {
        remove_highlight_bar(pane);
        set_positions(pane, up ? h - 1 : h + 1, t);
    } else if (up ? h > 0 : h < pane.count - 1) {
        remove_highlight_bar(pane);
        if (up) {
            set_positions(pane, h - 1, t - 1);
            viewport_scroll_down();
        } else {
            set_positions(pane, h + 1, t + 1);
            viewport_scroll_up();
        }
    } else {
        error_beep();
    }
}

void page_move(list_pane& pane, bool up) {
    const int rows = visible_rows(pane);
    int t = pane.first_visible;
    const bool view = in_view_mode(pane);
    int h = view ? (up ? t : t + rows) : pane.highlighted;
    if (up ? t == 0 : t + rows >= pane.count) {
        error_beep();
        return;
    }
    if (up && t >= rows) {
        h -= rows;
        t -= rows;
    } else if (!up && h + rows < pane.count) {
        h += rows;
        t += rows;
    } else if (up) {
        t = 0;
        h = h - rows < 0 ? 0 : h - rows;
    } else {
        h = pane.count - 1;
        t += rows;
    }
    set_positions(pane, view ? pane.highlighted : h, t);
    draw_pane_rows(pane);
}

void first_item(list_pane& pane) {
    const int h = pane.highlighted, t = pane.first_visible;
    if (h <= 0 && t == 0) {
        error_beep();
        return;
    }
    if (t != 0) {
        pane.first_visible = 0;
        draw_pane_rows(pane);
    } else {
        remove_highlight_bar(pane);
    }
    if (!in_view_mode(pane)) pane.highlighted = 0;
}

void last_item(list_pane& pane) {
    const int rows = visible_rows(pane), t = pane.first_visible;
    const bool view = in_view_mode(pane);
    if (pane.highlighted == pane.count - 1 || (view && t + rows >= pane.count)) {
        error_beep();
        return;
    }
    if (t + rows < pane.count) {
        pane.first_visible = static_cast<std::int16_t>(pane.count > rows ? pane.count - rows : 0);
        draw_pane_rows(pane);
    } else {
        remove_highlight_bar(pane);
    }
    if (!view) pane.highlighted = static_cast<std::int16_t>(pane.count - 1);
}

void toggle_mark(list_pane& pane, std::uint8_t value) {
    if (in_view_mode(pane) || !pane.marks) {
        error_beep();
        return;
    }
    std::uint8_t& mark = pane.marks[pane.highlighted];
    mark = mark == value ? 0 : value;
}

// ---- The key loop ---------------------------------------------------------------

bool is_pane_switch(key pressed) {
    return two_panes && (pressed == key::left || pressed == key::right);
}

// The key as the list reads it: a character key as its character alone.
key read_list_key() {
    const key pressed = get_key_keypad();
    return is_typed(pressed) ? character_key(character_of(pressed)) : pressed;
}

void act_on_key(list_window& window, list_pane& pane, key pressed) {
    if (is_typed(pressed)) {
        const std::uint8_t c = character_of(pressed);
        if (pane.refused_keys.contains(pressed) || in_view_mode(pane) || c < 0x20 || c > 0xFE) {
            error_beep();
        } else {
            type_ahead(pane, c);
        }
        return;
    }
    if (pane.refused_keys.contains(pressed)) {
        error_beep();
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
            show_list_help(window.help);
            break;
        case key::ins:
            toggle_mark(pane, 1);
            break;
        case key::del:
            toggle_mark(pane, 2);
            break;
        case key::left:
        case key::right:
            if (!two_panes) error_beep();
            break;
        default:
            error_beep();
            break;
    }
}

void show_search_cursor(const list_pane& pane) {
    if (search_prefix_length() == 0) return;
    const screen_rect& r = pane_rect[pane.number - 1];
    set_cursor(r.top + pane.highlighted - pane.first_visible,
               r.left + static_cast<int>(search_prefix_length()));
    show_cursor();
}

// Runs the keys of one pane until an ending key; returns it.
key run_pane_keys(list_window& window, list_pane& pane) {
    for (;;) {
        use_pane_viewport(pane.number);
        draw_highlight_bar(pane);
        draw_border_legends(pane, false);
        show_search_cursor(pane);
        const key pressed = read_list_key();
        hide_cursor();
        const bool exits = pane.exit_keys.contains(pressed);
        if (!exits) act_on_key(window, pane, pressed);
        if (!in_view_mode(pane) && prefix_clearing_keys.contains(pressed)) clear_search_prefix();
        if (exits || (is_pane_switch(pressed) && !pane.refused_keys.contains(pressed))) {
            use_pane_viewport(pane.number);
            remove_highlight_bar(pane);
            pane.exit_key = pressed;
            return pressed;
        }
    }
}

list_pane* pane_number(list_window& window, int number, int& found) {
    list_pane* pane = window.first_pane;
    found = 1;
    while (found < number && pane->next) {
        pane = pane->next;
        ++found;
    }
    return pane;
}

void blank_legend_row(const list_window& window) {
    const std::uint8_t saved = current_attribute;
    current_attribute = list_colours[item_colour];
    set_viewport(window.left, window.top, window.right, window.bottom);
    viewport_goto(window.bottom - window.top, 2);
    for (int i = 0; i < window.right - window.left - 1; ++i) viewport_put_char(' ');
    current_attribute = saved;
}

bool any_marked(const list_window& window) {
    int number = 0;
    for (const list_pane* pane = window.first_pane; pane && number < window.pane_count;
         pane = pane->next, ++number) {
        if (!pane->marks) continue;
        for (int i = 0; i < pane->count; ++i) {
            if (pane->marks[i] != 0) return true;
        }
    }
    return false;
}

}  // namespace

int pick_list(list_window& window, item_loader item_source) {
    discard_keys();
    set_item_loader(item_source);
    two_panes = window.pane_count >= 2;

    const std::uint8_t saved_attribute = current_attribute;
    const viewport_state saved_viewport = viewport;
    const int saved_cursor = get_cursor();
    const int saved_shape = get_cursor_shape();
    hide_cursor();

    draw_list_window(window);
    int laid_out = 0;
    for (list_pane* pane = window.first_pane; pane && laid_out < window.pane_count;
         pane = pane->next) {
        layout_pane(*pane, window.pane_count);
        ++laid_out;
    }
    clear_search_prefix();

    const std::int16_t draw_only_value = window.active_pane;
    std::int16_t ended_in = window.active_pane;
    while (window.first_pane && laid_out > 0 && window.active_pane > 0) {
        int number = 0;
        list_pane& pane = *pane_number(
            window, window.active_pane < laid_out ? window.active_pane : laid_out, number);
        const key pressed = run_pane_keys(window, pane);
        if (is_pane_switch(pressed) && !pane.exit_keys.contains(pressed)) {
            const bool left = pressed == key::left;
            if ((left && number == 1) || (!left && number == laid_out)) {
                error_beep();
                window.active_pane = static_cast<std::int16_t>(number);
            } else {
                window.active_pane = static_cast<std::int16_t>(left ? number - 1 : number + 1);
                clear_search_prefix();
            }
            continue;
        }
        ended_in = static_cast<std::int16_t>(number);
        window.active_pane = 0;
        if (window.legend && window.legend[0] != '\0') blank_legend_row(window);
    }
    window.active_pane = draw_only_value > 0 ? ended_in : draw_only_value;

    const int result = any_marked(window) ? 1 : 0;
    set_cursor(saved_cursor >> 8, saved_cursor & 0xFF);
    set_cursor_shape(saved_shape >> 8, saved_shape & 0xFF);
    current_attribute = saved_attribute;
    viewport = saved_viewport;
    return result;
}

void set_standard_legends(list_pane& pane) {
    pane.home_legend = "Home";
    pane.page_up_legend = "PgUp";
    pane.end_legend = "End";
    pane.page_down_legend = "PgDn";
    pane.position_text = "Highlighted Item \xFF of ";
}

}  // namespace ui
