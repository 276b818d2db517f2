// The scrolling pick list: set-up, the key loop of a pane, its moves and
// searches, and the drawing of rows, bar and border legends.
#include "ui/pick_list.h"

#include <array>
#include <cstring>
#include <string>

#include "ui/help.h"
#include "ui/screen.h"

namespace {

constexpr int monochrome_mode = 7;
constexpr int border_line = 0xC4;
constexpr int position_placeholder = 0xFF;
constexpr std::size_t search_prefix_room = 77;

// Scan codes of the keys the list acts on.
enum scan : int {
    scan_f1 = 0x3B,
    scan_home = 0x47,
    scan_up = 0x48,
    scan_page_up = 0x49,
    scan_left = 0x4B,
    scan_right = 0x4D,
    scan_end = 0x4F,
    scan_down = 0x50,
    scan_page_down = 0x51,
    scan_ins = 0x52,
    scan_del = 0x53,
    scan_ctrl_end = 0x75,
    scan_ctrl_home = 0x77,
};
// Navigation keys that empty the search prefix in highlight mode.
constexpr const char* prefix_clearing_scans = "HPIQGwOuRS";

// Which border legends a pane shows now; in view mode `home` and `end`
// stand for the two groups.
struct legends_shown {
    bool home = false, page_up = false, end = false, page_down = false;
};

void load_nothing(list_pane&, int, int) {}

item_loader loader = load_nothing;
std::string search_prefix;
bool two_panes = false;
std::array<legends_shown, max_panes> shown;

// ---- Small helpers ------------------------------------------------------------

bool in_set(const char* set, int code) {
    if (!set || code <= 0 || code > 0xFF) return false;
    return std::strchr(set, code) != nullptr;
}

int rows_of(const list_pane& pane) { return pane_rows[pane.number - 1]; }
bool view_mode(const list_pane& pane) { return pane.highlighted < 0; }
std::uint8_t mark_of(const list_pane& pane, int index) {
    return pane.marks ? pane.marks[index] : 0;
}

const char* item_text(list_pane& pane, int index, int last) {
    if (!pane.items[index]) loader(pane, index, last);
    return pane.items[index] ? pane.items[index] : "";
}

unsigned char folded_upper(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}
unsigned char folded_lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

std::uint8_t row_colour(const list_pane& pane, int index) {
    switch (mark_of(pane, index)) {
        case 1: return list_colours[mark_1_colour];
        case 2: return list_colours[mark_2_colour];
        default: return list_colours[item_colour];
    }
}

std::uint8_t bar_colour(const list_pane& pane, int index) {
    const std::uint8_t highlight = list_colours[highlight_colour];
    const std::uint8_t mark = mark_of(pane, index);
    if (mark == 0) return highlight;
    if (get_video_mode() == monochrome_mode) return mark == 1 ? 0x8F : 0x89;
    const int background = (mark == 1 ? list_colours[mark_1_colour] : list_colours[mark_2_colour]) >> 4;
    if (background == 1) return highlight;
    return static_cast<std::uint8_t>((highlight & 0xF0) | (background & 0x0F));
}

// ---- Drawing ----------------------------------------------------------------

// Item `index` on its row of the pane's viewport, with or without the bar.
void draw_row(list_pane& pane, int index, bool with_bar) {
    const int row = index - pane.first_visible;
    if (index < 0 || index >= pane.count || row < 0 || row >= rows_of(pane)) return;
    const std::uint8_t saved = current_attribute;
    const char* text = with_bar ? item_text(pane, index, index)
                                : item_text(pane, index, pane.first_visible + rows_of(pane) - 1);
    current_attribute = with_bar ? bar_colour(pane, index) : row_colour(pane, index);
    viewport_put_field(text, row + 1, 1, pane_width);
    current_attribute = saved;
}

void draw_bar(list_pane& pane) {
    if (!view_mode(pane)) draw_row(pane, pane.highlighted, true);
}
void remove_bar(list_pane& pane) {
    if (!view_mode(pane)) draw_row(pane, pane.highlighted, false);
}

// Border text from column `column` of the frame viewport, cut at the cell
// before the right corner; `erase` writes border lines in its place.
void put_border_text(int row, int column, const std::string& text, int last_column, bool erase) {
    for (std::size_t i = 0; i < text.size() && column <= last_column; ++i, ++column) {
        if (column < 2) continue;
        viewport_goto(row, column);
        viewport_write_cell(erase ? border_line : static_cast<unsigned char>(text[i]));
    }
}

std::string text_or_empty(const char* text) { return text ? text : ""; }

// Shows or takes away one legend ending at column `end_column`.
void update_legend(bool& is_shown, bool show, int row, const std::string& text, int end_column,
                   int last_column, bool fresh) {
    if (fresh) is_shown = false;
    if (show == is_shown) return;
    put_border_text(row, end_column - static_cast<int>(text.size()) + 1, text, last_column, !show);
    is_shown = show;
}

std::string position_line(const list_pane& pane) {
    const std::string text = pane.position_text;
    const std::size_t mark = text.find(static_cast<char>(position_placeholder));
    const std::string number = std::to_string(pane.highlighted + 1);
    std::string line = mark == std::string::npos
                           ? number + text
                           : text.substr(0, mark) + number + text.substr(mark + 1);
    line += std::to_string(pane.count);
    line.append(4, static_cast<char>(border_line));
    return line;
}

}  // namespace

