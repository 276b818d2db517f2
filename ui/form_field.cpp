// The field records' operations shared by the form and the field editor.
#include "ui/form_field.h"

#include "ui/screen.h"

namespace ui {

namespace {

// The high byte is the first argument, the low byte the second: 0x0607 gives 6 and 7.
void set_shape(int shape) {
    set_cursor_shape(shape >> 8, shape & 0xFF);
}

void write_marker(int row, int column, char marker) {
    // A field starting in column 1 would put its left marker in column 0, one ending in column 80
    // its right marker in 81; such markers are left out.
    if (column < 1 || column > 80) return;
    set_cursor(row, column);
    write_char_at_cursor(static_cast<unsigned char>(marker));
}

void show_one(const form_run& run, const form_field& field) {
    const int row = field.row, column = field.column, width = field.width;
    set_cursor(row, column);
    for (int i = 0; i < width; ++i) {
        const char c = i < field.held() ? field.text[static_cast<std::size_t>(i)] : '\0';
        run.scr->put_char(c == '\0' ? ' ' : static_cast<unsigned char>(c));
    }
    write_marker(row, column - 1, run.markers[start_marker]);
    // Compares the box with what the field can hold, not with its present text: an empty field 10
    // wide with room for 20 still gets the more-right marker.
    write_marker(row, column + width,
                 run.markers[width < field.held() ? more_right_marker : end_marker]);
    set_cursor(row, column);
}

// The field of the run's form at `index`; none outside the form.
const form_field* field_at(const form_run& run, std::optional<std::size_t> index) {
    if (!run.shown || !index || *index >= run.shown->fields.size()) return nullptr;
    return &run.shown->fields[*index];
}

}  // namespace

void show_field(const form_run& run, const form_field& field) {
    const int shape = get_cursor_shape();
    hide_cursor();
    int shown = 0;
    // Ends at a missing link, at a link back to `field`, or after eleven fields, which stops a
    // ring that never returns to the first.
    for (const form_field* f = &field; f && shown <= max_form_fields;
         f = field_at(run, f->linked), ++shown) {
        show_one(run, *f);
        if (field_at(run, f->linked) == &field) break;
    }
    set_cursor(field.row, field.column);
    set_shape(shape);
}

void turn_choice(form_run& run, form_field*& field, bool right) {
    const std::optional<std::size_t> to = right ? field->alt_next : field->alt_previous;
    // Without a valid alternative or place nothing changes, so the place's index and `field` stay
    // in step.
    if (!field_at(run, to) || run.place >= run.shown->places.size()) return;
    run.shown->places[run.place] = *to;
    field = &run.shown->fields[*to];
    show_field(run, *field);
}

}  // namespace ui
