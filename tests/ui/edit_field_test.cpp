// The field editor: a table of (field, keys) to (text, cursor cell and
// index, markers beside the box, beeps), looked at as the keys left it.
#include "ui/edit_field.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/ui/window_fixture.h"
#include "ui/form.h"

using namespace ui;

namespace {

using widget_test::error_beeps;
using widget_test::script_keys;
using widget_test::typed;

// The box begins at column 20, so the left marker is in column 19 and the right one in column 20 +
// width.
constexpr int field_row = 10, field_column = 20;
constexpr char more_left = 0x11, more_right = 0x10;
// There is no space in this list. That decides what Right does behind the text: it beeps here and
// adds blanks in the case whose list has a space.
const char* const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz:\\";

// w is the width of the box and m the capacity of the text. want_cell counts from 1 in the box,
// where w + 1 is the cell of the right marker; want_index counts from 1 in the text. An empty
// want_box leaves the cells unchecked.
struct edit_case {
    const char* name;
    int w, m;
    std::string text;
    const char* allowed;
    std::vector<scripted_key> keys;  // Esc is appended: it ends the field
    std::string want_text;
    int want_cell, want_index;
    char want_left, want_right;
    std::string want_box = "";  // the W cells, when given
    int want_beeps = 0;
};

// Joins key lists so that a case can mix named keys with typed text; a is a copy, so the lists
// passed in stay as they are.
std::vector<scripted_key> operator+(std::vector<scripted_key> a,
                                    const std::vector<scripted_key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Reads the cells on the screen and not the field's text, so scrolling and the blanks behind the
// text are seen.
std::string box_text(int w) {
    std::string out;
    for (int i = 0; i < w; ++i)
        out += static_cast<char>(host::cell_char(field_row, field_column + i));
    return out;
}

// Holds what one edit works on. The field's text is a view of buffer, so buffer must stay in place
// while the field is used, and state carries the cursor and the text length from one run to the
// next.
class edit_field_test : public widget_test::machine_test {
  protected:
    std::vector<char> buffer;
    form_field field;
    field_state state;
    form_run form;

    // Sets up a field of width w and capacity m and draws it. The text must not be longer than m.
    void prepare(int w, int m, const std::string& text, const char* allowed) {
        // Esc and F10 are the form's exit keys, so F10 ends a field where F2 beeps. Building the
        // form anew also drops an insert mode left on by the case before.
        form = form_run(screen, {key::esc, key::f10}, {'[', ']', more_left, more_right}, {});
        // One byte more than the capacity, all zero, so the text copied in is ended by a zero even
        // when it fills the field.
        buffer.assign(static_cast<std::size_t>(m) + 1, '\0');
        std::memcpy(buffer.data(), text.data(), text.size());
        field = form_field{};
        field.row = field_row;
        field.column = field_column;
        field.width = static_cast<std::uint16_t>(w);
        field.capacity = static_cast<std::uint16_t>(m);
        // Taken after assign, which may move the buffer's storage.
        field.text = buffer;
        field.allowed = allowed;
        state = {0, static_cast<int>(text.size())};
        show_field(form, field);
    }

    // Queues the keys and edits until one of them ends the field, so the list must contain such a
    // key. The editor takes current by reference because in a choice field it can move on to
    // another field.
    key run(const std::vector<scripted_key>& keys) {
        script_keys(keys);
        form_field* current = &field;
        return edit_field_keys(form, current, state);
    }

    // The low byte of the cursor position is the column. In a box of width 5, column 25 gives 25 -
    // 20 + 1 = 6, the marker cell.
    int cursor_cell() const { return (get_cursor() & 0xFF) - field_column + 1; }
};

// The right marker goes by the capacity and not by the text: "A:" in a box of 20 with room for 36
// already shows that there is more. The left one changes once the box has scrolled. The cursor
// stays inside the box while the capacity goes on behind it, so "ABCDE" in a box of 5 with room
// for 10 is shown as "BCDE " after End. Just at full capacity may it stand in the marker cell.
TEST_F(edit_field_test, keys_edit_scroll_and_mark_the_box) {
    using enum key;
    // After 25 letters the cursor is at index 26. To show that place in cell 20 the box scrolls by
    // six and begins with G, the seventh letter, leaving one blank at the end.
    const std::string alphabet25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    // clang-format off
    const edit_case cases[] = {
        {"End after a short text", 20, 36, "A:", letters, {end}, "A:", 3, 3, '[', more_right},
        {"typing after End appends, Home returns", 20, 36, "A:", letters,
         std::vector<scripted_key>{end} + typed("\\ABC") + std::vector<scripted_key>{home},
         "A:\\ABC", 1, 1, '[', more_right},
        {"25 characters scroll the box six times", 20, 36, "", letters, typed(alphabet25),
         alphabet25, 20, 26, more_left, more_right, "GHIJKLMNOPQRSTUVWXY "},
        {"End then leaves the cursor where it is", 20, 36, "", letters,
         typed(alphabet25) + std::vector<scripted_key>{end}, alphabet25, 20, 26, more_left,
         more_right, "GHIJKLMNOPQRSTUVWXY "},
        {"Home after scrolling shows the start", 20, 36, "", letters,
         typed(alphabet25) + std::vector<scripted_key>{home}, alphabet25, 1, 1, '[', more_right,
         "ABCDEFGHIJKLMNOPQRST"},
        {"typing to the end of a long field", 5, 8, "", letters, typed("ABCDEFGH"), "ABCDEFGH", 6,
         9, more_left, ']', "DEFGH"},
        {"a box wider than the capacity stops at the capacity", 5, 3, "", letters, typed("ABCDE"),
         "ABC", 4, 4, '[', ']'},
        {"End in a box wider than the capacity", 5, 3, "ABC", letters, {end}, "ABC", 4, 4, '[',
         ']', "ABC  "},
        {"001 overtyped with 567", 3, 3, "001", "0123456789", typed("567"), "567", 4, 4, '[', ']'},
        {"a fourth character is ignored", 3, 3, "001", "0123456789", typed("5678"), "567", 4, 4,
         '[', ']'},
        {"Backspace then deletes the 7", 3, 3, "001", "0123456789",
         typed("567") + std::vector<scripted_key>{backspace}, "56", 3, 3, '[', ']', "56 "},
        {"insert on a full field pushes the last out", 3, 3, "123", "0123456789",
         std::vector<scripted_key>{ins} + typed("9"), "912", 2, 2, '[', ']', "912"},
        {"insert on a full scrolling field", 5, 8, "ABCDEFGH", letters,
         std::vector<scripted_key>{ins} + typed("Z"), "ZABCDEFG", 2, 2, '[', more_right, "ZABCD"},
        {"insert in the middle", 10, 10, "ACD", letters,
         std::vector<scripted_key>{right, ins} + typed("B"), "ABCD", 3, 3, '[', ']', "ABCD      "},
        {"Right past the text without a space allowed beeps", 5, 5, "AB", letters, {end, right},
         "AB", 3, 3, '[', ']', "AB   ", 1},
        {"Right past the text with a space adds spaces", 5, 5, "AB", "AB ",
         {end, right, right, right, right}, "AB   ", 6, 6, '[', ']'},
        {"Left and Home at the start do nothing, Backspace beeps", 5, 5, "AB", letters,
         {left, home, backspace}, "AB", 1, 1, '[', ']', "AB   ", 1},
        {"Del deletes at the cursor", 5, 5, "ABC", letters, {del}, "BC", 1, 1, '[', ']', "BC   "},
        {"Del after the text does nothing", 5, 5, "ABC", letters, {end, del}, "ABC", 4, 4, '[',
         ']'},
        {"a character not allowed beeps", 5, 5, "", "0123456789", typed("1x2"), "12", 3, 3, '[',
         ']', "12   ", 1},
        {"other extended keys beep", 5, 5, "", letters, {f2, page_down}, "", 1, 1, '[', ']', "", 2},
        {"End on a full field reaches the marker cell", 5, 10, "ABCDEFGHIJ", letters, {end},
         "ABCDEFGHIJ", 6, 11, more_left, ']', "FGHIJ"},
        {"Left scrolls back from the end", 5, 10, "ABCDEFGHIJ", letters,
         {end, left, left, left, left, left, left}, "ABCDEFGHIJ", 1, 5, more_left, more_right,
         "EFGHI"},
        {"End on a text as wide as the box", 5, 10, "ABCDE", letters, {end}, "ABCDE", 5, 6,
         more_left, more_right, "BCDE "},
        {"Backspace at a scrolled start keeps the box", 5, 10, "ABCDEFGHIJ", letters,
         {end, left, left, left, left, left, backspace}, "ABCDFGHIJ", 1, 5, more_left, more_right,
         "FGHIJ"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(false);
        prepare(c.w, c.m, c.text, c.allowed);
        // The returned key must be this Esc, which shows that none of the case's own keys ended
        // the field early.
        const key pressed = run(c.keys + std::vector<scripted_key>{esc});
        EXPECT_EQ(character_of(pressed), 27);
        EXPECT_TRUE(is_character(pressed));
        EXPECT_EQ(std::string(field.text.data()), c.want_text);
        // The extent is the length of the text with the blanks that Right added: "AB   " counts as
        // 5.
        EXPECT_EQ(state.extent, static_cast<int>(c.want_text.size()));
        EXPECT_EQ(cursor_cell(), c.want_cell);
        // Index and cell differ by the amount scrolled, as in 26 - 20 = 6. For Backspace at a
        // scrolled start both the index and the box go back by one, so the cursor stays in cell 1.
        EXPECT_EQ(state.cursor_index, c.want_index);
        EXPECT_EQ(static_cast<char>(host::cell_char(field_row, field_column - 1)), c.want_left);
        EXPECT_EQ(static_cast<char>(host::cell_char(field_row, field_column + c.w)), c.want_right);
        if (!c.want_box.empty()) {
            EXPECT_EQ(box_text(c.w), c.want_box);
        }
        EXPECT_EQ(error_beeps(), c.want_beeps);
        // The byte behind the capacity must still be zero, also after an insert into a full field
        // pushed the last character out.
        EXPECT_EQ(buffer[static_cast<std::size_t>(c.m)], '\0');
    }
}

// Characters listed after 0xFF in the allowed text are refused, and this wins over the part before
// it: with 5 on both sides a typed 5 beeps and is dropped. Enter listed there no longer ends the
// field, so the Esc that follows does.
TEST_F(edit_field_test, keys_that_end_the_field) {
    using enum key;
    // want_code is a character code, or a scan code when want_extended is set: Tab ends with
    // character 9, Shift-Tab with scan code 0x0F.
    struct end_case {
        const char* name;
        const char* allowed;
        std::vector<scripted_key> keys;
        std::uint8_t want_code;
        bool want_extended;
        int want_beeps;
    };
    // clang-format off
    const end_case cases[] = {
        {"Enter ends", "0123456789", {enter}, 13, false, 0},
        {"Tab ends", "0123456789", {tab}, 9, false, 0},
        {"Shift-Tab ends", "0123456789", {shift_tab}, 0x0F, true, 0},
        {"Up ends", "0123456789", {up}, 0x48, true, 0},
        {"Down ends", "0123456789", {down}, 0x50, true, 0},
        {"an exit scan code ends", "0123456789", {f10}, 0x44, true, 0},
        {"Enter refused after 0xFF beeps", "0123456789\xFF\r", {enter, esc}, 27, false, 1},
        {"refused characters are not typed", "0123456789\xFF" "5",
         typed("5") + std::vector<scripted_key>{esc}, 27, false, 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(false);
        prepare(5, 5, "", c.allowed);
        const key pressed = run(c.keys);
        EXPECT_EQ(is_character(pressed) ? character_of(pressed) : scan_of(pressed), c.want_code);
        EXPECT_EQ(!is_character(pressed), c.want_extended);
        EXPECT_EQ(error_beeps(), c.want_beeps);
        // The field starts empty and must stay so, since neither an ending key nor a refused one
        // is put into the text.
        EXPECT_EQ(std::string(field.text.data()), "");
    }
}

TEST_F(edit_field_test, ins_switches_the_cursor_shape) {
    prepare(5, 5, "", letters);
    // The two shapes differ, so the shape read back tells which mode the editor has set.
    form.overtype_shape = 0x0607;
    form.insert_shape = 0x0407;
    run({key::ins, key::esc});
    EXPECT_TRUE(form.insert);
    EXPECT_EQ(get_cursor_shape(), 0x0407);
    // The form is kept between the runs, so this second Ins switches the insert mode off again.
    run({key::ins, key::esc});
    EXPECT_FALSE(form.insert);
    EXPECT_EQ(get_cursor_shape(), 0x0607);
}

TEST_F(edit_field_test, choice_fields_only_turn_and_keep_the_cursor_hidden) {
    prepare(5, 5, "Alpha", letters);
    // Padded to five characters as wide as the box, with a zero to end it.
    std::vector<char> other_text = {'B', 'e', 't', 'a', ' ', '\0'};
    // Both fields are copies of the prepared one and share its place on the screen; only the
    // second is given another text. places holds the index of the field shown, here 0 at first.
    ui::form choice{.fields = {field, field}, .places = {0}};
    choice.fields[1].text = other_text;
    // The two fields point at each other by index, so a turn from either one leads to the other.
    choice.fields[0].alt_next = choice.fields[0].alt_previous = 1;
    choice.fields[1].alt_next = choice.fields[1].alt_previous = 0;
    // The editor reaches the alternatives through the form: shown gives the fields and place the
    // entry of places that a turn updates.
    form.shown = &choice;
    form.place = 0;

    // The letter, Home, Del and Backspace beep, which makes the four counted below. Right turns to
    // the second field and Esc ends.
    script_keys({'a', key::home, key::del, key::backspace, key::right, key::esc});
    form_field* current = &choice.fields[0];
    edit_field_keys(form, current, state);
    EXPECT_EQ(error_beeps(), 4);
    // The caller's pointer now names the field turned to, and places[0] agrees with it. The text
    // of the first field is untouched.
    EXPECT_EQ(current, &choice.fields[1]);
    EXPECT_EQ(choice.places[0], 1u);
    EXPECT_EQ(std::string(field.text.data()), "Alpha");
    EXPECT_EQ(box_text(5), "Beta ");
}

TEST_F(edit_field_test, the_field_is_shown_again_on_the_way_out) {
    prepare(5, 10, "ABCDEFGHIJ", letters);
    // Differs from the 0x17 passed to edit_field, so the checks below show that 0x17 was used for
    // the cells and is still current after the return.
    screen.current_attribute = 0x0F;
    // End scrolls the box to "FGHIJ" and puts the cursor in the marker cell. Without the redraw on
    // the way out, the box, both markers and the cursor would fail the checks below.
    script_keys({key::end, key::esc});
    form_field* current = &field;
    edit_field(form, current, state, 0x17);
    EXPECT_EQ(box_text(5), "ABCDE");
    EXPECT_EQ(host::cell_char(field_row, field_column - 1), '[');
    EXPECT_EQ(host::cell_char(field_row, field_column + 5), more_right);
    EXPECT_EQ(host::cell_attribute(field_row, field_column), 0x17);
    EXPECT_EQ(screen.current_attribute, 0x17);
    EXPECT_EQ(cursor_cell(), 1);
}

}  // namespace
