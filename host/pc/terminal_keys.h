#pragma once
// Terminal input to BIOS key words (scan code x 256 + character), as a pure
// function over the bytes that have arrived. The cursor keys of a terminal
// are the grey keys of an enhanced keyboard (character E0h); the keypad in
// application mode gives the keypad's scan codes with their digits.
//
// Ctrl-\ is the Ctrl-Break key: like the PC's, it gives the key word 0000h
// and raises the Ctrl-Break flag. Ctrl-C is the character 3.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host {

struct decoded_key {
    std::size_t used = 0;     // bytes taken; 0: the sequence is not complete yet
    std::uint16_t word = 0;   // the key word (0000h for Ctrl-Break)
    bool known = false;       // false: the bytes taken make no key (ignored)
    bool ctrl_break = false;  // the Ctrl-Break key
};

// Decodes the key at the front of `input` (not empty). `more_may_follow`:
// the bytes came in a burst that may continue, so an incomplete escape
// sequence waits for more; otherwise a lone Esc is the Esc key. `utf8`: the
// terminal sends UTF-8 (else single bytes, read as Latin-1).
decoded_key decode_key(std::string_view input, bool more_may_follow, bool utf8);

}  // namespace host