void draw_border_legends(const list_pane& pane, bool fresh) {
    const screen_rect& r = pane_rect[pane.number - 1];
    const std::uint8_t saved = current_attribute;
    current_attribute = list_colours[frame_colour];
    set_viewport(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    const int w = r.right - r.left + 1;
    const int top = 1, bottom = r.bottom - r.top + 3;
    const int last = w + 1;
    const int h = pane.highlighted, t = pane.first_visible, rows = rows_of(pane);
    legends_shown& on = shown[pane.number - 1];
    const std::string home = text_or_empty(pane.home_legend);
    const std::string page_up = text_or_empty(pane.page_up_legend);
    const std::string end = text_or_empty(pane.end_legend);
    const std::string page_down = text_or_empty(pane.page_down_legend);

    if (view_mode(pane)) {
        const std::string up_group = home + static_cast<char>(border_line) + page_up;
        const std::string down_group = end + static_cast<char>(border_line) + page_down;
        update_legend(on.home, t >= 1, top, up_group, last, last, fresh);
        update_legend(on.end, t + rows < pane.count, bottom, down_group, last, last, fresh);
    } else {
        if (pane.position_text) put_border_text(bottom, 2, position_line(pane), last, false);
        const int home_end = page_up.empty() ? last : last - static_cast<int>(page_up.size()) - 1;
        const int end_end = page_down.empty() ? last : last - static_cast<int>(page_down.size()) - 1;
        update_legend(on.page_up, t >= 1, top, page_up, last, last, fresh);
        update_legend(on.home, h >= 1, top, home, home_end, last, fresh);
        update_legend(on.page_down, t + rows < pane.count, bottom, page_down, last, last, fresh);
        update_legend(on.end, h < pane.count - 1, bottom, end, end_end, last, fresh);
    }
    current_attribute = saved;
    use_pane_viewport(pane.number);
}

void clamp_pane_positions(list_pane& pane) {
    const int rows = rows_of(pane);
    if (pane.highlighted >= pane.count) pane.highlighted = static_cast<std::int16_t>(pane.count - 1);
    if (pane.first_visible > pane.highlighted) pane.first_visible = pane.highlighted;
    if (pane.first_visible < 0) pane.first_visible = 0;
    if (pane.highlighted >= pane.first_visible + rows) {
        pane.first_visible = static_cast<std::int16_t>(pane.highlighted - rows + 1);
    }
}

void draw_pane_rows(list_pane& pane) {
    use_pane_viewport(pane.number);
    const std::uint8_t saved = current_attribute;
    const int rows = rows_of(pane);
    const int t = pane.first_visible;
    for (int i = 0; i < rows; ++i) {
        if (t + i < pane.count) {
            draw_row(pane, t + i, false);
        } else {
            current_attribute = list_colours[blank_colour];
            viewport_put_field("", i + 1, 1, pane_width);
        }
    }
    current_attribute = saved;
}

namespace {

// ---- Moves ------------------------------------------------------------------

void set_positions(list_pane& pane, int h, int t) {
    pane.highlighted = static_cast<std::int16_t>(h);
    pane.first_visible = static_cast<std::int16_t>(t);
}

void line_move(list_pane& pane, bool up) {
    const int h = pane.highlighted, t = pane.first_visible, rows = rows_of(pane);
    if (view_mode(pane)) {
        if (up ? t <= 0 : t + rows >= pane.count) {
            error_beep();
            return;
        }
        if (up) {
            set_positions(pane, h, t - 1);
            viewport_scroll_down();
            draw_row(pane, t - 1, false);
        } else {
            set_positions(pane, h, t + 1);
            viewport_scroll_up();
            draw_row(pane, t + rows, false);
        }
        return;
    }
    if (up ? t < h : (h - t + 1 < rows && h < pane.count - 1)) {
        remove_bar(pane);
        set_positions(pane, up ? h - 1 : h + 1, t);
    } else if (up ? h > 0 : h < pane.count - 1) {
        remove_bar(pane);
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
    const int rows = rows_of(pane);
    int t = pane.first_visible;
    const bool view = view_mode(pane);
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
        remove_bar(pane);
    }
    if (!view_mode(pane)) pane.highlighted = 0;
}

void last_item(list_pane& pane) {
    const int rows = rows_of(pane), t = pane.first_visible;
    const bool view = view_mode(pane);
    if (pane.highlighted == pane.count - 1 || (view && t + rows >= pane.count)) {
        error_beep();
        return;
    }
    if (t + rows < pane.count) {
        pane.first_visible = static_cast<std::int16_t>(pane.count > rows ? pane.count - rows : 0);
        draw_pane_rows(pane);
    } else {
        remove_bar(pane);
    }
    if (!view) pane.highlighted = static_cast<std::int16_t>(pane.count - 1);
}

// ---- Type-ahead ----------------------------------------------------------------

unsigned char first_letter(list_pane& pane, int index) {
    return folded_upper(static_cast<unsigned char>(item_text(pane, index, index)[0]));
}

// The first item whose upper-cased first character is `letter`, or -1. The
// items are sorted by that character, so a binary search finds one of them.
int find_first_letter(list_pane& pane, unsigned char letter) {
    int low = 0, high = pane.count - 1;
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

// Compares the item's start with the prefix, A-Z without case.
int compare_start(const char* item, const std::string& prefix) {
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const unsigned char a = folded_lower(static_cast<unsigned char>(item[i]));
        const unsigned char b = folded_lower(static_cast<unsigned char>(prefix[i]));
        if (a != b) return a < b ? -1 : 1;
        if (a == '\0') return -1;
    }
    return 0;
}

// From the highlighted item forward: the first item starting with the
// prefix, or -1 once an item sorts after it.
int find_prefix(list_pane& pane) {
    for (int i = pane.highlighted; i < pane.count; ++i) {
        const int order = compare_start(item_text(pane, i, i), search_prefix);
        if (order == 0) return i;
        if (order > 0) return -1;
    }
    return -1;
}

void type_ahead(list_pane& pane, int c) {
    if (search_prefix.size() >= search_prefix_room) {
        error_beep();
        return;
    }
    search_prefix += static_cast<char>(folded_upper(static_cast<unsigned char>(c)));
    const int found = search_prefix.size() == 1
                          ? find_first_letter(pane, static_cast<unsigned char>(search_prefix[0]))
                          : find_prefix(pane);
    if (found < 0) {
        search_prefix.pop_back();
        error_beep();
        return;
    }
    if (found == pane.highlighted) return;
    remove_bar(pane);
    pane.highlighted = static_cast<std::int16_t>(found);
    if (found < pane.first_visible || found >= pane.first_visible + rows_of(pane)) {
        pane.first_visible = static_cast<std::int16_t>(found);
        draw_pane_rows(pane);
    }
}

void toggle_mark(list_pane& pane, std::uint8_t value) {
    if (view_mode(pane) || !pane.marks) {
        error_beep();
        return;
    }
    std::uint8_t& mark = pane.marks[pane.highlighted];
    mark = mark == value ? 0 : value;
}

// ---- The key loop ---------------------------------------------------------------

bool is_pane_switch(int key) { return two_panes && (key == -scan_left || key == -scan_right); }

// Internal key value: the character code, or the negated scan code.
int read_list_key() {
    const std::uint16_t code = get_key_keypad();
    const int character = code & 0xFF;
    return character != 0 ? character : -(code >> 8);
}

bool is_exit_key(const list_pane& pane, int key) {
    return key > 0 ? in_set(pane.exit_keys, key) : in_set(pane.exit_scans, -key);
}

void act_on_key(list_window& window, list_pane& pane, int key) {
    if (key > 0) {
        if (in_set(pane.refused_keys, key) || view_mode(pane) || key < 0x20 || key > 0xFE) {
            error_beep();
        } else {
            type_ahead(pane, key);
        }
        return;
    }
    const int scan = -key;
    if (in_set(pane.refused_scans, scan)) {
        error_beep();
        return;
    }
    switch (scan) {
        case scan_up: line_move(pane, true); break;
        case scan_down: line_move(pane, false); break;
        case scan_page_up: page_move(pane, true); break;
        case scan_page_down: page_move(pane, false); break;
        case scan_home:
        case scan_ctrl_home: first_item(pane); break;
        case scan_end:
        case scan_ctrl_end: last_item(pane); break;
        case scan_f1: show_list_help(window.help); break;
        case scan_ins: toggle_mark(pane, 1); break;
        case scan_del: toggle_mark(pane, 2); break;
        case scan_left:
        case scan_right:
            if (!two_panes) error_beep();
            break;
        default: error_beep(); break;
    }
}

void show_search_cursor(const list_pane& pane) {
    if (search_prefix.empty()) return;
    const screen_rect& r = pane_rect[pane.number - 1];
    set_cursor(r.top + pane.highlighted - pane.first_visible,
               r.left + static_cast<int>(search_prefix.size()));
    show_cursor();
}

// Runs the keys of one pane until an ending key; returns it (internal value).
int run_pane_keys(list_window& window, list_pane& pane) {
    for (;;) {
        use_pane_viewport(pane.number);
        draw_bar(pane);
        draw_border_legends(pane, false);
        show_search_cursor(pane);
        const int key = read_list_key();
        hide_cursor();
        const bool exits = is_exit_key(pane, key);
        if (!exits) act_on_key(window, pane, key);
        if (!view_mode(pane) && key < 0 && in_set(prefix_clearing_scans, -key)) search_prefix.clear();
        if (exits || (is_pane_switch(key) && !in_set(pane.refused_scans, -key))) {
            use_pane_viewport(pane.number);
            remove_bar(pane);
            pane.exit_key = static_cast<std::uint16_t>(key > 0 ? key : -key * 256);
            return key;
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
    loader = item_source ? item_source : load_nothing;
    two_panes = window.pane_count >= 2;

    const std::uint8_t saved_attribute = current_attribute;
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
    search_prefix.clear();

    const std::int16_t draw_only_value = window.active_pane;
    std::int16_t ended_in = window.active_pane;
    while (window.first_pane && laid_out > 0 && window.active_pane > 0) {
        int number = 0;
        list_pane& pane = *pane_number(window, window.active_pane, number);
        const int key = run_pane_keys(window, pane);
        if (is_pane_switch(key) && !in_set(pane.exit_scans, -key)) {
            const bool left = key == -scan_left;
            if ((left && number == 1) || (!left && number == laid_out)) {
                error_beep();
                window.active_pane = static_cast<std::int16_t>(number);
            } else {
                window.active_pane = static_cast<std::int16_t>(left ? number - 1 : number + 1);
                search_prefix.clear();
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
    return result;
}
