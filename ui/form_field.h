#pragma once
// The fields of menus and entry forms and what both the form and the field
// editor do with them: the field records, the state of the form being run,
// showing a field and turning a choice field.

#include <array>
#include <cstdint>

#include "ui/message.h"

namespace ui {

struct form_field {
    form_field* previous = nullptr;
    form_field* alt_previous = nullptr;  // choice fields: the alternative shown by Left
    std::uint16_t row = 1, column = 1;   // the first text cell
    std::uint16_t width = 1;             // visible cells W
    std::uint16_t capacity = 1;          // characters the text holds, M >= W
    char* text = nullptr;                // M + 1 bytes, NUL-terminated
    // Characters that may be typed; those after a 0xFF byte are refused.
    const char* allowed = nullptr;
    const char* help_file = nullptr;
    form_field* linked = nullptr;    // redrawn whenever this field is
    form_field* alt_next = nullptr;  // choice fields: shown by Right; none = entry field
    form_field* next = nullptr;
};

constexpr int max_form_fields = 10;

// The four field markers, in this order in the text given to run_form.
enum marker_index : int {
    start_marker = 0,       // left, first character visible
    end_marker = 1,         // right, nothing lies beyond the visible cells
    more_left_marker = 2,   // left, text hidden to the left
    more_right_marker = 3,  // right, the field can scroll further right
};

// A key as the form sees it: a character code, or a scan code when extended.
struct form_key {
    std::uint8_t code = 0;
    bool extended = false;
};

// Per field number: the editor's cursor index (from 1) and the text length.
struct field_state {
    int cursor_index = 0;
    int extent = 0;
};

// The module state of the one form run on the screen.
struct form_run_state {
    std::array<char, 4> markers{' ', ' ', ' ', ' '};
    char help_escape = '$';
    const char* no_help_text = nullptr;
    message_work_area work_area;
    const char* exit_chars = nullptr;
    const char* exit_scans = nullptr;
    int field_count = 0;
    int start_shape = 0;
    std::uint8_t highlight = 0x0F;
    int overtype_shape = 0x0607;
    int insert_shape = 0x0407;
    bool insert = false;
    std::array<field_state, max_form_fields> fields{};
    // Borrowed from the caller of run_form for that run only; cleared when
    // it returns, so nothing writes through them afterwards.
    form_field** first = nullptr;  // the caller's first-field variable
    form_field* last = nullptr;
};
extern form_run_state form_run;

// Writes the field and its markers in current_attribute, then its linked chain.
void show_field(const form_field& field);
// Puts the alternative on the left (`right` false) or right of `field` in its
// place in the chain, makes it the current field and shows it.
void turn_choice(form_field*& field, bool right);
// Splits a key code as the form does: up to 256 a character, else a scan code.
form_key split_key(std::uint16_t code);

}  // namespace ui
