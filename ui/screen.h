#pragma once
// Screen and keyboard primitives: BIOS screen services, the direct-video
// writer with its viewport, keys (ui/key.h), BIOS clock ticks and
// speaker tones. Rows and columns are counted from 1 unless said otherwise.

#include <cstdint>

#include "host/pc_constants.h"
#include "ui/key.h"

namespace ui {

// BIOS clock ticks per day; the counter returns to 0 at midnight.
constexpr std::uint32_t ticks_per_day = host::bios_ticks_per_day;

// PC text attribute byte: bits 0-3 foreground, 4-6 background, 7 blink.
extern std::uint8_t current_attribute;
// INT 16h read service for keys: 00h, or 10h with the extended services.
extern std::uint8_t keyboard_service;
// Tick count from which the next delay_ticks / wait_key_or_ticks counts.
extern std::uint32_t tick_reference;

// The direct-video writer's state. Corners are packed pairs counted from 0
// (column in the low byte, row in the high byte), as the BIOS scroll service
// takes them; the viewport cursor is a screen row and column counted from 1.
struct viewport_state {
    std::uint16_t upper_left = 0x0000;
    std::uint16_t lower_right = 0x184F;
    std::uint16_t columns = 80;
    std::uint16_t video_segment = 0xB800;
    std::uint16_t retrace_port = 0x03DA;
    std::uint8_t cursor_row = 0;
    std::uint8_t cursor_column = 0;
    std::uint16_t cell_offset = 0;
};
extern viewport_state viewport;

// BIOS screen services (display page 0).
int get_video_mode();
int set_video_mode(int mode);        // 1 done, 0 not available
int video_mode_available(int mode);  // 1 or 0
void set_text_colour(int foreground, int background);
int set_cursor(int row, int column);  // 0
int get_cursor();                     // row x 256 + column
int get_cursor_shape();               // start line x 256 + end line
void set_cursor_shape(int start, int end);
void hide_cursor();
void show_cursor();
void clear_screen();
void clear_rectangle(int top, int left, int bottom, int right);
int put_char(int c);               // teletype in current_attribute; returns c
int put_string(const char* text);  // number of characters
int read_attribute();              // attribute under the cursor
int write_char_at_cursor(int c);   // keeps attribute and cursor; returns c
std::uint8_t peek_byte(const void* where);
std::uint16_t peek_word(const void* where);

// Keyboard.
key get_key();
key get_key_keypad();    // keypad digit and point keys give scan codes
key poll_key();          // key::none when no key is waiting
void detect_keyboard();  // start-up step

// Timing and sound.
std::uint32_t read_ticks();
void start_timer();                           // start-up step
int delay_ticks(std::int16_t n);              // 0
key wait_key_or_ticks(std::int16_t n);        // key::none when the time ran out
int sound_tone(int frequency, int duration);  // 0 sounded, 1 frequency out of range
void speaker_off();                           // exit step

// Direct-video writer.
void set_viewport(int left, int top, int right, int bottom);
void viewport_goto(int row, int column);  // counted from 1 inside the viewport
void viewport_write_cell(int c);
void viewport_put_char(int c);
int viewport_put_string(const char* text);
void viewport_put_number(std::uint16_t number);
void viewport_put_field(const char* text, int row, int column, int width);
void viewport_scroll_up();
void viewport_scroll_down();
void viewport_clear();

// Whole cells of the video memory (character in the low byte, attribute in
// the high byte) at a screen row and column, with the retrace rule; used to
// save and restore the screen under a box.
std::uint16_t read_screen_cell(int row, int column);
void write_screen_cell(int row, int column, std::uint16_t cell);

// Registers start_timer and detect_keyboard as start-up steps (run in that
// order) and speaker_off as an exit step. Programs call it from main before
// run_program. The screen itself comes up at the first screen, key or tick
// operation and is given back at the program exit.
void register_screen_steps();

}  // namespace ui
