#pragma once
// The emulated PC under the text-mode programs: the video memory of one
// adapter (colour at B800h or monochrome at B000h) held as cells, the BIOS
// video, keyboard and time-of-day services, the BIOS data bytes, and the
// speaker. A back end (the terminal, or the in-memory test machine) shows
// the text page and supplies keys and time. The machine comes up at its
// first use.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "host/base/pc_constants.h"

namespace host {

constexpr std::uint16_t bios_equipment = 0x10;  // offsets in segment 0040h
constexpr std::uint16_t bios_midnight_flag = 0x70;
constexpr std::size_t keyboard_buffer_words = 16;

// --- video (INT 10h) ---
struct video_mode_info {
    video_mode mode;
    int columns;
};
video_mode_info bios_get_mode();              // 0Fh
void bios_set_mode(video_mode mode);          // 00h
void bios_set_cursor(int row0, int column0);  // 02h, counted from 0
struct cursor_info {
    int row0, column0;
    int start, end;  // scan lines of the cursor shape
};
cursor_info bios_get_cursor();                   // 03h
void bios_set_cursor_shape(int start, int end);  // 01h
// 06h (up) / 07h (down) over the rectangle, `lines` 0 blanks it all.
void bios_scroll(bool up, int lines, std::uint8_t attribute, int top0, int left0, int bottom0,
                 int right0);
std::uint16_t bios_read_cell();                                // 08h: attribute x 256 + char
void bios_write_char_attr(std::uint8_t c, std::uint8_t attr);  // 09h, one copy
void bios_write_char(std::uint8_t c);                          // 0Ah, one copy
void bios_teletype(std::uint8_t c);                            // 0Eh
// 1Bh: true when the BIOS answers; then `modes` is its table of supported
// modes (bit mode % 8 of byte mode / 8).
bool bios_functionality(std::array<std::uint8_t, 16>& modes);
// 12h / 10h: true when an EGA answers.
bool bios_ega_present();

// Whether the machine can show `mode`: the BIOS's table where it answers
// service 1Bh, else the adapters whose video memory answers a probe, and an
// EGA for modes 13 and up.
bool adapter_has_mode(video_mode mode);
// Sets `mode` when it is available, switching the equipment bits to the
// other adapter when the mode is on it; an unavailable mode leaves the
// current one.
void switch_video_mode(video_mode mode);

// --- the text page ---
// The cells of the current mode's page, row after row of `columns`: what
// the adapter shows. Writes show at the next screen update.
struct text_page {
    std::span<cell> cells;
    int columns;
};
text_page current_text_page();
// Brings the screen up to date at once. Reading the clock or a key shows it
// at most once a tick, so a screen drawn just before work that reads
// neither (a long copy) needs this to be seen while the work runs.
void present_screen();

// --- memory and BIOS data ---
constexpr std::uint16_t colour_segment = 0xB800;
constexpr std::uint16_t mono_segment = 0xB000;
std::uint8_t memory_read(std::uint16_t segment, std::uint16_t offset);
void memory_write(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
// Video memory of the adapter present at `segment` (empty when none).
std::span<cell> video_memory(std::uint16_t segment);
std::uint8_t bios_data(std::uint16_t offset);  // segment 0040h
void set_bios_data(std::uint16_t offset, std::uint8_t value);

// --- speaker ---
// Timer channel 2 drives the speaker at `frequency` Hz (its divisor of the
// 1,193,180 Hz clock) until speaker_off.
void speaker_on(std::uint32_t frequency);
void speaker_off();

// --- keyboard (INT 16h) ---
// Services 00h/10h: the next key word, waiting for one; nullopt when the
// wait was interrupted by a signal (the caller checks and asks again).
std::optional<std::uint16_t> bios_key_read(std::uint8_t service);
// Services 01h/11h: the waiting key word, left in the buffer.
std::optional<std::uint16_t> bios_key_peek(std::uint8_t service);
// Service 05h: false when the buffer is full or the BIOS lacks the service.
bool bios_key_store(std::uint16_t word);
// True once the key source has nothing more to give (end of a script or of
// piped input): a wait for a key would never end.
bool keyboard_input_ended();

// --- time of day (INT 1Ah) and DOS date ---
struct tick_reading {
    std::uint32_t ticks;
    bool midnight;  // the counter passed midnight since the last reading
};
tick_reading bios_read_ticks();  // 00h; the flag is cleared by the read
struct dos_date {
    int year, month, day;
};
dos_date dos_get_date();  // 21h/2Ah: also takes note of a passed midnight
// A tick reading saw midnight pass: the BIOS flag is handed on to DOS, which
// advances its date.
void dos_take_midnight();
// Brings the screen up to date and sleeps until a key arrives, a signal
// comes, or about `ticks` ticks have passed (at most one tick for 0).
void bios_idle(std::uint32_t ticks);

// --- the console while the machine owns the terminal ---
// Text for the standard error handle: shown at the cursor through the
// teletype when standard error is the terminal shown, else written there.
void pc_console_write(std::string_view text);

}  // namespace host
