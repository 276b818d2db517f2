#pragma once
// Menus and entry forms: a chain of fields at fixed screen places, the
// current one highlighted and handed to the field editor, moved between with
// Tab, Enter, Shift-Tab, Up and Down, ended by keys chosen by the caller. A
// choice field shows one of a ring of alternatives turned with Left and Right;
// a menu is a column of choice fields that are each their own alternative.

#include <cstdint>

#include "ui/form_field.h"
#include "ui/message.h"

namespace ui {

// Runs the form from `first`; `current` is the current field number (from 1;
// 0 shows the fields and waits for one key). `markers` holds the four marker
// characters. Returns the ending key: its character code, or scan code x 256.
std::uint16_t run_form(form_field*& first, int& current, const char* exit_chars,
                       const char* exit_scans, const char* markers, char help_escape,
                       const char* no_help_text, message_work_area work_area);

}  // namespace ui
