// Forms and menus: moving between fields with wrap, exit keys, show-only
// mode, turning a choice field and the ten-field limit.
#include "ui/form.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/window_fixture.h"

using namespace ui;

namespace {

using widget_test::error_beeps;
using widget_test::script_keys;

// In code page 437 these are the triangles pointing left and right, drawn at a field's edge in
// place of its bracket.
constexpr char more_left = 0x11, more_right = 0x10;
// Left and right bracket, then the arrows that can replace them. A field of width 20 and capacity
// 36 ends in more_right instead of ']', since its text can run on past the edge.
constexpr field_markers entry_markers{'[', ']', more_left, more_right};

// A form of `count` fields, one per row from row 5, column 30.
struct form_under_test {
    // Owns the characters that the fields view. Growing this vector can move the arrays, and
    // copying the struct would leave the copy's fields viewing the original's texts, so the views
    // must be set again after either.
    std::vector<std::array<char, 40>> texts;
    form fields;

    // Sizes both vectors before taking any view, so no text moves during the loop. Field i gets
    // the text "Option i+1", row 5 + i and place i; with a count of 4 the rows are 5 to 8. The
    // capacity must stay below 40 to leave room for the closing zero.
    form_under_test(int count, bool menu, int width = 10, int capacity = 10) {
        texts.resize(count);
        fields.fields.resize(count);
        for (int i = 0; i < count; ++i) {
            form_field& f = fields.fields[i];
            texts[i].fill('\0');
            std::snprintf(texts[i].data(), texts[i].size(), "Option %d", i + 1);
            f.row = static_cast<std::uint16_t>(5 + i);
            f.column = 30;
            f.width = static_cast<std::uint16_t>(width);
            f.capacity = static_cast<std::uint16_t>(capacity);
            f.text = texts[i];
            f.allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
            // A menu option is a ring of one: its next and previous alternative are itself, so
            // Left and Right turn it to the same field.
            if (menu) f.alt_next = f.alt_previous = static_cast<std::size_t>(i);
            fields.places.push_back(static_cast<std::size_t>(i));
        }
    }
    // Adds an alternative of field `of` with another text; returns its index.
    std::size_t add_alternative(std::size_t of, const char* text) {
        // The new array starts out zeroed, and strcpy checks no length, so the text must be
        // shorter than 40 characters.
        texts.emplace_back();
        std::strcpy(texts.back().data(), text);
        form_field other = fields.fields[of];
        other.text = texts.back();
        const std::size_t index = fields.fields.size();
        // The two fields form a ring of two, each being both next and previous of the other. This
        // overwrites any links field `of` had, so a second alternative for the same field would
        // drop the first from its ring. The new field gets no entry in places; it appears when a
        // turn puts it there.
        other.alt_next = other.alt_previous = of;
        fields.fields[of].alt_next = fields.fields[of].alt_previous = index;
        fields.fields.push_back(other);
        // The texts moved: every field views its own again.
        for (std::size_t i = 0; i < fields.fields.size(); ++i) fields.fields[i].text = texts[i];
        return index;
    }
    // Counts the texts, so an alternative is included as well: 12 fields and one alternative give
    // 0 to 12, and the caller has to drop the last entry.
    std::vector<std::size_t> places_in_order() const {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < texts.size(); ++i) order.push_back(i);
        return order;
    }
};

class form_test : public widget_test::machine_test {};

// Each case runs a four-field form from a given field until an exit key. With Tab, Tab, Shift-Tab
// the field goes 1, 2, 3, 2, and Esc then reports 2. Enter ends the form when it is among the exit
// keys; otherwise it moves on like Down.
TEST_F(form_test, moves_between_fields_and_ends_on_exit_keys) {
    using enum key;
    struct move_case {
        const char* name;
        bool menu;
        key_set exit_keys;
        int start;
        std::vector<scripted_key> keys;
        key want_key;
        int want_current;
    };
    // clang-format off
    const move_case cases[] = {
        {"a menu opens on the given option, Enter picks it", true, {esc, enter, f10}, 2, {enter}, enter, 2},
        {"Down on the last option wraps to the first", true, {esc, enter, f10}, 4, {down, enter}, enter, 1},
        {"Up on the first option wraps to the last", true, {esc, enter, f10}, 1, {up, enter}, enter, 4},
        {"Tab and Shift-Tab", true, {esc, enter, f10}, 1, {tab, tab, shift_tab, esc}, esc, 2},
        {"F10 ends with its scan code", true, {esc, enter, f10}, 3, {f10}, f10, 3},
        {"a number past the last field is taken as 1", true, {esc, enter, f10}, 7, {esc}, esc, 1},
        {"Enter moves on when it is no exit key", false, {esc, f10}, 1, {enter, enter, f10}, f10, 3},
        {"Enter from the last field wraps", false, {esc, f10}, 4, {enter, esc}, esc, 1},
        {"Left and Right leave a menu option unchanged", true, {esc, enter, f10}, 2, {left, right, enter},
         enter, 2},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case on the colour adapter, which the attribute 0x17 checked below depends
        // on.
        start(false);
        form_under_test form(4, c.menu);
        // Both input and result: run_form reads the starting field here and writes back the one it
        // ended on, counted from 1.
        int current = c.start;
        script_keys(c.keys);
        const key result =
            run_form(screen, form.fields, current, c.exit_keys, {' ', ' ', more_left, more_right},
                     {'$', "No Help Available", {}});
        EXPECT_EQ(result, c.want_key);
        EXPECT_EQ(current, c.want_current);
        // Moving between fields must not touch places; a turn to an alternative is what changes
        // it.
        EXPECT_EQ(form.fields.places, form.places_in_order()) << "every field in its own place";
        EXPECT_EQ(error_beeps(), 0);
        // Every field is back in its own colour.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(host::cell_attribute(5 + i, 30), 0x17) << i;
    }
}

