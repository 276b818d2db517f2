// The rows of a pick list pane: item rows in their mark colours, the
// highlight bar, the border legends and the position text.
#include <array>
#include <string>

#include "host/base/pc_constants.h"
#include "ui/list_run.h"
#include "ui/screen.h"
#include "ui/window.h"

namespace ui {

namespace {

constexpr int border_line = host::glyph::single_horizontal;
constexpr int position_placeholder = 0xFF;

std::uint8_t mark_of(const list_pane& pane, int index) {
    return pane.marks.empty() ? 0 : pane.marks[index];
}

// Border text from column `column` of the frame viewport, cut at the cell
// before the right corner; `erase` writes border lines in its place.
void put_border_text(screen& scr, int row, int column, const std::string& text, int last_column,
                     bool erase) {
    for (std::size_t i = 0; i < text.size() && column <= last_column; ++i, ++column) {
        // The column still advances, so a right-aligned text too long for the border loses its
        // start: 12 characters ending at column 10 begin at -1, and the last 9 are written from
        // column 2.
        if (column < 2) continue;
        scr.viewport_goto(row, column);
        scr.viewport_write_cell(erase ? border_line : static_cast<unsigned char>(text[i]));
    }
}

std::string text_or_empty(const char* text) {
    return text ? text : "";
}

// Shows or takes away one legend ending at column `end_column`.
void update_legend(screen& scr, bool& is_shown, bool show, int row, const std::string& text,
                   int end_column, int last_column, bool fresh) {
    // A freshly drawn border holds no legends yet. Otherwise the flag limits writing to changes,
    // and hiding puts border lines over the cells the text took.
    if (fresh) is_shown = false;
    if (show == is_shown) return;
    put_border_text(scr, row, end_column - static_cast<int>(text.size()) + 1, text, last_column,
                    !show);
    is_shown = show;
}

std::string position_line(const list_pane& pane) {
    const std::string text = pane.position_text;
    const std::size_t mark = text.find(static_cast<char>(position_placeholder));
    const std::string number = std::to_string(pane.highlighted + 1);
    std::string line = mark == std::string::npos
                           ? number + text
                           : text.substr(0, mark) + number + text.substr(mark + 1);
    line += std::to_string(pane.count());
    line.append(4, static_cast<char>(border_line));
    return line;
}

}  // namespace

std::uint8_t list_run::row_colour(const list_pane& pane, int index) const {
    switch (mark_of(pane, index)) {
        case 1:
            return layout_.colours[mark_1_colour];
        case 2:
            return layout_.colours[mark_2_colour];
        default:
            return layout_.colours[item_colour];
    }
}

std::uint8_t list_run::bar_colour(const list_pane& pane, int index) const {
    const std::uint8_t highlight = layout_.colours[highlight_colour];
    const std::uint8_t mark = mark_of(pane, index);
    if (mark == 0) return highlight;
    if (in_monochrome_mode()) return mark == 1 ? 0x8F : 0x89;
    const int background =
        (mark == 1 ? layout_.colours[mark_1_colour] : layout_.colours[mark_2_colour]) >> 4;
    if (background == 1) return highlight;
    return static_cast<std::uint8_t>((highlight & 0xF0) | (background & 0x0F));
}

int list_run::visible_rows(const list_pane& pane) const {
    // pane.number counts from 1 and indexes the per-pane arrays, so it must be 1 or 2.
    return layout_.pane_rows[pane.number - 1];
}

const char* list_run::item_text(list_pane& pane, int index, int last) {
    // A null entry alone calls the loader, which is asked for the whole range up to `last` so that
    // the following rows are covered too. An entry it leaves null shows as empty text.
    if (!pane.items[index] && loader_) loader_(pane, index, last);
    return pane.items[index] ? pane.items[index] : "";
}

void list_run::use_pane_viewport(const list_pane& pane) const {
    ui::use_pane_viewport(scr, layout_, pane.number);
}

void list_run::draw_item_row(list_pane& pane, int index, bool with_bar) {
    const int row = index - pane.first_visible;
    if (index < 0 || index >= pane.count() || row < 0 || row >= visible_rows(pane)) return;
    const std::uint8_t saved = scr.current_attribute;
    const char* text = with_bar
                           ? item_text(pane, index, index)
                           : item_text(pane, index, pane.first_visible + visible_rows(pane) - 1);
    scr.current_attribute = with_bar ? bar_colour(pane, index) : row_colour(pane, index);
    scr.viewport_put_field(text, row + 1, 1, layout_.pane_width);
    scr.current_attribute = saved;
}

void list_run::draw_highlight_bar(list_pane& pane) {
    if (!in_view_mode(pane)) draw_item_row(pane, pane.highlighted, true);
}
void list_run::remove_highlight_bar(list_pane& pane) {
    if (!in_view_mode(pane)) draw_item_row(pane, pane.highlighted, false);
}

void list_run::draw_border_legends(const list_pane& pane, bool fresh) {
    const screen_rect& r = layout_.pane_rect[pane.number - 1];
    const std::uint8_t saved = scr.current_attribute;
    scr.current_attribute = layout_.colours[frame_colour];
    scr.set_viewport(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    const int w = r.right - r.left + 1;
    const int top = 1, bottom = r.bottom - r.top + 3;
    const int last = w + 1;
    const int h = pane.highlighted, t = pane.first_visible, rows = visible_rows(pane);
    legends_shown& on = shown_[pane.number - 1];
    const std::string home = text_or_empty(pane.home_legend);
    const std::string page_up = text_or_empty(pane.page_up_legend);
    const std::string end = text_or_empty(pane.end_legend);
    const std::string page_down = text_or_empty(pane.page_down_legend);

    if (in_view_mode(pane)) {
        const std::string up_group = home + static_cast<char>(border_line) + page_up;
        const std::string down_group = end + static_cast<char>(border_line) + page_down;
        update_legend(scr, on.home, t >= 1, top, up_group, last, last, fresh);
        update_legend(scr, on.end, t + rows < pane.count(), bottom, down_group, last, last, fresh);
    } else {
        if (pane.position_text) put_border_text(scr, bottom, 2, position_line(pane), last, false);
        const int home_end = page_up.empty() ? last : last - static_cast<int>(page_up.size()) - 1;
        const int end_end =
            page_down.empty() ? last : last - static_cast<int>(page_down.size()) - 1;
        update_legend(scr, on.page_up, t >= 1, top, page_up, last, last, fresh);
        update_legend(scr, on.home, h >= 1, top, home, home_end, last, fresh);
        update_legend(scr, on.page_down, t + rows < pane.count(), bottom, page_down, last, last,
                      fresh);
        update_legend(scr, on.end, h < pane.count() - 1, bottom, end, end_end, last, fresh);
    }
    scr.current_attribute = saved;
    use_pane_viewport(pane);
}

void list_run::clamp_pane_positions(list_pane& pane) {
    const int rows = visible_rows(pane);
    if (pane.highlighted >= pane.count())
        pane.highlighted = static_cast<std::int16_t>(pane.count() - 1);
    if (pane.first_visible > pane.highlighted) pane.first_visible = pane.highlighted;
    if (pane.first_visible < 0) pane.first_visible = 0;
    if (pane.highlighted >= pane.first_visible + rows) {
        pane.first_visible = static_cast<std::int16_t>(pane.highlighted - rows + 1);
    }
}

void list_run::draw_pane_rows(list_pane& pane) {
    use_pane_viewport(pane);
    const std::uint8_t saved = scr.current_attribute;
    const int rows = visible_rows(pane);
    const int t = pane.first_visible;
    for (int i = 0; i < rows; ++i) {
        if (t + i < pane.count()) {
            draw_item_row(pane, t + i, false);
        } else {
            scr.current_attribute = layout_.colours[blank_colour];
            scr.viewport_put_field("", i + 1, 1, layout_.pane_width);
        }
    }
    scr.current_attribute = saved;
}

// The order matters: place_pane() works on the layout that the later steps read, clamping must
// precede drawing, and the border comes before the legends written over it. Passing true tells
// them that the border is new.
void list_run::layout_pane(list_pane& pane, int pane_count) {
    place_pane(layout_, pane.number, pane_count);
    clamp_pane_positions(pane);
    draw_pane_border(scr, layout_, pane.number, pane.title);
    draw_border_legends(pane, true);
    draw_pane_rows(pane);
}

}  // namespace ui
