// The pick list: key behaviours as a table of (start, keys) to (positions,
// exit key, marks, beeps), plus screens of the border legends, view mode,
// two panes, draw-only mode and the lazy item loader.
#include "ui/pick_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/ui/window_fixture.h"
#include "ui/window.h"

using namespace ui;

namespace {

using widget_test::error_beeps;
using widget_test::row_text;
using widget_test::script_keys;

// The glyph is a string because a border character such as ─ takes several bytes in UTF-8, which
// the count-and-char constructor of std::string cannot repeat.
std::string rep(const std::string& glyph, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += glyph;
    return out;
}

// Sorted by upper-cased first letter, as type-ahead requires.
const std::vector<std::string> fruit = {"Apple",   "apricot", "Banana", "cherry",
                                        "Coconut", "color",   "Date",   "Elder"};

// Entry i reads i + 1, so index 29 is "Item 030". The 3 in the format is a minimum width: index
// 4999 gives "Item 5000", one cell longer.
std::vector<std::string> numbered(int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "Item %03d", i + 1);
        out.emplace_back(text);
    }
    return out;
}

// A one-pane standard list over `labels` with the programs' legends.
struct list_under_test {
    // The members point into each other: items holds c_str() pointers into labels, the pane spans
    // items and marks, and the window points at the pane. An object must therefore stay where it
    // was built, and labels must not change afterwards; the window of a copy would still lead to
    // the first object's pane.
    std::vector<std::string> labels;
    std::vector<const char*> items;
    std::vector<std::uint8_t> marks;
    list_pane pane;
    list_window window;

    list_under_test(std::vector<std::string> texts, int h, int t, bool with_marks)
        : labels(std::move(texts)) {
        for (const auto& l : labels) items.push_back(l.c_str());
        // One element more than there are labels, so that an empty list with marks still differs
        // from the empty span that stands for a list without marks.
        marks.assign(labels.size() + 1, 0);
        pane.items = items;
        pane.marks = with_marks ? std::span<std::uint8_t>(marks) : std::span<std::uint8_t>{};
        set_standard_legends(pane);
        pane.highlighted = static_cast<std::int16_t>(h);
        pane.first_visible = static_cast<std::int16_t>(t);
        // A run ends at one of these keys, so a script has to finish with a key the active pane
        // lists here.
        pane.exit_keys = {key::esc, key::enter, key::f10};
        window.legend = "[F1]=Help  [F10]=Continue  [Esc]=Exit";
        window.first_pane = &pane;
    }
};

struct key_case {
    const char* name;
    std::vector<std::string> labels;
    // Items count from 0, and h = -1 is view mode, where the keys scroll t. Start values need not
    // fit: h = 40 in eight items becomes 7, and h = 25 with t = 0 brings t to 25 - 19 = 6.
    int h, t;  // start
    // Characters build a search prefix. In fruit, c goes to 3 and a following o, making "co", to
    // 4. A character without a match beeps and is not added, so c, z, o also ends at 4. After c,
    // Down, o the prefix is just "o": Down moved to 4, and the o beeps.
    std::vector<scripted_key> keys;
    int want_h, want_t;
    key want_exit;
    int want_beeps;
    // The value pick_list returns. In the cases it equals the number of items left with mark 1:
    // marks "21" give 1, because mark 2 does not count.
    int want_result = 0;
    std::string want_marks = "";  // marks of the first items, as digits
    key_set refused_keys = {};
    bool with_marks = true;
};

class pick_list_test : public widget_test::machine_test {};

