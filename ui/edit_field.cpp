// The entry field editor: cursor moves, sideways scrolling, insert and
// overtype, deletion, and the markers beside the box.
#include "ui/edit_field.h"

#include <cstring>
#include <string_view>

#include "ui/help.h"
#include "ui/screen.h"

namespace ui {

namespace {

// Splits a field's `allowed` string: what stands before it may be typed, what follows is refused.
// The value itself can't be typed and counts as refused.
constexpr unsigned char refusal_mark = 0xFF;

// One editor call on one field: the visible width, the capacity, the text
// (positions 1 to capacity), the cursor index and the text's extent in the
// field's state, and the cursor's cell in the box (width + 1 is the cell of
// the right marker).
struct editor {
    form_run& run;
    // Starts as the caller's field, is passed to turn_choice by act_choice, and is copied back to
    // the caller when the edit ends.
    form_field* field;
    field_state& state;
    int width, capacity;
    // The box shows the text from position cursor - cell + 1, and each move must keep that true.
    // The cell reaches width + 1 only when the cursor is at capacity + 1, behind a full text.
    int cell = 1;
    std::string_view typable;  // `allowed` before its 0xFF byte
    std::string_view refused;  // `allowed` after its 0xFF byte

    int& cursor() { return state.cursor_index; }
    int& extent() { return state.extent; }
    char& at(int position) { return field->text[static_cast<std::size_t>(position - 1)]; }
    // A NUL or a position outside the text shows as a blank, so redraw can run past the end
    // without checking.
    char shown_at(int position) const {
        const char ch = position >= 1 && position <= capacity
                            ? field->text[static_cast<std::size_t>(position - 1)]
                            : '\0';
        return ch == '\0' ? ' ' : ch;
    }

    void place() const { set_cursor(field->row, field->column + cell - 1); }

    // Cells first..last show the text from `position`; the cursor returns.
    void redraw(int first, int last, int position) const {
        // Read before hiding, because it is the only record of the present insert or overtype
        // shape. put_char moves the cursor along, hence the place() at the end.
        const int shape = get_cursor_shape();
        hide_cursor();
        set_cursor(field->row, field->column + first - 1);
        for (int box_cell = first; box_cell <= last; ++box_cell, ++position) {
            run.scr->put_char(static_cast<unsigned char>(shown_at(position)));
        }
        place();
        set_cursor_shape(shape >> 8, shape & 0xFF);
    }

    void marker(int column, marker_index which) const {
        // A field in column 1 has no cell for a left marker, and one ending in column 80 has none
        // for a right marker; such a marker is skipped.
        if (column >= 1 && column <= 80) {
            set_cursor(field->row, column);
            write_char_at_cursor(static_cast<unsigned char>(run.markers[which]));
        }
        place();
    }
    void left_marker(marker_index which) const { marker(field->column - 1, which); }
    // Beside the whole box, also when it is wider than the text's capacity.
    void right_marker(marker_index which) const { marker(field->column + field->width, which); }

    bool may_type(unsigned char ch) const {
        return ch != refusal_mark && typable.find(static_cast<char>(ch)) != std::string_view::npos;
    }
    bool is_refused(unsigned char ch) const {
        return ch == refusal_mark || refused.find(static_cast<char>(ch)) != std::string_view::npos;
    }
    bool space_allowed() const { return typable.find(' ') != std::string_view::npos; }

    void cursor_left() {
        if (cursor() <= 1) return;
        if (cell > 1) {
            --cell;
            place();
        } else {
            // The cursor is at the left edge, so the text moves one place under it and the cell
            // stays 1. The index still has its old value here. With width 4 and capacity 10,
            // leaving position 7 turns the view from 7-10 into 6-9, so text is hidden on the right
            // again.
            redraw(1, width, cursor() - 1);
            if (cursor() == 2) left_marker(start_marker);
            if (cursor() == capacity - width + 1) right_marker(more_right_marker);
        }
        --cursor();
    }

    // One cell to the right, scrolling at the box's edge; the cursor index
    // is left as it is.
    void step_right() {
        if (cell == width) {
            // There is no further text to scroll in, so the cursor goes onto the right marker's
            // cell.
            if (cursor() == capacity) {
                cell = width + 1;
                place();
            } else {
                // The view began at cursor - width + 1 and moves on by one. With width 4 and the
                // cursor at 4, the box now shows 2 to 5 and the cursor stays in the last cell.
                redraw(1, width, cursor() - width + 2);
            }
            if (width < capacity) {
                // These tests use the index before the caller raises it: at `width` position 1 has
                // just left the box, and at capacity - 1 the last position has just come in.
                if (cursor() == width) left_marker(more_left_marker);
                if (cursor() == capacity - 1) right_marker(end_marker);
            }
        } else {
            ++cell;
            place();
        }
    }

