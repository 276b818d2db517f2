// BIOS screen services: video mode, cursor, clearing, teletype output.

#include <array>
#include <cstring>

#include "host/pc/pc.h"
#include "sys/startup.h"
#include "ui/screen.h"

namespace ui {

namespace {

// Wraps the host's BIOS video calls for mode, cursor, blanking and teletype output. Callers count
// rows and columns from 1 while the BIOS counts from 0, so positions are converted here in both
// directions. Mode and cursor are asked from the BIOS at each call instead of being cached. The
// screen methods that draw or blank take their colours from current_attribute, so set_text_colour
// has to come before them.
constexpr int mono_mode = 7;
constexpr int first_graphics_mode = 4;
constexpr std::uint8_t equipment_video_bits = 0x30;  // 30h monochrome, 20h 80-column colour
constexpr std::uint8_t equipment_colour_bit = 0x20;
constexpr std::uint8_t cursor_off_bit = 0x20;
constexpr int cursor_line_mask = 0x1F1F;

bool graphics_mode(int mode) {
    return mode >= first_graphics_mode && mode != mono_mode;
}

// A video memory answers when a byte written with 55h and AAh reads back
// the same; its old value is put back.
bool memory_answers(std::uint16_t segment, std::uint16_t offset) {
    const std::uint8_t old = host::memory_read(segment, offset);
    // 55h and AAh are bit complements, so each bit of the cell is checked both as 0 and as 1.
    for (std::uint8_t probe : {std::uint8_t{0x55}, std::uint8_t{0xAA}}) {
        host::memory_write(segment, offset, probe);
        if (host::memory_read(segment, offset) != probe) return false;
    }
    host::memory_write(segment, offset, old);
    return true;
}

}  // namespace

void screen::blank(int top0, int left0, int bottom0, int right0) {
    const int mode = host::bios_get_mode().mode;
    // In a graphics mode the BIOS takes this byte as pixel fill rather than as a text attribute,
    // so 0 is needed for a plain background.
    const std::uint8_t attr = graphics_mode(mode) ? 0 : current_attribute;
    host::bios_scroll(true, 0, attr, top0, left0, bottom0, right0);
}

int get_video_mode() {
    return host::bios_get_mode().mode;
}

int video_mode_available(int mode) {
    std::array<std::uint8_t, 16> modes{};
    if (host::bios_functionality(modes)) {
        // The test for negatives is needed because -1 / 8 is 0 and would pass the size check. Mode
        // 19 is looked up in byte 2, bit 3.
        if (mode < 0 || mode / 8 >= static_cast<int>(modes.size())) return 0;
        return (modes[static_cast<std::size_t>(mode / 8)] >> (mode % 8)) & 1;
    }
    if (mode < 0 || mode > 16) return 0;
    if (mode <= mono_mode) {
        // The kind of adapter now in use needs no probe for its own modes; the other kind counts
        // as available only if its video memory answers.
        if (get_video_mode() == mono_mode) {
            return mode == mono_mode || memory_answers(host::colour_segment, 0x1FFE) ? 1 : 0;
        }
        return mode != mono_mode || memory_answers(host::mono_segment, 0x0FFE) ? 1 : 0;
    }
    if (mode <= 12) return 0;
    return host::bios_ega_present() ? 1 : 0;
}

int set_video_mode(int mode) {
    if (!video_mode_available(mode)) return 0;
    const int current = get_video_mode();
    std::uint8_t equipment = host::bios_data(host::bios_equipment);
    // The BIOS consults the equipment bits when it sets a mode, so they are stored first. Leaving
    // monochrome turns 30h into 10h; entering it sets both bits. Other changes keep the byte.
    if (current == mono_mode && mode != mono_mode) {
        equipment = static_cast<std::uint8_t>(equipment & ~equipment_colour_bit);
    } else if (current != mono_mode && mode == mono_mode) {
        equipment |= equipment_video_bits;
    }
    host::set_bios_data(host::bios_equipment, equipment);
    host::bios_set_mode(mode);
    return 1;
}

void screen::set_text_colour(int foreground, int background) {
    // Foreground 7 on background 1 gives 17h. A background of 8 or more reaches bit 7, the blink
    // bit.
    current_attribute = static_cast<std::uint8_t>(foreground + 16 * background);
}

int set_cursor(int row, int column) {
    host::bios_set_cursor(row - 1, column - 1);
    return 0;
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

int screen::put_char(int c) {
    sys::break_check();
    if (c == '\n') put_char('\r');
    const auto ch = static_cast<std::uint8_t>(c);
    // Teletype output leaves the attribute of a text cell alone, so the cell is coloured first.
    // Bell, backspace, line feed and carriage return skip this, or they would be drawn as glyphs.
    if (ch != 7 && ch != 8 && ch != '\n' && ch != '\r') {
        host::bios_write_char_attr(ch, current_attribute);
    }
    host::bios_teletype(ch);
    return c;
}

int screen::put_string(const char* text) {
    int count = 0;
    for (; text && text[count]; ++count) put_char(static_cast<unsigned char>(text[count]));
    return count;
}

int read_attribute() {
    return host::bios_read_cell() >> 8;
}

int write_char_at_cursor(int c) {
    sys::break_check();
    host::bios_write_char(static_cast<std::uint8_t>(c));
    return c;
}

std::uint8_t peek_byte(const void* where) {
    std::uint8_t b = 0;
    std::memcpy(&b, where, 1);
    return b;
}

std::uint16_t peek_word(const void* where) {
    std::uint8_t b[2] = {};
    std::memcpy(b, where, 2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

}  // namespace ui
