/*
 * Clears the update's working area, runs a form of one field that starts at "A:", and puts the
 * result through the DOS check. The form edits a local buffer; the caller's path is handed to the
 * check, which runs only after F10.
 */
#include "apup/screens/drive_entry.h"

#include <array>
#include <cstring>
#include <span>

#include "apup/screens/prompts.h"
#include "apup/screens/texts.h"
#include "apup/update/drive_path.h"
#include "ui/form.h"
#include "ui/screen.h"

namespace apup {

namespace {

constexpr std::uint16_t field_row = 12;
constexpr std::uint16_t field_column = 35;
constexpr std::uint16_t field_width = 20;
// Space, slash and the wildcards * and ? are absent, so the field does not take them.
constexpr const char* path_characters =
    "!#$%&'()-.0123456789:@ABCDEFGHIJKLMNOPQRSTUVWXYZ\\_`abcdefghijklmnopqrstuvwxyz{}";
constexpr ui::field_markers entry_markers{'[', ']', '\x11', '\x10'};

}  // namespace

namespace {

void draw_drive_prompt(session& run) {
    run.screen.set_text_colour(ui::colour::light_grey, ui::colour::blue);
    run.screen.clear_rectangle(5, 3, 22, 78);
    show_status_line(run.screen, text::drive_status);
    // Ends the label just before the field: one of 10 characters starts at column 25.
    ui::set_cursor(field_row, field_column - static_cast<int>(std::strlen(text::drive_label)));
    run.screen.put_string(text::drive_label);  // the label fits the row
}

ui::form_field drive_field(std::span<char> entry, const std::string& help_file) {
    ui::form_field field;
    field.row = field_row;
    field.column = field_column;
    field.width = field_width;
    field.capacity = drive_path_maximum;
    field.text = entry;
    field.allowed = path_characters;
    // The field holds only a pointer here, so the caller's string must outlive the form.
    field.help_file = help_file.c_str();
    return field;
}

// The entry checked against DOS; a rejected one is shown as an error.
bool accept_drive_path(session& run, const char* entry, std::string& path) {
    switch (check_drive_path(entry, path)) {
        case drive_path_check::ok:
            return true;
        case drive_path_check::invalid_drive:
            show_error(run, text::invalid_drive);
            return false;
        case drive_path_check::improper_path:
            show_error(run, text::improper_path);
            return false;
    }
    // A value outside the three cases counts as a rejection.
    return false;
}

}  // namespace

bool enter_drive_path(session& run, std::string& path, const std::string& help_file) {
    // One byte beyond the field's capacity leaves room for the terminating zero.
    std::array<char, drive_path_maximum + 1> entry{};
    std::strcpy(entry.data(), "A:");
    // After Esc the caller's path is left as "A:", whatever was typed.
    path = "A:";
    draw_drive_prompt(run);

    ui::form fields{.fields = {drive_field(entry, help_file)}};
    int current = 1;
    const ui::key pressed = ui::run_form(run.screen, fields, current, {ui::key::esc, ui::key::f10},
                                         entry_markers, form_options(run));
    // Empty text blanks the status row, and doing it before the Esc test covers both ways out.
    show_status_line(run.screen, {});
    if (pressed == ui::key::esc) return false;
    return accept_drive_path(run, entry.data(), path);
}

}  // namespace apup