TEST_F(form_test, the_current_field_is_highlighted_while_it_is_edited) {
    form_under_test form(3, true);
    int current = 2;
    // Has to exist before run_form starts, because the highlight is gone again once the form ends
    // and can be seen only in the recorded frames.
    widget_test::screen_watch watch;
    script_keys({key::down, key::enter});
    run_form(screen, form.fields, current, {key::esc, key::enter}, blank_markers, {'$', "", {}});
    // An assertion that stops the test, since the checks below index frames 0 and 1.
    ASSERT_GE(watch.frames(), 2u);
    // Option 2 is on row 5 + 1 = 6 and covers columns 30 to 39, so its first and last cell are
    // both checked.
    EXPECT_EQ(watch.attribute(0, 6, 30), 0x0F);  // option 2, white on black
    EXPECT_EQ(watch.attribute(0, 6, 39), 0x0F);
    EXPECT_EQ(watch.attribute(0, 5, 30), 0x17);
    EXPECT_EQ(watch.attribute(1, 6, 30), 0x17);  // after Down: option 3
    EXPECT_EQ(watch.attribute(1, 7, 30), 0x0F);
    EXPECT_EQ(current, 3);
}

// A current field of 0 asks for display without editing. The key that comes back need not be an
// exit key: F1 is not in the set, yet it is returned, without a beep and without opening help.
TEST_F(form_test, show_only_draws_the_fields_and_returns_one_key) {
    std::array<char, 37> path{};
    std::strcpy(path.data(), "A:");
    form_field field;
    field.row = 12;
    field.column = 30;
    field.width = 20;
    field.capacity = 36;
    field.text = path;
    form fields{.fields = {field}};
    int current = 0;
    script_keys({key::f1});
    EXPECT_EQ(run_form(screen, fields, current, {key::esc, key::f10}, entry_markers,
                       {'$', "No Help Available", {}}),
              key::f1);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(error_beeps(), 0);
    std::string row;
    // Reads one column more on each side than the field's 30 to 49, to take in the markers: 1 + 2
    // + 18 + 1 = 22 cells.
    for (int c = 29; c <= 50; ++c) row += static_cast<char>(host::cell_char(12, c));
    EXPECT_EQ(row, "[A:" + std::string(18, ' ') + more_right);
    EXPECT_TRUE(host::test_machine_state().script.empty());
}

TEST_F(form_test, the_form_edits_the_callers_text_and_pads_it) {
    std::array<char, 11> text{};
    // Copied with memcpy because strcpy would stop at the zero and leave out the stale XYZ.
    std::memcpy(text.data(), "AB\0XYZ", 6);  // stale bytes after the text are cleared
    form_field field;
    field.row = 3;
    field.column = 10;
    field.width = 10;
    field.capacity = 10;
    field.text = text;
    field.allowed = "ABC";
    form fields{.fields = {field}};
    int current = 1;
    // End and C make "ABC"; Home, Ins and A then insert in front, giving "AABC". Editing starts in
    // overtype, so without Ins the A would replace the first A and leave "ABC".
    script_keys({key::end, 'C', key::home, key::ins, 'A', key::esc});
    EXPECT_EQ(run_form(screen, fields, current, {key::esc}, entry_markers, {'$', "", {}}),
              key::esc);
    EXPECT_EQ(std::string(text.data()), "AABC");
    // Indexes 4 and 5 held the stale Y and Z; the zeros must reach the end of the array.
    for (std::size_t i = 4; i < text.size(); ++i) EXPECT_EQ(text[i], '\0') << i;
}

