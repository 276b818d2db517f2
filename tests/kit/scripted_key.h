#pragma once
// A key as the tests script it: a named ui::key or a typed character, handed
// to the test machine as the BIOS key word that reads as that key.

#include <cstdint>

#include "ui/key.h"

struct scripted_key {
    constexpr scripted_key(ui::key k) : word(ui::code_of(k)) {}
    constexpr scripted_key(char c) : word(static_cast<unsigned char>(c)) {}
    std::uint16_t word;
};
