#pragma once
// The entry field editor: typing and editing one line of up to `capacity`
// characters in a box of `width` cells that scrolls sideways, with markers
// beside it; in a choice field only turning the alternatives and help.

#include <cstdint>

#include "ui/form_field.h"
#include "ui/key.h"

namespace ui {

// Runs the keys of the current field until one ends the field or the form;
// `field` may be turned to another alternative. On the way out the field is
// shown again in `restore_attribute`.
key edit_field(form_run& run, form_field*& field, field_state& state,
               std::uint8_t restore_attribute);
// The key loop alone: returns the ending key with the box, its markers and
// the cursor as the user left them.
key edit_field_keys(form_run& run, form_field*& field, field_state& state);

}  // namespace ui
