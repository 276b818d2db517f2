#pragma once
// The small prompt operations of the update utility: notices, error boxes,
// questions and continue prompts in message boxes, the key waits behind
// them and the status line. One box is up at a time; the prompts own the
// screen-save buffer the boxes use.

#include <cstdint>
#include <string_view>

#include "ui/message.h"

namespace apup {

// The one box on the screen and the buffer under it.
struct prompt_state {
    ui::message_work_area work_area;
    bool box_shown = false;
};
extern prompt_state prompts;

// A key folded to one byte: a scan code for a key without a character, else
// the character code.
[[nodiscard]] std::uint8_t read_key_code();
// Waits for a key whose byte is in `keys` (100 Hz for 2 ticks at any
// other). Only the byte is compared: a character and a scan code of the
// same value are the same key here.
std::uint8_t wait_key_in_set(std::string_view keys);

void close_message();
void show_notice(std::string_view text);
void please_wait();
void show_error(std::string_view text);
// Shows a warning and waits for a key of `keys`; returns it.
std::uint8_t ask(std::string_view text, std::string_view keys);
// A notice with the Esc / F10 legend; returns 27 or 0x44.
std::uint8_t continue_prompt(std::string_view text);
// Centred on row 24, 78 columns from column 2; empty clears the line.
void show_status_line(std::string_view text);

inline constexpr std::uint8_t esc_code = 27;
inline constexpr std::uint8_t f10_code = 0x44;

}  // namespace apup
