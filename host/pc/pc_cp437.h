#pragma once
// Code page 437 as the terminal shows it: the Unicode glyph of every byte, the
// nearest ASCII character for terminals without Unicode, and which of the
// box-drawing characters connect up, down, left and right (drawn with the
// terminal's line-drawing set there).

#include <cstdint>
#include <string>

namespace host {

char32_t cp437_to_unicode(std::uint8_t c);
// Appends a character of the Basic Multilingual Plane (every glyph of the
// code page lies there) in UTF-8.
void append_utf8(std::string& out, char32_t u);
char cp437_to_ascii(std::uint8_t c);
// The byte for a Unicode character, or -1 when code page 437 has none.
int cp437_from_unicode(char32_t u);

enum line_arm : std::uint8_t { arm_up = 1, arm_down = 2, arm_left = 4, arm_right = 8 };
// The arms of a box-drawing character (B3h-DAh), 0 for any other.
std::uint8_t cp437_line_arms(std::uint8_t c);

}  // namespace host
