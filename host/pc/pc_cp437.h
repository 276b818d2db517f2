#pragma once
// Code page 437 as the terminal shows it: the Unicode glyph of every byte
// (host/base/cp437.h), the nearest ASCII character for terminals without Unicode, and which of the
// box-drawing characters connect up, down, left and right (drawn with the
// terminal's line-drawing set there).

#include <cstdint>
#include <string>

#include "host/base/cp437.h"

namespace host {

char cp437_to_ascii(std::uint8_t c);

enum line_arm : std::uint8_t { arm_up = 1, arm_down = 2, arm_left = 4, arm_right = 8 };
// The arms of a box-drawing character (B3h-DAh), 0 for any other.
std::uint8_t cp437_line_arms(std::uint8_t c);

}  // namespace host