// A turn is stored in the caller's places, so it outlives the run. The alternative has index 2:
// Right changes places from {0, 1} to {2, 1}, while current stays 1 because it counts places, not
// field indexes.
TEST_F(form_test, turning_the_first_field_changes_the_callers_first_place) {
    form_under_test form(2, false);
    const std::size_t b = form.add_alternative(0, "Other");
    int current = 1;
    script_keys({key::right, key::esc});
    run_form(screen, form.fields, current, {key::esc}, entry_markers, {'$', "", {}});
    EXPECT_EQ(form.fields.places, (std::vector<std::size_t>{b, 1}));
    EXPECT_EQ(current, 1);
    std::string shown;
    for (int c = 30; c < 35; ++c) shown += static_cast<char>(host::cell_char(5, c));
    EXPECT_EQ(shown, "Other");

    // The second run starts from the turned form, and Left follows the previous link back to field
    // 0.
    script_keys({key::left, key::esc});
    run_form(screen, form.fields, current, {key::esc}, entry_markers, {'$', "", {}});
    EXPECT_EQ(form.fields.places, (std::vector<std::size_t>{0, 1}));
}

TEST_F(form_test, a_linked_field_is_redrawn_with_its_field) {
    // The second field shows the first one's text at another place; only the
    // first is edited, the second follows it by its link.
    std::array<char, 11> text{};
    std::strcpy(text.data(), "AB");
    form_field entry;
    entry.row = 3;
    entry.column = 10;
    entry.width = entry.capacity = 10;
    entry.text = text;
    entry.allowed = "ABC";
    // An index into fields, not a place number: the mirror is the second element.
    entry.linked = 1;
    form_field mirror = entry;
    mirror.row = 20;
    // The copy took over the link to index 1, which is now the mirror itself, so it is cleared.
    mirror.linked.reset();
    form fields{.fields = {entry, mirror}, .places = {0}};
    int current = 1;
    script_keys({key::end, 'C', key::esc});
    run_form(screen, fields, current, {key::esc}, entry_markers, {'$', "", {}});
    std::string shown;
    for (int c = 10; c < 13; ++c) shown += static_cast<char>(host::cell_char(20, c));
    EXPECT_EQ(shown, "ABC");
}

// With 12 fields, Up from the first wraps to 10, not 12. The tenth field is on row 14 and row 15
// stays blank.
TEST_F(form_test, only_the_first_ten_fields_take_part) {
    form_under_test form(12, true);
    int current = 1;
    script_keys({key::up, key::esc});
    run_form(screen, form.fields, current, {key::esc, key::enter}, blank_markers, {'$', "", {}});
    EXPECT_EQ(current, 10);
    EXPECT_EQ(host::cell_char(5 + 10, 30), ' ');  // the eleventh field is not shown
    EXPECT_EQ(host::cell_char(5 + 9, 30), 'O');
}

// The alternative has index 12, beyond the ten-field limit, but it takes over the tenth place. The
// limit therefore has to count places and not field indexes.
TEST_F(form_test, turning_the_tenth_field_keeps_it_the_last) {
    form_under_test form(12, true);
    const std::size_t other = form.add_alternative(9, "Option 10");
    struct turn_case {
        const char* name;
        int start;
        std::vector<scripted_key> keys;
        int want_current;
    };
    // clang-format off
    const turn_case cases[] = {
        {"Down from the turned tenth wraps to the first", 10, {key::right, key::down, key::esc}, 1},
        {"Up from the first reaches the turned tenth", 10,
         {key::right, key::down, key::up, key::esc}, 10},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int current = c.start;
        script_keys(c.keys);
        // The case before left the alternative in places[9], so the order is rebuilt for each one.
        form.fields.places = form.places_in_order();
        form.fields.places.pop_back();  // the alternative has no place of its own
        // Built here instead of inside run_form, so that its field_count can be read after the
        // form has ended.
        form_run run(screen, {key::esc}, blank_markers, {'$', "", {}});
        run_form(run, form.fields, current);
        EXPECT_EQ(current, c.want_current);
        EXPECT_EQ(form.fields.places[9], other);  // the turned field is still the tenth
        EXPECT_EQ(run.field_count, 10);
    }
}

TEST_F(form_test, cursor_shapes_per_adapter_and_restored_at_the_end) {
    struct shape_case {
        bool mono;
        int overtype, insert;
    };
    for (const auto& c : {shape_case{false, 0x0607, 0x0407}, shape_case{true, 0x0B0C, 0x060C}}) {
        SCOPED_TRACE(c.mono);
        start(c.mono);
        // Matches none of the form's own shapes, so a cursor that was not restored shows up as a
        // difference.
        set_cursor_shape(0x01, 0x02);
        form_under_test form(1, false);
        int current = 1;
        script_keys({key::esc});
        form_run run(screen, {key::esc}, entry_markers, {'$', "", {}});
        run_form(run, form.fields, current);
        EXPECT_EQ(run.overtype_shape, c.overtype);
        EXPECT_EQ(run.insert_shape, c.insert);
        EXPECT_EQ(run.highlight, c.mono ? 0x70 : 0x0F);
        EXPECT_EQ(get_cursor_shape(), 0x0102);
    }
}

}  // namespace
