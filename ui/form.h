#pragma once
// Menus and entry forms: a sequence of fields at fixed screen places, the
// current one highlighted and handed to the field editor, moved between with
// Tab, Enter, Shift-Tab, Up and Down, ended by keys chosen by the caller. A
// choice field shows one of a ring of alternatives turned with Left and Right;
// a menu is a column of choice fields that are each their own alternative.

#include "ui/form_field.h"
#include "ui/key.h"

namespace ui {

// Runs the form; `current` is the current place (from 1; 0 shows the fields
// and waits for one key). Returns the ending key; a choice turned is left in
// the form's places. `run` keeps its exit keys, markers and options; the
// rest starts afresh and is left as the run ended.
key run_form(form_run& run, form& fields, int& current);
// The same with a run of its own.
key run_form(screen& scr, form& fields, int& current, const key_set& exit_keys,
             const field_markers& markers, const form_options& options);

}  // namespace ui
