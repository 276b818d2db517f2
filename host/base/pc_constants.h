#pragma once
// Fixed numbers of the PC that both the emulated machine and the screen
// library above it speak: the text screen, the BIOS clock, the timer and
// speaker ports, the attribute bits and the code page 437 frame glyphs.

#include <cstdint>

namespace host {

// The text screen: 80 x 25 cells of character and attribute.
constexpr int screen_rows = 25;
constexpr int screen_columns = 80;
constexpr std::uint16_t colour_segment = 0xB800;
constexpr std::uint16_t mono_segment = 0xB000;

// BIOS clock ticks per day (about 18.2 a second); the count returns to 0 at
// midnight.
constexpr std::uint32_t bios_ticks_per_day = 1'573'040;
static_assert(bios_ticks_per_day == 0x1800B0);

// Timer channel 2 drives the speaker; port 61h gates it.
constexpr std::uint32_t timer_clock = 1'193'180;
constexpr std::uint16_t port_timer2 = 0x42;
constexpr std::uint16_t port_timer_command = 0x43;
constexpr std::uint16_t port_speaker = 0x61;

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
