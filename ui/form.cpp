// Menus and entry forms: the field chain, the current field and its moves.
#include "ui/form.h"

#include <cstring>

#include "ui/edit_field.h"
#include "ui/screen.h"

namespace ui {

namespace {

constexpr int monochrome_mode = 7;

void set_shape(int shape) {
    set_cursor_shape(shape >> 8, shape & 0xFF);
}

// Every byte after the text up to and including byte M becomes NUL.
void pad_text(form_field& field) {
    const std::size_t m = field.capacity;
    const std::size_t n = strnlen(field.text, m);
    std::memset(field.text + n, 0, m + 1 - n);
}

// Lets go of what run_form borrowed from its caller, on every way out.
struct borrowed_for_the_run {
    ~borrowed_for_the_run() {
        form_run.first = nullptr;
        form_run.options = {};
    }
};

}  // namespace

key run_form(form_field*& first, int& current, const key_set& exit_keys,
             const field_markers& markers, const form_options& options) {
    form_run = form_run_state{};
    form_run.markers = markers;
    form_run.options = options;
    form_run.exit_keys = exit_keys;
    form_run.first = &first;
    const borrowed_for_the_run borrowed;
    form_run.start_shape = get_cursor_shape();
    const std::uint8_t saved_attribute = current_attribute;
    if (get_video_mode() == monochrome_mode) {
        form_run.highlight = 0x70;
        form_run.overtype_shape = 0x0B0C;
        form_run.insert_shape = 0x060C;
    }
    set_shape(form_run.overtype_shape);

    form_field* field = first;
    int count = 0;
    for (form_field* f = first; f && count < max_form_fields; f = f->next) {
        pad_text(*f);
        show_field(*f);
        form_run.fields[count] = {0, static_cast<int>(std::strlen(f->text))};
        form_run.last = f;
        ++count;
    }
    form_run.field_count = count;
    if (current < 0 || count < current) current = 1;

    if (current == 0 || count == 0) {
        hide_cursor();
        const key pressed = get_key();
        set_shape(form_run.start_shape);
        current_attribute = saved_attribute;
        return pressed;
    }
    for (int i = 1; i < current; ++i) field = field->next;

    key pressed = key::none;
    for (;;) {
        set_cursor(field->row, field->column);
        const auto own_colour = static_cast<std::uint8_t>(read_attribute());
        current_attribute = form_run.highlight;
        show_field(*field);
        pressed = edit_field(field, form_run.fields[current - 1], own_colour);
        if (form_run.exit_keys.contains(pressed)) break;
        const bool back = pressed == key::shift_tab || pressed == key::up;
        const bool ahead = pressed == key::down || pressed == key::tab || pressed == key::enter;
        if (back) {
            if (field == first || !field->previous) {
                field = form_run.last;
                current = count;
            } else {
                field = field->previous;
                --current;
            }
        } else if (ahead) {
            if (field == form_run.last || !field->next) {
                field = first;
                current = 1;
            } else {
                field = field->next;
                ++current;
            }
        }
    }
    set_shape(form_run.start_shape);
    current_attribute = saved_attribute;
    return pressed;
}

}  // namespace ui
