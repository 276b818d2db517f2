#pragma once
// The small prompt operations of the update utility: notices, error boxes,
// questions and continue prompts in message boxes, the key waits behind
// them and the status line. One box is up at a time; the prompts own the
// screen-save buffer the boxes use.

#include <cstdint>
#include <string_view>

#include "ui/form_field.h"
#include "ui/key.h"
#include "ui/message.h"

namespace apup {

// The one box on the screen and the buffer under it.
struct prompt_state {
    ui::message_work_area work_area;
    bool box_shown = false;
};
extern prompt_state prompts;

// The help escape, missing-help text and work area of every form.
[[nodiscard]] ui::form_options form_options();

// Waits for a key of `keys` (100 Hz for 2 ticks at any other) and returns
// the key of the set it matched. Keys are compared by one byte, the scan
// code of a key without a character, else the character code: so a
// character and a scan code of the same value are the same key here (a
// typed "D" answers as F10 does).
ui::key wait_key_in_set(const ui::key_set& keys);

void close_message();
void show_notice(std::string_view text);
void please_wait();
void show_error(std::string_view text);
// Shows a warning and waits for a key of `keys`; returns it.
ui::key ask(std::string_view text, const ui::key_set& keys);
// A notice with the Esc / F10 legend; returns key::esc or key::f10.
ui::key continue_prompt(std::string_view text);
// Centred on row 24, 78 columns from column 2; empty clears the line.
void show_status_line(std::string_view text);

}  // namespace apup
