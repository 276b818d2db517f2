// Menus and entry forms: the places of a form, the current field and its moves.
#include "ui/form.h"

#include <algorithm>
#include <cstring>

#include "ui/edit_field.h"
#include "ui/screen.h"

namespace ui {

namespace {

void set_shape(int shape) {
    set_cursor_shape(shape >> 8, shape & 0xFF);
}

// Every byte after the text, up to and including the one after the last
// character the field holds, becomes NUL.
void pad_text(form_field& field) {
    if (field.text.empty()) return;
    const auto capacity = static_cast<std::size_t>(field.held());
    const std::size_t length = strnlen(field.text.data(), capacity);
    std::memset(field.text.data() + length, 0, capacity + 1 - length);
}

// Lets go of what run_form borrowed from its caller, on every way out.
class borrowed_for_the_run {
  public:
    explicit borrowed_for_the_run(form_run& run) : run_(run) {}
    ~borrowed_for_the_run() { run_.shown = nullptr; }
    borrowed_for_the_run(const borrowed_for_the_run&) = delete;
    borrowed_for_the_run& operator=(const borrowed_for_the_run&) = delete;

  private:
    form_run& run_;
};

}  // namespace

namespace {

// The adapter's highlight and cursor shapes.
void choose_shapes(form_run& run) {
    if (in_monochrome_mode()) {
        run.highlight = 0x70;
        run.overtype_shape = 0x0B0C;
        run.insert_shape = 0x060C;
    }
}

// The field shown at place `current` (from 1).
form_field& field_in_place(form& fields, int current) {
    return fields.fields[fields.places[static_cast<std::size_t>(current - 1)]];
}

// Pads and shows the fields of the places taking part (at most
// max_form_fields, and none past the form's fields) and records their
// states; returns their count.
int show_fields(form_run& run, form& fields) {
    if (fields.places.empty()) {
        for (std::size_t i = 0; i < fields.fields.size(); ++i) fields.places.push_back(i);
    }
    int count = 0;
    for (const std::size_t index : fields.places) {
        if (count == max_form_fields || index >= fields.fields.size()) break;
        form_field& f = fields.fields[index];
        pad_text(f);
        show_field(run, f);
        run.fields[static_cast<std::size_t>(count)] = {
            0, static_cast<int>(strnlen(f.text.data(), f.text.size()))};
        ++count;
    }
    return count;
}

// The move a key makes between the places, wrapping at both ends; other
// keys leave the current place.
void move_between_fields(const form_run& run, key pressed, int& current) {
    if (field_back_keys.contains(pressed)) {
        current = current == 1 ? run.field_count : current - 1;
    } else if (field_ahead_keys.contains(pressed)) {
        current = current == run.field_count ? 1 : current + 1;
    }
}

}  // namespace

key run_form(form_run& run, form& fields, int& current) {
    screen& scr = *run.scr;
    run = form_run(scr, run.exit_keys, run.markers, run.options);
    run.shown = &fields;
    const borrowed_for_the_run borrowed(run);
    run.start_shape = get_cursor_shape();
    const std::uint8_t saved_attribute = scr.current_attribute;
    choose_shapes(run);
    set_shape(run.overtype_shape);

    const int count = show_fields(run, fields);
    run.field_count = count;
    if (current < 0 || count < current) current = 1;

    key pressed = key::none;
    if (current == 0 || count == 0) {
        hide_cursor();
        pressed = scr.get_key();
    } else {
        for (;;) {
            run.place = static_cast<std::size_t>(current - 1);
            form_field* field = &field_in_place(fields, current);
            set_cursor(field->row, field->column);
            const auto own_colour = static_cast<std::uint8_t>(read_attribute());
            scr.current_attribute = run.highlight;
            show_field(run, *field);
            pressed = edit_field(run, field, run.fields[current - 1], own_colour);
            if (run.exit_keys.contains(pressed)) break;
            move_between_fields(run, pressed, current);
        }
    }
    set_shape(run.start_shape);
    scr.current_attribute = saved_attribute;
    return pressed;
}

key run_form(screen& scr, form& fields, int& current, const key_set& exit_keys,
             const field_markers& markers, const form_options& options) {
    form_run run(scr, exit_keys, markers, options);
    return run_form(run, fields, current);
}

}  // namespace ui