// A page is 20 rows. PgDn adds 20 to both numbers: 3, 0 becomes 23, 20, while 15, 5 becomes 35, 25
// with the bar cut back to the last item, 29. PgUp from 25, 15 gives 5 and a first row held at 0.
// End puts the first row at count - 20, which is 100 of 120, or 10 of 30.
TEST_F(pick_list_test, keys_move_search_and_mark) {
    using enum key;
    const auto n30 = numbered(30), n120 = numbered(120);
    // clang-format off
    const key_case cases[] = {
        {"PgDn moves the bar one page", n30, 3, 0, {page_down, esc}, 23, 20, esc, 0},
        {"PgDn at the last page beeps", n30, 3, 0, {page_down, page_down, esc}, 23, 20, esc, 1},
        {"PgDn short of a page goes to the last", n30, 15, 5, {page_down, esc}, 29, 25, esc, 0},
        {"PgUp from inside the first page", n120, 25, 15, {page_up, esc}, 5, 0, esc, 0},
        {"PgUp a full page", n120, 50, 40, {page_up, f10}, 30, 20, f10, 0},
        {"PgUp on the first page beeps", n30, 5, 0, {page_up, esc}, 5, 0, esc, 1},
        {"Down moves the bar", n30, 0, 0, {down, down, esc}, 2, 0, esc, 0},
        {"Down on the last row scrolls", n30, 19, 0, {down, esc}, 20, 1, esc, 0},
        {"Up on the first row scrolls", n30, 10, 10, {up, esc}, 9, 9, esc, 0},
        {"Up on the first item beeps", n30, 0, 0, {up, esc}, 0, 0, esc, 1},
        {"Down on the last item beeps", n30, 29, 10, {down, esc}, 29, 10, esc, 1},
        {"Home and Ctrl-Home on the first item beep", n30, 0, 0, {home, ctrl_home, esc}, 0, 0, esc,
         2},
        {"End and Ctrl-End on the last item beep", n30, 29, 10, {end, ctrl_end, esc}, 29, 10, esc,
         2},
        {"End jumps to the last page", n120, 50, 40, {end, esc}, 119, 100, esc, 0},
        {"End within the last page", n30, 12, 10, {ctrl_end, esc}, 29, 10, esc, 0},
        {"Home jumps to the first page", n120, 50, 40, {home, esc}, 0, 0, esc, 0},
        {"Home within the first page", n30, 7, 0, {ctrl_home, esc}, 0, 0, esc, 0},
        {"c finds the first C item", fruit, 0, 0, {'c', esc}, 3, 0, esc, 0},
        {"a finds a lower-case first item", fruit, 6, 0, {'a', esc}, 0, 0, esc, 0},
        {"x beeps and leaves the prefix empty", fruit, 0, 0, {'x', 'c', 'o', esc}, 4, 0, esc, 1},
        {"co goes forward to Coconut", fruit, 0, 0, {'c', 'o', esc}, 4, 0, esc, 0},
        {"col finds color", fruit, 0, 0, {'c', 'o', 'l', esc}, 5, 0, esc, 0},
        {"cz beeps and keeps c", fruit, 0, 0, {'c', 'z', 'o', esc}, 4, 0, esc, 1},
        {"a navigation key empties the prefix", fruit, 0, 0, {'c', down, 'o', esc}, 4, 0, esc, 1},
        {"Ins marks with 1", fruit, 2, 0, {ins, esc}, 2, 0, esc, 0, 1, "001"},
        {"Ins twice unmarks", fruit, 0, 0, {ins, ins, esc}, 0, 0, esc, 0, 0, "000"},
        {"Del marks with 2, Ins turns it to 1", fruit, 0, 0, {del, down, del, ins, esc}, 1, 0, esc,
         0, 1, "21"},
        {"Ins and Del refused", fruit, 0, 0, {ins, del, esc}, 0, 0, esc, 2, 0, "00", {ins, del}},
        {"refused Ins still empties the prefix", fruit, 0, 0, {'c', ins, 'o', esc}, 3, 0, esc, 2, 0,
         "0000", {ins, del}},
        {"Ins without marks beeps", fruit, 0, 0, {ins, esc}, 0, 0, esc, 1, 0, "", {}, false},
        {"one pane: Left and Right beep", fruit, 0, 0, {left, right, esc}, 0, 0, esc, 2},
        {"F1 without help beeps", fruit, 0, 0, {f1, esc}, 0, 0, esc, 1},
        {"other keys beep", fruit, 0, 0, {f2, 1, esc}, 0, 0, esc, 2},
        {"Enter ends the list", fruit, 1, 0, {enter}, 1, 0, enter, 0},
        {"count 0: everything beeps", {}, 0, 0,
         {down, up, page_down, page_up, home, end, 'a', ins, esc}, -1, 0, esc, 8},
        {"view mode: Down scrolls", n30, -1, 0, {down, down, esc}, -1, 2, esc, 0},
        {"view mode: Up at the top beeps", n30, -1, 0, {up, esc}, -1, 0, esc, 1},
        {"view mode: PgDn, then the end beeps", n30, -1, 0, {page_down, page_down, esc}, -1, 20,
         esc, 1},
        {"view mode: End, then Home", n120, -1, 0, {end, home, esc}, -1, 0, esc, 0},
        {"view mode: End shows the last page", n120, -1, 0, {end, esc}, -1, 100, esc, 0},
        {"view mode: characters and Ins beep", n30, -1, 0, {'a', ins, esc}, -1, 0, esc, 2},
        {"highlighted past a page is brought into view", n30, 25, 0, {esc}, 25, 6, esc, 0},
        {"highlighted 20 opens with first visible 1", n30, 20, 0, {esc}, 20, 1, esc, 0},
        {"view mode opens at the top", n30, -1, 5, {esc}, -1, 0, esc, 0},
        {"highlighted past the end is clamped", fruit, 40, 0, {esc}, 7, 0, esc, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(false);
        list_under_test list(c.labels, c.h, c.t, c.with_marks);
        list.pane.refused_keys = c.refused_keys;
        // The keys must be scripted before the call, since pick_list returns only after it has
        // read an exit key. Keys after a beep have to arrive later than the beep, or they would be
        // thrown away with it.
        script_keys(c.keys);
        const int result = pick_list(screen, list.window, nullptr);
        EXPECT_EQ(list.pane.highlighted, c.want_h);
        EXPECT_EQ(list.pane.first_visible, c.want_t);
        EXPECT_EQ(list.pane.exit_key, c.want_exit);
        EXPECT_EQ(error_beeps(), c.want_beeps);
        EXPECT_EQ(result, c.want_result);
        EXPECT_EQ(list.window.active_pane, 1);
        for (std::size_t i = 0; i < c.want_marks.size(); ++i) {
            EXPECT_EQ(list.marks[i], c.want_marks[i] - '0') << "mark of item " << i;
        }
        // A key left over would mean that the list ended before its script did.
        EXPECT_TRUE(host::test_machine_state().script.empty());
    }
}

TEST_F(pick_list_test, a_beep_throws_away_the_keys_typed_ahead) {
    list_under_test list(numbered(30), 0, 0, true);
    // Three keys fall due at the same moment. Up beeps and both Downs go with it; had they been
    // kept, the bar would stand on item 2. Esc comes 100 later, so it survives and ends the run.
    const std::uint64_t at = host::test_machine_state().now + 50;
    host::script_key_at(at, code_of(key::up));  // beeps: the list is at its first item
    host::script_key_at(at, code_of(key::down));
    host::script_key_at(at, code_of(key::down));
    host::script_key_at(at + 100, code_of(key::esc));
    static_cast<void>(pick_list(screen, list.window, nullptr));  // the panes say what it left
    EXPECT_EQ(error_beeps(), 1);
    EXPECT_EQ(list.pane.highlighted, 0);
    EXPECT_EQ(list.pane.exit_key, key::esc);
}

TEST_F(pick_list_test, legends_and_position_text_of_the_example_list) {
    // Row 3 shows index 15, "Item 016", and the bar stands on row 3 + 30 - 15 = 18. Between the
    // corners lie 76 cells: on top 67 border cells and 9 of legend, at the bottom 26 of position
    // text, 4 + 38 of border and 8 of legend.
    list_under_test list(numbered(120), 30, 15, true);
    script_keys({key::esc});
    static_cast<void>(pick_list(screen, list.window, nullptr));  // the panes say what it left
    // The top border: Home and PgUp one border cell apart against the corner.
    EXPECT_EQ(row_text(2), "║┌" + rep("─", 67) + "Home─PgUp┐║");
    EXPECT_EQ(row_text(23),
              "║└Highlighted Item 31 of 120" + rep("─", 4) + rep("─", 38) + "End─PgDn┘║");
    EXPECT_EQ(row_text(3), "║│Item 016" + std::string(68, ' ') + "│║");
    // The run ended: the legend row is blank and the bar is gone.
    EXPECT_EQ(row_text(24), "║" + std::string(78, ' ') + "║");
    EXPECT_EQ(host::cell_attribute(18, 3), 0x17);
}

TEST_F(pick_list_test, legends_follow_the_moves) {
    list_under_test list(numbered(120), 30, 15, true);
    script_keys({key::home, key::esc});
    static_cast<void>(pick_list(screen, list.window, nullptr));  // the panes say what it left
    EXPECT_EQ(row_text(2), "║┌" + rep("─", 76) + "┐║");
    EXPECT_EQ(row_text(23),
              "║└Highlighted Item 1 of 120" + rep("─", 4) + rep("─", 39) + "End─PgDn┘║");

    // The second run starts from what the first left in the pane, item 0 at the top. End moves to
    // 119 with first row 100, so the upper legend returns and the lower one goes.
    script_keys({key::end, key::esc});
    static_cast<void>(pick_list(screen, list.window, nullptr));  // the panes say what it left
    EXPECT_EQ(row_text(2), "║┌" + rep("─", 67) + "Home─PgUp┐║");
    EXPECT_EQ(row_text(23), "║└Highlighted Item 120 of 120" + rep("─", 4) + rep("─", 45) + "┘║");
    EXPECT_EQ(row_text(22), "║│Item 120" + std::string(68, ' ') + "│║");
}

TEST_F(pick_list_test, a_longer_number_is_wiped_by_the_border_cells) {
    // Index 99 shows as 100 and index 98 as 99, so the position text shrinks from 27 to 26 cells.
    // The four border cells written after it cover the last digit of the old text, which would
    // otherwise stay as "1200".
    list_under_test list(numbered(120), 99, 90, true);
    script_keys({key::up, key::esc});
    static_cast<void>(pick_list(screen, list.window, nullptr));  // the panes say what it left
    EXPECT_EQ(list.pane.highlighted, 98);
    EXPECT_EQ(row_text(23),
              "║└Highlighted Item 99 of 120" + rep("─", 4) + rep("─", 38) + "End─PgDn┘║");
}

TEST_F(pick_list_test, view_mode_shows_legend_groups_and_no_bar) {
    // One Down leaves first visible at 1 of 30, with items both above and below the page, so both
    // legends show. No position text is drawn, and the 68 cells before the lower legend are plain
    // border.
    list_under_test list(numbered(30), -1, 0, true);
    script_keys({key::down, key::esc});
    static_cast<void>(pick_list(screen, list.window, nullptr));  // the panes say what it left
    EXPECT_EQ(row_text(2), "║┌" + rep("─", 67) + "Home─PgUp┐║");
    EXPECT_EQ(row_text(23), "║└" + rep("─", 68) + "End─PgDn┘║");
    EXPECT_EQ(row_text(3), "║│Item 002" + std::string(68, ' ') + "│║");
    for (int row = 3; row <= 22; ++row) EXPECT_EQ(host::cell_attribute(row, 3), 0x17) << row;
}

TEST_F(pick_list_test, rows_past_the_end_are_blank_after_a_page_down) {
    // PgDn makes index 20 the first row, so items 20 to 29 fill rows 3 to 12. Rows 13 to 22 held
    // "Item 011" to "Item 020" and must be wiped.
    list_under_test list(numbered(30), 3, 0, true);
    script_keys({key::page_down, key::esc});
    static_cast<void>(pick_list(screen, list.window, nullptr));  // the panes say what it left
    EXPECT_EQ(row_text(12), "║│Item 030" + std::string(68, ' ') + "│║");
    for (int row = 13; row <= 22; ++row) {
        EXPECT_EQ(row_text(row), "║│" + std::string(76, ' ') + "│║") << row;
    }
}

TEST_F(pick_list_test, bar_and_row_colours_follow_the_marks) {
    struct colour_case {
        bool mono;
        int bar_on;  // item under the bar
        // Over a marked row the bar swaps the two hex digits in colour, 0x20 to 0x02, and adds
        // 0x80 in mono, 0x0F to 0x8F.
        std::uint8_t want_bar, want_other_mark_row;
    };
    // clang-format off
    const colour_case cases[] = {
        {false, 0, 0x02, 0x40},  // mark 1 under the bar: green on black
        {false, 1, 0x04, 0x20},  // mark 2 under the bar: red on black
        {false, 2, 0x07, 0x20},  // no mark: the highlight colour
        {true, 0, 0x8F, 0x09},  {true, 1, 0x89, 0x0F}, {true, 2, 0x70, 0x0F},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mono " << c.mono << " bar on " << c.bar_on);
        start(c.mono);
        // The watch has to exist before the run, because the bar is gone once pick_list returns;
        // frame 0 still has it.
        widget_test::screen_watch watch;
        list_under_test list(fruit, c.bar_on, 0, true);
        list.marks[0] = 1;
        list.marks[1] = 2;
        script_keys({key::esc});
        static_cast<void>(pick_list(screen, list.window, nullptr));  // the panes say what it left
        ASSERT_GE(watch.frames(), 1u);
        const int bar_row = 3 + c.bar_on;
        EXPECT_EQ(watch.attribute(0, bar_row, 3), c.want_bar);
        EXPECT_EQ(watch.attribute(0, bar_row, 78), c.want_bar);
        // With the bar on item 0 the other marked row is item 1 on row 4, otherwise item 0 on row
        // 3.
        EXPECT_EQ(watch.attribute(0, c.bar_on == 0 ? 4 : 3, 3), c.want_other_mark_row);
        // When the list ends the bar is gone and the row shows its mark colour.
        EXPECT_EQ(host::cell_attribute(3, 3), c.mono ? 0x0F : 0x20);
    }
}

TEST_F(pick_list_test, draw_only_reads_no_key) {
    list_under_test list(fruit, 2, 0, true);
    // Active pane 0 selects drawing without input. The scripted Esc must still be waiting
    // afterwards, and the legend row stays, whereas a run that reads keys blanks it at its end.
    list.window.active_pane = 0;
    screen.set_viewport(1, 1, 80, 25);
    screen.current_attribute = 0x1E;
    host::script_key_at(host::test_machine_state().now + 1000, code_of(key::esc));
    EXPECT_EQ(pick_list(screen, list.window, nullptr), 0);
    EXPECT_EQ(list.window.active_pane, 0);
    EXPECT_EQ(host::test_machine_state().script.size(), 1u);
    EXPECT_EQ(row_text(5), "║│Banana" + std::string(70, ' ') + "│║");
    EXPECT_EQ(row_text(24), "║" + std::string(20, ' ') + "[F1]=Help  [F10]=Continue  [Esc]=Exit" +
                                std::string(21, ' ') + "║");
    EXPECT_EQ(error_beeps(), 0);
    // The caller's colour and viewport are as they were.
    EXPECT_EQ(screen.current_attribute, 0x1E);
    EXPECT_EQ(screen.viewport.upper_left, 0x0000);
    // Row in the high byte and column in the low byte, both from 0: row 25 is 0x18 and column 80
    // is 0x4F.
    EXPECT_EQ(screen.viewport.lower_right, 0x184F);
}

// Each pane keeps its own bar: Down, Right, Down, Left, Down ends with 2 in the first and 1 in the
// second. In the prefix case c moves pane 1 to item 3, and the o typed in pane 2 beeps; a prefix
// carried over would have found "Coconut" there.
TEST_F(pick_list_test, two_panes_switch_with_left_and_right) {
    using enum key;
    struct pane_case {
        const char* name;
        int start_pane;
        std::vector<scripted_key> keys;
        int want_pane, want_beeps, want_first_h, want_second_h;
    };
    // clang-format off
    const pane_case cases[] = {
        {"Right moves to pane 2", 1, {right, down, esc}, 2, 0, 0, 1},
        {"Left in pane 1 beeps", 1, {left, down, esc}, 1, 1, 1, 0},
        {"Right in pane 2 beeps", 2, {right, esc}, 2, 1, 0, 0},
        {"Right then Left returns", 1, {down, right, down, left, down, esc}, 1, 0, 2, 1},
        {"the prefix is emptied on a switch", 1, {'c', right, 'o', esc}, 2, 1, 3, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start(false);
        list_under_test list(fruit, 0, 0, true);
        list_under_test other(fruit, 0, 0, true);
        // The second pane joins through its number, the next pointer and the pane count; the
        // window of other takes no part.
        other.pane.number = 2;
        list.pane.next = &other.pane;
        list.window.pane_count = 2;
        list.window.active_pane = static_cast<std::int16_t>(c.start_pane);
        script_keys(c.keys);
        static_cast<void>(pick_list(screen, list.window, nullptr));  // the panes say what it left
        EXPECT_EQ(list.window.active_pane, c.want_pane);
        EXPECT_EQ(error_beeps(), c.want_beeps);
        EXPECT_EQ(list.pane.highlighted, c.want_first_h);
        EXPECT_EQ(other.pane.highlighted, c.want_second_h);
        // The exit key is stored in the pane that was active when the list ended.
        list_pane& ended = c.want_pane == 1 ? list.pane : other.pane;
        EXPECT_EQ(ended.exit_key, esc);
    }
}

TEST_F(pick_list_test, a_switch_key_listed_as_exit_ends_the_list) {
    list_under_test list(fruit, 0, 0, true);
    list_under_test other(fruit, 0, 0, true);
    other.pane.number = 2;
    list.pane.next = &other.pane;
    // The exit keys win over switching: Right ends the list in pane 1 and does not move to pane 2.
    list.pane.exit_keys = {key::esc, key::enter, key::right};
    list.window.pane_count = 2;
    script_keys({key::right});
    static_cast<void>(pick_list(screen, list.window, nullptr));  // the panes say what it left
    EXPECT_EQ(list.window.active_pane, 1);
    EXPECT_EQ(list.pane.exit_key, key::right);
}

// The lazy loader: items are made present only when drawn or probed; the
// loader holds the texts it loads from and counts what it loaded.
TEST_F(pick_list_test, the_loader_loads_only_what_is_drawn_or_probed) {
    const std::vector<std::string> texts = numbered(5000);
    int loaded = 0;
    // Both ends of the range are included, and last may lie past the end of the list. A null entry
    // means not loaded yet; skipping the others keeps the count at one per item. The stored
    // pointers stay valid only as long as texts lives.
    const item_loader load = [&texts, &loaded](list_pane& pane, int first, int last) {
        for (int i = first; i <= last && i < pane.count(); ++i) {
            if (pane.items[i]) continue;
            pane.items[i] = texts[i].c_str();
            ++loaded;
        }
    };
    std::vector<const char*> items(5000, nullptr);
    // Built without labels, then given 5000 null entries. Marks must stay off, since the marks
    // vector was sized for no labels and has one element.
    list_under_test list({}, 19, 0, false);
    list.pane.items = items;
    // The bar starts on the last row of the page, index 19. The first page loads 0 to 19, Down
    // scrolls in 20, PgDn shows 21 to 40 and End 4980 to 4999, which makes 61 of 5000.
    script_keys({key::down, key::page_down, key::end, key::esc});
    pick_list(screen, list.window, load);  // the panes say what it left
    // The first page, one row scrolled in, the next page and the last page.
    EXPECT_EQ(loaded, 20 + 20 + 1 + 20);
    EXPECT_EQ(list.pane.highlighted, 4999);
    EXPECT_EQ(row_text(22), "║│Item 5000" + std::string(67, ' ') + "│║");
}

}  // namespace
