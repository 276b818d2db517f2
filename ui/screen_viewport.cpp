// The cell writer: cells straight into the text page inside the viewport.

#include <cstring>

#include "host/pc/pc.h"
#include "sys/startup.h"
#include "ui/screen.h"

namespace ui {

namespace {

int left0(const viewport_state& viewport) {
    return viewport.upper_left & 0xFF;
}
int top0(const viewport_state& viewport) {
    return viewport.upper_left >> 8;
}
int right0(const viewport_state& viewport) {
    return viewport.lower_right & 0xFF;
}
int bottom0(const viewport_state& viewport) {
    return viewport.lower_right >> 8;
}

}  // namespace

// A cell past the end of the page is not written.
void screen::write_cell_at(std::uint16_t index, cell value) const {
    const std::span<cell> page = host::current_text_page().cells;
    if (index < page.size()) page[index] = value;
}

cell screen::cell_of(int c) const {
    return {static_cast<std::uint8_t>(c), current_attribute};
}

std::uint16_t screen::index_of(int row, int column) const {
    return static_cast<std::uint16_t>((row - 1) * viewport.columns + (column - 1));
}

void screen::scroll(bool up, int lines) {
    host::bios_scroll(up, lines, current_attribute, top0(viewport), left0(viewport),
                      bottom0(viewport), right0(viewport));
}

void screen::set_viewport(int left, int top, int right, int bottom) {
    viewport.upper_left = static_cast<std::uint16_t>(((top - 1) & 0xFF) << 8 | ((left - 1) & 0xFF));
    viewport.lower_right =
        static_cast<std::uint16_t>(((bottom - 1) & 0xFF) << 8 | ((right - 1) & 0xFF));
    viewport.columns = static_cast<std::uint16_t>(host::bios_get_mode().columns);
}

void screen::viewport_goto(int row, int column) {
    int screen_column = column + left0(viewport);
    int screen_row = row + top0(viewport);
    if (screen_column > right0(viewport) + 1) {
        ++screen_row;
        screen_column = left0(viewport) + 1;
    }
    if (screen_row > bottom0(viewport) + 1) {
        screen_row = bottom0(viewport) + 1;
        viewport_scroll_up();
    }
    viewport.cursor_row = static_cast<std::uint8_t>(screen_row);
    viewport.cursor_column = static_cast<std::uint8_t>(screen_column);
    viewport.cell_index = index_of(screen_row, screen_column);
}

void screen::viewport_write_cell(int c) {
    sys::break_check();
    write_cell_at(viewport.cell_index, cell_of(c));
}

void screen::viewport_put_char(int c) {
    viewport_write_cell(c);
    // Moving on at once means that filling the bottom right cell scrolls the window immediately.
    // Control characters get no special treatment: a line feed is stored as a cell like any other.
    viewport_goto(viewport.cursor_row - top0(viewport),
                  viewport.cursor_column - left0(viewport) + 1);
}

void screen::viewport_put_string(const char* text) {
    for (; text && *text; ++text) viewport_put_char(static_cast<unsigned char>(*text));
}

void screen::viewport_put_number(std::uint16_t number) {
    char digits[6];
    int n = 0;
    // Digits come out lowest first and are written back to front. The loop runs at least once, so
    // 0 prints as "0"; 65535 needs five places.
    do {
        digits[n++] = static_cast<char>('0' + number % 10);
        number = static_cast<std::uint16_t>(number / 10);
    } while (number != 0);
    while (n > 0) viewport_put_char(digits[--n]);
}

void screen::viewport_put_field(const char* text, int row, int column, int width) {
    sys::break_check();
    viewport_goto(row, column);
    const std::size_t room = static_cast<std::uint8_t>(width - 2);
    const std::size_t n = text ? std::strlen(text) : 0;
    for (std::size_t i = 0; i < room; ++i) {
        const int c = i < n ? static_cast<unsigned char>(text[i]) : ' ';
        write_cell_at(viewport.cell_index, cell_of(c));
        viewport.cell_index = static_cast<std::uint16_t>(viewport.cell_index + 1);
    }
}

void screen::viewport_scroll_up() {
    scroll(true, 1);
}

void screen::viewport_scroll_down() {
    scroll(false, 1);
}

void screen::viewport_clear() {
    // A count of 0 makes the BIOS blank the whole window, in current_attribute.
    scroll(true, 0);
}

// A cell past the end of the page reads as the open bus: character and
// attribute FFh.
cell screen::read_screen_cell(int row, int column) const {
    const std::span<const cell> page = host::current_text_page().cells;
    const std::uint16_t index = index_of(row, column);
    return index < page.size() ? page[index] : cell{0xFF, 0xFF};
}

void screen::write_screen_cell(int row, int column, cell value) const {
    write_cell_at(index_of(row, column), value);
}

}  // namespace ui
