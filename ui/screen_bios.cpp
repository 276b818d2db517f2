// BIOS screen services: video mode, cursor, clearing, teletype output.

#include "host/pc/pc.h"
#include "sys/startup.h"
#include "ui/screen.h"

namespace ui {

namespace {

constexpr std::uint8_t cursor_off_bit = 0x20;
constexpr int cursor_line_mask = 0x1F1F;

}  // namespace

void screen::blank(int top0, int left0, int bottom0, int right0) {
    const std::uint8_t attr = host::is_graphics(get_video_mode()) ? 0 : current_attribute;
    host::bios_scroll(true, 0, attr, top0, left0, bottom0, right0);
}

video_mode get_video_mode() {
    return host::bios_get_mode().mode;
}

bool video_mode_available(video_mode mode) {
    return host::adapter_has_mode(mode);
}

void set_video_mode(video_mode mode) {
    host::switch_video_mode(mode);
}

bool in_monochrome_mode() {
    return get_video_mode() == video_mode::monochrome_text;
}

void enter_text_mode() {
    if (!in_monochrome_mode()) set_video_mode(video_mode::colour_text);
}

void screen::set_text_colour(colour foreground, colour background) {
    current_attribute =
        static_cast<std::uint8_t>(static_cast<int>(foreground) + 16 * static_cast<int>(background));
}

void set_cursor(int row, int column) {
    host::bios_set_cursor(row - 1, column - 1);
}

int get_cursor() {
    const host::cursor_info c = host::bios_get_cursor();
    return (c.row0 + 1) * 256 + c.column0 + 1;
}

int get_cursor_shape() {
    const host::cursor_info c = host::bios_get_cursor();
    return c.start * 256 + c.end;
}

void set_cursor_shape(int start, int end) {
    host::bios_set_cursor_shape(start, end);
}

void hide_cursor() {
    const int shape = get_cursor_shape();
    set_cursor_shape((shape >> 8) | cursor_off_bit, shape & 0xFF);
}

void show_cursor() {
    // The mask drops the cursor-off bit that hide_cursor sets: 2607h becomes 0607h again, and a
    // visible cursor keeps its shape.
    const int shape = get_cursor_shape() & cursor_line_mask;
    set_cursor_shape(shape >> 8, shape & 0xFF);
}

void screen::clear_screen() {
    blank(0, 0, 24, host::bios_get_mode().columns - 1);
}

void screen::clear_rectangle(int top, int left, int bottom, int right) {
    blank(top - 1, left - 1, bottom - 1, right - 1);
}

void screen::put_char(int c) {
    sys::break_check();
    if (c == '\n') put_char('\r');
    const auto ch = static_cast<std::uint8_t>(c);
    if (ch != 7 && ch != 8 && ch != '\n' && ch != '\r') {
        host::bios_write_char_attr(ch, current_attribute);
    }
    host::bios_teletype(ch);
}

void screen::put_string(const char* text) {
    for (; text && *text; ++text) put_char(static_cast<unsigned char>(*text));
}

void screen::present() {
    host::present_screen();
}

int read_attribute() {
    return host::bios_read_cell() >> 8;
}

void write_char_at_cursor(int c) {
    sys::break_check();
    host::bios_write_char(static_cast<std::uint8_t>(c));
}

}  // namespace ui
