#pragma once
// The fields of menus and entry forms and what both the form and the field
// editor do with them: the field values, the form that holds them, the
// state of the form being run, showing a field and turning a choice field.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "ui/key.h"
#include "ui/message.h"
#include "ui/screen.h"

namespace ui {

// One field: where it stands, the text it edits (the caller's, viewed) and
// what may be typed. Other fields of its form are named by their index in
// the form's fields.
struct form_field {
    std::uint16_t row = 1, column = 1;  // the first text cell
    std::uint16_t width = 1;            // visible cells
    std::uint16_t capacity = 1;         // characters the text holds, at least `width`
    std::span<char> text;               // capacity + 1 bytes, NUL-terminated
    // Characters that may be typed; those after a 0xFF byte are refused.
    const char* allowed = nullptr;
    const char* help_file = nullptr;
    std::optional<std::size_t> linked;        // redrawn whenever this field is
    std::optional<std::size_t> alt_previous;  // choice fields: the alternative shown by Left
    std::optional<std::size_t> alt_next;      // choice fields: shown by Right; none = entry field

    [[nodiscard]] bool is_choice() const { return alt_next.has_value(); }
    // The characters the field edits: `capacity`, or fewer when the text
    // viewed is shorter than capacity + 1 bytes.
    [[nodiscard]] int held() const {
        return text.empty() ? 0
                            : static_cast<int>(std::min<std::size_t>(capacity, text.size() - 1));
    }
};

// A form: its fields, and its places in the order the cursor moves through
// them, each the index of the field it shows. A choice field's place shows
// one alternative at a time; turning it changes the index, so the caller
// reads there which one was left. A form with no places gets one for each
// field, in order, when it is first run.
struct form {
    std::vector<form_field> fields{};
    std::vector<std::size_t> places{};
};

constexpr int max_form_fields = 10;

// The keys that end a field to move to the one before it or after it,
// wrapping at both ends of the form.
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
    // The caller's form, borrowed for the run only: cleared when it returns,
    // so nothing writes through it afterwards.
    form* shown = nullptr;
    std::size_t place = 0;  // the current place, counted from 0
};

// Writes the field and its markers in current_attribute, then the fields
// linked from it.
void show_field(const form_run& run, const form_field& field);
// Puts the alternative on the left (`right` false) or right of `field` in
// the current place, makes it the current field and shows it.
void turn_choice(form_run& run, form_field*& field, bool right);

}  // namespace ui