    void cursor_right() {
        // The cursor never gets more than one position past the extent. A step from there adds a
        // space to the text, so a field that doesn't allow spaces beeps instead.
        const bool after_text = cursor() > extent();
        if (after_text && !space_allowed()) {
            error_beep(*run.scr);
            return;
        }
        if (cell > width) return;
        step_right();
        if (after_text && extent() < capacity) {
            at(cursor()) = ' ';
            ++extent();
        }
        ++cursor();
    }

    void to_start() {
        if (cursor() <= 1) return;
        // Set before any drawing, because marker and redraw both end by placing the cursor at
        // `cell`.
        cell = 1;
        left_marker(start_marker);
        redraw(1, width, 1);
        if (width < capacity) right_marker(more_right_marker);
        cursor() = 1;
    }

    void to_end() {
        if (cell > width) return;
        // True when the position after the text is not in the box, including when the last
        // character sits exactly in the last cell.
        if (extent() - cursor() >= width - cell) {
            // With room left, the box ends one position past the text, so the cursor gets the last
            // cell. Width 4, capacity 10, extent 8: the box shows 6 to 9 and the cursor is at 9 in
            // cell 4. With extent 10 it shows 7 to 10 and the cursor goes to cell 5, on the
            // marker.
            const int room_after = extent() < capacity ? 1 : 0;
            const int first = extent() + room_after - width + 1;
            cell = 1;
            cursor() = first;
            redraw(1, width, first);
            if (first > capacity - width) right_marker(end_marker);
            // Text is hidden to the left whenever the box no longer starts at 1.
            if (first > 1) left_marker(more_left_marker);
        }
        cell += extent() + 1 - cursor();
        cursor() = extent() + 1;
        place();
    }

    void toggle_insert() {
        // The mode is kept in `run`, not in the editor, so it outlasts this call. A shape holds
        // its start line in the high byte and its end line in the low byte.
        run.insert = !run.insert;
        const int shape = run.insert ? run.insert_shape : run.overtype_shape;
        set_cursor_shape(shape >> 8, shape & 0xFF);
    }

    // Characters after `position` move one place left; the last becomes NUL.
    void close_gap(int position) {
        for (int p = position; p < capacity; ++p) at(p) = at(p + 1);
        at(capacity) = '\0';
    }

    void delete_here() {
        if (cursor() > extent()) return;
        --extent();
        close_gap(cursor());
        // The cursor stays where it is; just the cells from it to the box's edge change.
        redraw(cell, width, cursor());
    }

    void delete_before() {
        if (cursor() <= 1) {
            error_beep(*run.scr);
            return;
        }
        // Can't fall below 0: a cursor past position 1 means there is at least one character
        // before it.
        --extent();
        close_gap(cursor() - 1);
        if (cell > 1) {
            --cell;
            redraw(cell, width, cursor() - 1);
        } else if (cursor() == capacity - width + 1) {
            right_marker(more_right_marker);
        }
        --cursor();
        if (cursor() == 1 && cell == 1) left_marker(start_marker);
    }

    void type(unsigned char ch) {
        if (!may_type(ch)) {
            error_beep(*run.scr);
            return;
        }
        if (cell > width) return;
        if (run.insert) {
            // Runs from the end backwards so that no character is overwritten before it is copied.
            // In a full text the last character drops out.
            for (int p = capacity; p > cursor(); --p) at(p) = at(p - 1);
        }
        at(cursor()) = static_cast<char>(ch);
        const int shape = get_cursor_shape();
        hide_cursor();
        run.scr->put_char(ch);
        set_cursor_shape(shape >> 8, shape & 0xFF);
        if (cell < width) {
            if (run.insert) {
                if (extent() < capacity) ++extent();
                // The character typed is already on the screen; the ones behind it have moved one
                // place to the right.
                redraw(cell + 1, width, cursor() + 1);
            } else if (cursor() > extent()) {
                ++extent();
            }
            ++cell;
            place();
        } else {
            place();
            step_right();
            // Must come before the index is raised. Inserting lengthens the text unless it is
            // full; overtyping does so only past its end: with extent 3 and the cursor at 4, it
            // becomes 4.
            if (run.insert ? extent() < capacity : extent() < cursor()) ++extent();
        }
        ++cursor();
    }

