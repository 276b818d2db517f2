// Menus and entry forms: the field chain, the current field and its moves.
#include "ui/form.h"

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
    const std::size_t capacity = field.capacity;
    const std::size_t length = strnlen(field.text, capacity);
    std::memset(field.text + length, 0, capacity + 1 - length);
}

// Lets go of what run_form borrowed from its caller, on every way out.
class borrowed_for_the_run {
  public:
    explicit borrowed_for_the_run(form_run& run) : run_(run) {}
    ~borrowed_for_the_run() { run_.first = nullptr; }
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

// Pads and shows the fields taking part (at most max_form_fields of the
// chain), records their states and the last of them; returns their count.
int show_fields(form_run& run, form_field* first) {
    int count = 0;
    for (form_field* f = first; f && count < max_form_fields; f = f->next) {
        pad_text(*f);
        show_field(run, *f);
        run.fields[count] = {0, static_cast<int>(std::strlen(f->text))};
        run.last = f;
        ++count;
    }
    return count;
}

// The move a key makes between the fields, wrapping at both ends of the
// chain; other keys leave the current field.
void move_between_fields(const form_run& run, key pressed, form_field* first, form_field*& field,
                         int& current) {
    if (field_back_keys.contains(pressed)) {
        if (field == first || !field->previous) {
            field = run.last;
            current = run.field_count;
        } else {
            field = field->previous;
            --current;
        }
    } else if (field_ahead_keys.contains(pressed)) {
        if (field == run.last || !field->next) {
            field = first;
            current = 1;
        } else {
            field = field->next;
            ++current;
        }
    }
}

}  // namespace

key run_form(form_run& run, form_field*& first, int& current) {
    screen& scr = *run.scr;
    run = form_run(scr, run.exit_keys, run.markers, run.options);
    run.first = &first;
    const borrowed_for_the_run borrowed(run);
    run.start_shape = get_cursor_shape();
    const std::uint8_t saved_attribute = scr.current_attribute;
    choose_shapes(run);
    set_shape(run.overtype_shape);

    const int count = show_fields(run, first);
    run.field_count = count;
    if (current < 0 || count < current) current = 1;

    key pressed = key::none;
    if (current == 0 || count == 0) {
        hide_cursor();
        pressed = scr.get_key();
    } else {
        form_field* field = first;
        for (int i = 1; i < current; ++i) field = field->next;
        for (;;) {
            set_cursor(field->row, field->column);
            const auto own_colour = static_cast<std::uint8_t>(read_attribute());
            scr.current_attribute = run.highlight;
            show_field(run, *field);
            pressed = edit_field(run, field, run.fields[current - 1], own_colour);
            if (run.exit_keys.contains(pressed)) break;
            move_between_fields(run, pressed, first, field, current);
        }
    }
    set_shape(run.start_shape);
    scr.current_attribute = saved_attribute;
    return pressed;
}

key run_form(screen& scr, form_field*& first, int& current, const key_set& exit_keys,
             const field_markers& markers, const form_options& options) {
    form_run run(scr, exit_keys, markers, options);
    return run_form(run, first, current);
}

}  // namespace ui
