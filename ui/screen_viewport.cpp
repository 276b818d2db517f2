// The direct-video writer: cells straight into video memory inside the
// viewport, one cell per horizontal retrace on colour adapters.

#include <cstring>

#include "host/pc/pc.h"
#include "sys/startup.h"
#include "ui/screen.h"

namespace ui {

namespace {

// Writes characters and attributes straight into video memory, bypassing the BIOS except for
// scrolling and mode queries. set_viewport fixes the window and the adapter's segment, row width
// and retrace port; viewport_goto then turns a position in the window into the cell offset that
// the writers use. A mode change calls for a new set_viewport, and a new window for a
// viewport_goto, since set_viewport leaves the cursor and offset as they were.
constexpr int mono_mode = 7;
constexpr std::uint8_t pcjr_model = 0xFD;
constexpr std::uint16_t cga_status_port = 0x03DA;
constexpr std::uint8_t retrace_bit = 0x01;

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

void screen::wait_retrace() const {
    if (viewport.retrace_port == 0) return;
    // Waits out a retrace already under way, then waits for the next to begin, so the access that
    // follows gets a whole interval and not the tail of one.
    while (host::port_in(viewport.retrace_port) & retrace_bit) {
    }
    while (!(host::port_in(viewport.retrace_port) & retrace_bit)) {
    }
}

void screen::write_cell_at(std::uint16_t offset, std::uint16_t cell) const {
    wait_retrace();
    host::memory_write(viewport.video_segment, offset, static_cast<std::uint8_t>(cell));
    host::memory_write(viewport.video_segment, static_cast<std::uint16_t>(offset + 1),
                       static_cast<std::uint8_t>(cell >> 8));
}

std::uint16_t screen::cell_of(int c) const {
    return static_cast<std::uint16_t>((c & 0xFF) | current_attribute << 8);
}

std::uint16_t screen::offset_of(int row, int column) const {
    // Row and column are those of the screen, not of the viewport. With 80 columns, row 2, column
    // 3 gives (80 + 2) * 2 = 164.
    return static_cast<std::uint16_t>(((row - 1) * viewport.columns + (column - 1)) * 2);
}

void screen::scroll(bool up, int lines) {
    host::bios_scroll(up, lines, current_attribute, top0(viewport), left0(viewport),
                      bottom0(viewport), right0(viewport));
}

void screen::set_viewport(int left, int top, int right, int bottom) {
    // Corners are stored from 0, one byte each: 1, 1, 80, 25 becomes 0000h and 184Fh.
    viewport.upper_left = static_cast<std::uint16_t>(((top - 1) & 0xFF) << 8 | ((left - 1) & 0xFF));
    viewport.lower_right =
        static_cast<std::uint16_t>(((bottom - 1) & 0xFF) << 8 | ((right - 1) & 0xFF));
    const host::video_mode_info info = host::bios_get_mode();
    viewport.columns = static_cast<std::uint16_t>(info.columns);
    if (info.mode == mono_mode) {
        viewport.video_segment = host::mono_segment;
        viewport.retrace_port = 0;
    } else {
        viewport.video_segment = host::colour_segment;
        viewport.retrace_port = host::model_byte() == pcjr_model ? 0 : cga_status_port;
    }
}

void screen::viewport_goto(int row, int column) {
    // A column counted from 1 plus an edge counted from 0 gives a screen column counted from 1. In
    // a window over columns 11 to 20, column 11 becomes 21, passes the edge and wraps to screen
    // column 11 of the next row.
    int screen_column = column + left0(viewport);
    int screen_row = row + top0(viewport);
    if (screen_column > right0(viewport) + 1) {
        ++screen_row;
        screen_column = left0(viewport) + 1;
    }
    // Tested after the column, because the wrap may itself step below the window. The scroll is
    // one line however far the row lies beyond the bottom.
    if (screen_row > bottom0(viewport) + 1) {
        screen_row = bottom0(viewport) + 1;
        viewport_scroll_up();
    }
    viewport.cursor_row = static_cast<std::uint8_t>(screen_row);
    viewport.cursor_column = static_cast<std::uint8_t>(screen_column);
    viewport.cell_offset = offset_of(screen_row, screen_column);
}

void screen::viewport_write_cell(int c) {
    sys::break_check();
    write_cell_at(viewport.cell_offset, cell_of(c));
}

void screen::viewport_put_char(int c) {
    viewport_write_cell(c);
    // Moving on at once means that filling the bottom right cell scrolls the window immediately.
    // Control characters get no special treatment: a line feed is stored as a cell like any other.
    viewport_goto(viewport.cursor_row - top0(viewport),
                  viewport.cursor_column - left0(viewport) + 1);
}

int screen::viewport_put_string(const char* text) {
    int count = 0;
    for (; text && text[count]; ++count) viewport_put_char(static_cast<unsigned char>(text[count]));
    return count;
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
    // A width of 12 fills 10 cells, cutting longer text and padding shorter text with blanks. The
    // width must be at least 2, since 1 would narrow to 255 cells.
    const std::size_t room = static_cast<std::uint8_t>(width - 2);
    const std::size_t n = text ? std::strlen(text) : 0;
    for (std::size_t i = 0; i < room; ++i) {
        const int c = i < n ? static_cast<unsigned char>(text[i]) : ' ';
        write_cell_at(viewport.cell_offset, cell_of(c));
        // Only the offset advances, so a field neither wraps nor scrolls. The cursor row and
        // column stay at its start; call viewport_goto before writing further characters.
        viewport.cell_offset = static_cast<std::uint16_t>(viewport.cell_offset + 2);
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

std::uint16_t screen::read_screen_cell(int row, int column) {
    const std::uint16_t offset = offset_of(row, column);
    wait_retrace();
    return static_cast<std::uint16_t>(
        host::memory_read(viewport.video_segment, offset) |
        host::memory_read(viewport.video_segment, static_cast<std::uint16_t>(offset + 1)) << 8);
}

void screen::write_screen_cell(int row, int column, std::uint16_t cell) {
    // The attribute comes from the cell itself, not from current_attribute, so a cell saved by
    // read_screen_cell goes back with its own colours.
    write_cell_at(offset_of(row, column), cell);
}

}  // namespace ui
