#pragma once
// Screen and keyboard primitives: BIOS screen services, the cell writer
// with its viewport, keys (ui/key.h), BIOS clock ticks and speaker tones.
// Rows and columns are counted from 1 unless said otherwise.

#include <cstdint>
#include <span>
#include <string>

#include "host/base/pc_constants.h"
#include "ui/key.h"

namespace ui {

// BIOS clock ticks per day; the counter returns to 0 at midnight.
constexpr std::uint32_t ticks_per_day = host::bios_ticks_per_day;

// One cell of the screen (character and attribute) and the video modes.
using cell = host::cell;
using video_mode = host::video_mode;
using host::is_graphics;

// The sixteen colours of a text attribute; backgrounds take the first eight.
enum class colour : std::uint8_t {
    black,
    blue,
    green,
    cyan,
    red,
    magenta,
    brown,
    light_grey,
    dark_grey,
    light_blue,
    light_green,
    light_cyan,
    light_red,
    light_magenta,
    yellow,
    white,
};

// The cell writer's state. Corners are packed pairs counted from 0 (column
// in the low byte, row in the high byte), as the BIOS scroll service takes
// them; the viewport cursor is a screen row and column counted from 1, and
// cell_index the index of its cell in the text page.
struct viewport_state {
    std::uint16_t upper_left = 0x0000;
    std::uint16_t lower_right = 0x184F;
    std::uint16_t columns = 80;
    std::uint8_t cursor_row = 0;
    std::uint8_t cursor_column = 0;
    std::uint16_t cell_index = 0;
};

// BIOS screen services that keep no state of the program's (display page 0).
video_mode get_video_mode();
bool video_mode_available(video_mode mode);
void set_video_mode(video_mode mode);  // a mode that is not available leaves the current one
bool in_monochrome_mode();
// The program's text mode: the monochrome one when it is in use, else the
// colour text mode.
void enter_text_mode();
void set_cursor(int row, int column);
int get_cursor();        // row x 256 + column
int get_cursor_shape();  // start line x 256 + end line
void set_cursor_shape(int start, int end);
void hide_cursor();
void show_cursor();
int read_attribute();              // attribute under the cursor
void write_char_at_cursor(int c);  // keeps attribute and cursor
std::uint32_t read_ticks();
void speaker_off();  // exit step

// The screen a program draws on: its current attribute, the direct-video
// writer's viewport, the tick reference its waits count from, the keyboard
// service it reads keys with, and the state of the one message box. Each
// program owns one; the emulated PC under it is the one of host/.
class screen {
  public:
    // PC text attribute byte: bits 0-3 foreground, 4-6 background, 7 blink.
    std::uint8_t current_attribute = 0x07;
    // INT 16h read service for keys: 00h, or 10h with the extended services.
    std::uint8_t keyboard_service = 0x00;
    // Tick count from which the next delay_ticks / wait_key_or_ticks counts.
    std::uint32_t tick_reference = 0;
    viewport_state viewport;

    // The one message box (message.h): the cells saved under it and where,
    // the anchor of the next box.
    struct message_box_state {
        int left = 0, top = 0, right = 0, bottom = 0;
        std::span<std::uint8_t> saved_area;  // empty when no box was shown
        int anchor_column = 0;               // 0: no anchor
        int anchor_row = 0;
        std::string anchor_letters;
    } message_box;

    // The program's start: the timer, then the keyboard.
    void start();

    void set_text_colour(colour foreground, colour background);
    void clear_screen();
    void clear_rectangle(int top, int left, int bottom, int right);
    void put_char(int c);  // teletype in current_attribute
    void put_string(const char* text);
    // Shows what is drawn now. The terminal takes the screen when keys or
    // the clock are read, at most once a tick: a box drawn just before work
    // that reads neither (a long copy) is shown with this first.
    void present();

    // Keyboard.
    key get_key();
    key get_key_keypad();  // keypad digit and point keys give scan codes
    key poll_key();        // key::none when no key is waiting
    void wait_for_key();   // any key
    void detect_keyboard();

    // Timing and sound. A wait counts from tick_reference and sets it anew
    // when it ends; restart_ticks sets it to now.
    void start_timer();
    void restart_ticks();
    void delay_ticks(std::int16_t n);
    void pause_ticks(std::int16_t n);       // n ticks from now
    key wait_key_or_ticks(std::int16_t n);  // key::none when the time ran out
    // A frequency outside 37-32767 Hz is not sounded (and takes no time).
    void sound_tone(int frequency, int duration);

    // The cell writer: cells straight into the text page.
    void set_viewport(int left, int top, int right, int bottom);
    void viewport_goto(int row, int column);  // counted from 1 inside the viewport
    void viewport_write_cell(int c);
    void viewport_put_char(int c);
    void viewport_put_string(const char* text);
    void viewport_put_number(std::uint16_t number);
    void viewport_put_field(const char* text, int row, int column, int width);
    void viewport_scroll_up();
    void viewport_scroll_down();
    void viewport_clear();

    // Whole cells of the text page at a screen row and column; used to save
    // and restore the screen under a box.
    [[nodiscard]] cell read_screen_cell(int row, int column) const;
    void write_screen_cell(int row, int column, cell value) const;

  private:
    void blank(int top0, int left0, int bottom0, int right0);
    key wait_key(bool keypad_as_cursor);
    [[nodiscard]] std::uint32_t ticks_left(std::int16_t n, std::uint32_t now) const;
    void write_cell_at(std::uint16_t index, cell value) const;
    [[nodiscard]] cell cell_of(int c) const;
    [[nodiscard]] std::uint16_t index_of(int row, int column) const;
    void scroll(bool up, int lines);
};

// Registers speaker_off as an exit step. Programs call it from main before
// run_program. The screen itself comes up at the first screen, key or tick
// operation and is given back at the program exit.
void register_screen_steps();

}  // namespace ui
