#pragma once
// Fixed numbers of the PC that both the emulated machine and the screen
// library above it speak: the text screen and its cells, the video modes,
// the BIOS clock, the attribute bits and the code page 437 frame glyphs.

#include <cstdint>

namespace host {

// The text screen: 80 x 25 cells of character and attribute.
constexpr int screen_rows = 25;
constexpr int screen_columns = 80;

// One cell of the text screen: a code page 437 character and its attribute.
struct cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
    friend constexpr bool operator==(cell, cell) = default;
};

// BIOS video modes (INT 10h service 00h). Modes 0-3 are the colour
// adapter's text modes (0 and 1 of 40 columns), 4-6 and 8 up graphics
// modes, 7 the monochrome adapter's text mode; the others are named by
// their number.
enum class video_mode : std::uint8_t {
    grey_text_40 = 0,
    colour_text_40 = 1,
    grey_text = 2,
    colour_text = 3,
    first_graphics = 4,
    monochrome_text = 7,
};
constexpr bool is_graphics(video_mode mode) {
    return mode >= video_mode::first_graphics && mode != video_mode::monochrome_text;
}

// Keyboard words (scan code x 256 + character): in the extended services
// the grey keys of an enhanced keyboard carry this byte as their character
// (the cursor block) or as their scan code (the keypad's Enter and slash).
constexpr std::uint8_t grey_key_char = 0xE0;

// BIOS clock ticks per day (about 18.2 a second); the count returns to 0 at
// midnight.
constexpr std::uint32_t bios_ticks_per_day = 1'573'040;
static_assert(bios_ticks_per_day == 0x1800B0);

// Attribute byte: foreground in bits 0-3 (bit 3 intensity), background in
// bits 4-6, blink in bit 7.
constexpr std::uint8_t attribute_intensity = 0x08;
constexpr std::uint8_t attribute_blink = 0x80;

// Code page 437 frame glyphs.
namespace glyph {
constexpr std::uint8_t double_top_left = 0xC9, double_top_right = 0xBB;
constexpr std::uint8_t double_bottom_left = 0xC8, double_bottom_right = 0xBC;
constexpr std::uint8_t double_horizontal = 0xCD, double_vertical = 0xBA;
constexpr std::uint8_t single_top_left = 0xDA, single_top_right = 0xBF;
constexpr std::uint8_t single_bottom_left = 0xC0, single_bottom_right = 0xD9;
constexpr std::uint8_t single_horizontal = 0xC4, single_vertical = 0xB3;
}  // namespace glyph

}  // namespace host
