#pragma once
// The small prompt operations of the update utility: notices, error boxes,
// questions and continue prompts in message boxes, the key waits behind
// them and the status line. One box is up at a time, in the session's work
// area.

#include <cstdint>
#include <string_view>

#include "apup/screens/session.h"
#include "ui/form_field.h"
#include "ui/key.h"
#include "ui/message.h"
#include "ui/screen.h"

namespace apup {

// The help escape, missing-help text and work area of every form.
[[nodiscard]] ui::form_options form_options(session& run);

// Waits for a key of `keys` (100 Hz for 2 ticks at any other) and returns
// the key of the set it matched. Keys are compared by one byte, the scan
// code of a key without a character, else the character code: so a
// character and a scan code of the same value are the same key here (a
// typed "D" answers as F10 does).
ui::key wait_key_in_set(ui::screen& screen, const ui::key_set& keys);
void wait_for_esc(ui::screen& screen);

void close_message(session& run);
void show_notice(session& run, std::string_view text);
void please_wait(session& run);
void show_error(session& run, std::string_view text);
// Shows a warning and waits for a key of `keys`; returns it.
ui::key ask(session& run, std::string_view text, const ui::key_set& keys);
// Shows a warning that only Esc takes away.
void tell(session& run, std::string_view text);
// A notice with the Esc / F10 legend; returns key::esc or key::f10.
ui::key continue_prompt(session& run, std::string_view text);
// Centred on row 24, 78 columns from column 2; empty clears the line.
void show_status_line(ui::screen& screen, std::string_view text);

}  // namespace apup
