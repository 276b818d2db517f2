// The field records' operations shared by the form and the field editor.
#include "ui/form_field.h"

#include "ui/screen.h"

namespace ui {

namespace {

// The shape word carries two values, the first in the high byte: 0x0607 is passed on as 6 and 7.
void set_shape(int shape) {
    set_cursor_shape(shape >> 8, shape & 0xFF);
}

void write_marker(int row, int column, char marker) {
    // A field starting in column 1 would have its left marker in column 0, and one ending in
    // column 80 its right marker in column 81. Neither cell exists, so the marker is left out.
    if (column < 1 || column > 80) return;
    set_cursor(row, column);
    write_char_at_cursor(static_cast<unsigned char>(marker));
}

void show_one(const form_run& run, const form_field& field) {
    const int row = field.row, column = field.column, width = field.width;
    set_cursor(row, column);
    for (int i = 0; i < width; ++i) {
        const char c = i < field.capacity ? field.text[i] : '\0';
        run.scr->put_char(c == '\0' ? ' ' : static_cast<unsigned char>(c));
    }
    write_marker(row, column - 1, run.markers[start_marker]);
    write_marker(row, column + width,
                 run.markers[width < field.capacity ? more_right_marker : end_marker]);
    set_cursor(row, column);
}

}  // namespace

void show_field(const form_run& run, const form_field& field) {
    const int shape = get_cursor_shape();
    hide_cursor();
    int shown = 0;
    // The count ends a linked chain that loops without coming back to `field`, as A, B, C, B does;
    // a ring through `field` ends at the break below.
    for (const form_field* f = &field; f && shown <= max_form_fields; f = f->linked, ++shown) {
        show_one(run, *f);
        if (f->linked == &field) break;
    }
    set_cursor(field.row, field.column);
    set_shape(shape);
}

void turn_choice(form_run& run, form_field*& field, bool right) {
    form_field* old = field;
    form_field* alternative = right ? old->alt_next : old->alt_previous;
    if (!alternative) return;
    if (alternative != old) {
        // The alternative takes over both neighbours, so its own previous and next need not be set
        // beforehand. A ring of one skips this and is only redrawn.
        alternative->previous = old->previous;
        alternative->next = old->next;
        // The head of the chain has no previous field, so the caller's first-field variable must
        // follow instead.
        if (old->previous) {
            old->previous->next = alternative;
        } else if (run.first) {
            *run.first = alternative;
        }
        if (old->next) old->next->previous = alternative;
        // The tenth field of a longer chain is the last one too, though it has a next.
        if (!old->next || run.last == old) run.last = alternative;
    }
    field = alternative;
    show_field(run, *field);
}

}  // namespace ui
