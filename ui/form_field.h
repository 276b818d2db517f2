#pragma once
// The fields of menus and entry forms and what both the form and the field
// editor do with them: the field records, the state of the form being run,
// showing a field and turning a choice field.

#include <array>
#include <cstdint>

#include "ui/key.h"
#include "ui/message.h"
#include "ui/screen.h"

namespace ui {

struct form_field {
    form_field* previous = nullptr;
    form_field* alt_previous = nullptr;  // choice fields: the alternative shown by Left
    std::uint16_t row = 1, column = 1;   // the first text cell
    std::uint16_t width = 1;             // visible cells
    std::uint16_t capacity = 1;          // characters the text holds, at least `width`
    char* text = nullptr;                // capacity + 1 bytes, NUL-terminated
    // Characters that may be typed; those after a 0xFF byte are refused.
    const char* allowed = nullptr;
    const char* help_file = nullptr;
    form_field* linked = nullptr;    // redrawn whenever this field is
    form_field* alt_next = nullptr;  // choice fields: shown by Right; none = entry field
    form_field* next = nullptr;
};

constexpr int max_form_fields = 10;

// The keys that end a field to move to the one before it or after it,
// wrapping at both ends of the chain.
constexpr key_set field_back_keys{key::shift_tab, key::up};
constexpr key_set field_ahead_keys{key::down, key::tab, key::enter};

// The four field markers, in this order in the text given to run_form.
enum marker_index : int {
    start_marker = 0,       // left, first character visible
    end_marker = 1,         // right, nothing lies beyond the visible cells
    more_left_marker = 2,   // left, text hidden to the left
    more_right_marker = 3,  // right, the field can scroll further right
};

// The four marker characters, indexed by marker_index.
using field_markers = std::array<char, 4>;
constexpr field_markers blank_markers{' ', ' ', ' ', ' '};

// What every form of a program shares; a program sets it up once.
struct form_options {
    char help_escape = '$';              // markup escape of the help files
    const char* no_help_text = nullptr;  // shown when a field's help cannot be read
    message_work_area work_area;         // the screen-save buffer of the help box
};

// Per field number: the editor's cursor index (from 1) and the text length.
struct field_state {
    int cursor_index = 0;
    int extent = 0;
};

// One run of a form: what the caller chose for it, and the state of the
// fields while it runs.
struct form_run {
    form_run() = default;
    form_run(screen& on, const key_set& exit, const field_markers& marker_characters,
             const form_options& form_settings)
        : scr(&on), markers(marker_characters), options(form_settings), exit_keys(exit) {}

    screen* scr = nullptr;  // the screen the form is drawn on

    field_markers markers = blank_markers;
    form_options options;
    key_set exit_keys;
    int field_count = 0;
    int start_shape = 0;
    std::uint8_t highlight = 0x0F;
    int overtype_shape = 0x0607;
    int insert_shape = 0x0407;
    bool insert = false;
    std::array<field_state, max_form_fields> fields{};
    // The caller's first-field variable, borrowed for the run only: cleared
    // when it returns, so nothing writes through it afterwards.
    form_field** first = nullptr;
    form_field* last = nullptr;  // the last field taking part
};

// Writes the field and its markers in current_attribute, then its linked chain.
void show_field(const form_run& run, const form_field& field);
// Puts the alternative on the left (`right` false) or right of `field` in its
// place in the chain, makes it the current field and shows it.
void turn_choice(form_run& run, form_field*& field, bool right);

}  // namespace ui