    void act_entry(key pressed) {
        if (is_character(pressed)) {
            const std::uint8_t ch = character_of(pressed);
            // Backspace arrives as a character, so it is picked out before the allowed and refused
            // lists are applied.
            if (pressed == key::backspace) {
                // A character in both lists is refused, because that list is asked before type()
                // looks at the other.
                delete_before();
            } else if (is_refused(ch)) {
                error_beep(*run.scr);
            } else {
                type(ch);
            }
            return;
        }
        switch (pressed) {
            case key::left:
                cursor_left();
                break;
            case key::right:
                cursor_right();
                break;
            case key::home:
                to_start();
                break;
            case key::end:
                to_end();
                break;
            case key::ins:
                toggle_insert();
                break;
            case key::del:
                delete_here();
                break;
            case key::f1:
                help();
                break;
            default:
                error_beep(*run.scr);
                break;
        }
    }

    // A choice takes no typing: left and right turn it, F1 helps, and the rest beeps. The cursor
    // is hidden again after each action because a choice is edited without one.
    void act_choice(key pressed) {
        if (pressed == key::left || pressed == key::right) {
            turn_choice(run, field, pressed == key::right);
            hide_cursor();
        } else if (pressed == key::f1) {
            help();
            hide_cursor();
        } else {
            error_beep(*run.scr);
        }
    }

    void help() {
        show_field_help(*run.scr, field->help_file, run.options.help_escape,
                        run.options.no_help_text, run.options.work_area);
        place();
    }
};

// Without a mark the whole string is typable, since find then gives npos and substr takes
// everything. A null `allowed` gives an empty view, so nothing can be typed.
std::string_view before_mark(const char* allowed) {
    if (!allowed) return {};
    const std::string_view all(allowed);
    return all.substr(0, all.find(static_cast<char>(refusal_mark)));
}
// Without a mark nothing is listed as refused. A mark at the very end is fine too: mark + 1 equals
// the length, which substr accepts and answers with an empty view.
std::string_view after_mark(const char* allowed) {
    if (!allowed) return {};
    const std::string_view all(allowed);
    const std::size_t mark = all.find(static_cast<char>(refusal_mark));
    return mark == std::string_view::npos ? std::string_view{} : all.substr(mark + 1);
}

}  // namespace

// Reads keys and passes them to the editor until one ends the field, and returns that key. It
// draws nothing before the first key, so the box must already show the text from position 1 and
// state.extent must be right; only the cursor index is set here.
key edit_field_keys(form_run& run, form_field*& field, field_state& state) {
    // A box wider than the text's capacity would let the cursor run past the buffer.
    const int capacity = field->held();
    const int width = field->width < capacity ? field->width : capacity;
    screen& scr = *run.scr;
    editor ed{run,
              field,
              state,
              width,
              capacity,
              1,
              before_mark(field->allowed),
              after_mark(field->allowed)};
    state.cursor_index = 1;
    const bool choice = field->is_choice();
    const int shape = get_cursor_shape();
    if (choice) hide_cursor();
    ed.place();

    key pressed = key::none;
    for (;;) {
        pressed = scr.get_key();
        // These sets are consulted before the editor, so a key that belongs to one reaches
        // act_choice or act_entry only when it is a refused character.
        const bool moves_on = run.exit_keys.contains(pressed) ||
                              field_back_keys.contains(pressed) ||
                              field_ahead_keys.contains(pressed);
        // A refused character never ends the field, not even when it is an exit key.
        const bool ends =
            moves_on && !(is_character(pressed) && ed.is_refused(character_of(pressed)));
        if (ends) break;
        if (choice) {
            ed.act_choice(pressed);
        } else {
            ed.act_entry(pressed);
        }
    }
    field = ed.field;
    // Only a choice gets its old shape back. An entry field leaves the shape as toggle_insert last
    // set it, in step with run.insert.
    if (choice) set_cursor_shape(shape >> 8, shape & 0xFF);
    return pressed;
}

// Edits the field, then shows it again in restore_attribute. `field` is read after edit_field_keys
// has stored into it, so the display applies to the field handed back, not necessarily the one
// passed in.
key edit_field(form_run& run, form_field*& field, field_state& state,
               std::uint8_t restore_attribute) {
    screen& scr = *run.scr;
    const key pressed = edit_field_keys(run, field, state);
    set_cursor(field->row, field->column);
    scr.current_attribute = restore_attribute;
    show_field(run, *field);
    return pressed;
}

}  // namespace ui
