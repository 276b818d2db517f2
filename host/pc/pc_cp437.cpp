#include "host/pc/pc_cp437.h"

#include <array>

namespace host {
namespace {

// One row of 32 bytes per string.
constexpr std::array<const char*, 8> ascii_rows = {
    " @@*****#o#MFdd*><|!PS_|^v><L-^v",   // 00h
    " !\"#$%&'()*+,-./0123456789:;<=>?",  // 20h
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_",  // 40h
    "`abcdefghijklmnopqrstuvwxyz{|}~^",   // 60h
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf",   // 80h
    "aiounNao?++%%!<>###|+||+++|+++++",   // A0h
    "++++-+||+++++-+----++++||++#####",   // C0h
    "aBGpSsutFTOd8fen=+><||/~o..vn2# ",   // E0h
};

constexpr std::uint8_t first_line_char = 0xB3;
// Sums of line_arm bits: C0h, at index 13, holds 9, up (1) plus right (8).
constexpr std::array<std::uint8_t, 0xDA - 0xB3 + 1> line_arms = {
    3,  7, 7,  7,  6,  6,  7,  3,  6,  5,  5,  5,  6, 9, 13, 14, 11, 12, 15, 11,
    11, 9, 10, 13, 14, 11, 12, 15, 13, 13, 14, 14, 9, 9, 10, 10, 15, 15, 5,  10,
};

}  // namespace

// Every byte value has an entry: C4h (196) is row 6, column 4, '-'.
char cp437_to_ascii(std::uint8_t c) {
    return ascii_rows[c / 32][c % 32];
}

std::uint8_t cp437_line_arms(std::uint8_t c) {
    if (c < first_line_char || c >= first_line_char + line_arms.size()) return 0;
    return line_arms[c - first_line_char];
}

}  // namespace host
