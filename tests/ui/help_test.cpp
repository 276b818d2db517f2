// The help display: help files read as text within 2000 bytes, the help box
// over a list or a field until Esc, and the beep or the "No Help Available"
// box when no help can be read.
#include "ui/help.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kit/temp_network.h"
#include "tests/ui/window_fixture.h"
#include "ui/form.h"
#include "ui/pick_list.h"

using namespace ui;

namespace {

using widget_test::error_beeps;
using widget_test::screen_watch;
using widget_test::script_keys;

// Names the same file that write_help creates as sys/HELP/LIST.HLP in the temporary network.
const char* const list_help_path = "SYS:\\HELP\\LIST.HLP";
// With '$' as the escape, $t encloses the title and $b the bottom line; the rest is body text.
const char* const help_text = "$tList Help$t Use the arrows to move. $b[Esc]=Exit$b";

// The first frame in which some row shows `text`, or -1.
int frame_showing(const screen_watch& watch, const std::string& text) {
    // Searches row by row, so a phrase that the box wraps over two rows is not found. Callers must
    // rule out -1 before using the result as a frame index.
    for (std::size_t f = 0; f < watch.frames(); ++f) {
        for (int row = 1; row <= 25; ++row) {
            if (watch.text(f, row, 1, 80).find(text) != std::string::npos)
                return static_cast<int>(f);
        }
    }
    return -1;
}

// The attribute of the first cell of `text` in frame `f`.
std::uint8_t attribute_of(const screen_watch& watch, std::size_t f, const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
        // The position found counts from 0 and screen columns from 1, hence the + 1 below.
        const std::size_t at = watch.text(f, row, 1, 80).find(text);
        if (at != std::string::npos) return watch.attribute(f, row, static_cast<int>(at) + 1);
    }
    // Not found: 0 differs from the box colours the tests expect, so the comparison fails.
    return 0;
}

// Gives each test its own file tree, a work area of full size and a patterned screen. help only
// views work, so work must not be resized after SetUp.
class help_test : public widget_test::machine_test {
  protected:
    temp_network net;
    std::vector<std::uint8_t> work = std::vector<std::uint8_t>(message_work_area_size);
    help_reference help;

    void SetUp() override {
        machine_test::SetUp();
        help.file = list_help_path;
        help.work_area = work;
        // Something under the box, to see it restored.
        for (int row = 1; row <= 25; ++row) {
            set_cursor(row, 1);
            // The letters shift by one with each row and column, so text put back one row or one
            // column off differs from the dump taken before. Column 80 is not written.
            for (int c = 0; c < 79; ++c) screen.put_char('a' + (row + c) % 26);
        }
    }
    void write_help(const std::string& contents) {
        write_host_file(net.at("sys/HELP/LIST.HLP"), contents);
    }
};

// The limit counts bytes in the file, before line ends are converted: 1990 letters, CR, LF and 8
// more letters make 2000 bytes, which come out as 1999 characters. In the Ctrl-Z case the literal
// is split because the A of "After" would otherwise be read as another hex digit.
TEST_F(help_test, help_files_are_read_as_text_within_2000_bytes) {
    struct read_case {
        const char* name;
        std::string contents;
        std::string want;
    };
    // clang-format off
    const read_case cases[] = {
        {"CR LF becomes LF", "One\r\nTwo\r\n", "One\nTwo\n"},
        {"a lone CR stays", "One\rTwo", "One\rTwo"},
        {"Ctrl-Z ends the text", "Before\x1A" "After", "Before"},
        {"only the first 2000 bytes are read",
         std::string(1990, 'a') + "\r\n" + std::string(600, 'b'),
         std::string(1990, 'a') + "\n" + std::string(8, 'b')},
        {"an empty file gives nothing", "", ""},
    };
    // clang-format on
    std::vector<char> buffer(help_buffer_size);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_help(c.contents);
        // The returned count sets the length of the text, so the check does not depend on a
        // closing zero.
        const std::size_t count = read_help_file(list_help_path, buffer);
        EXPECT_EQ(std::string(buffer.data(), count), c.want);
    }
    // A missing file gives 0, just as an empty one does, so callers treat both as no help.
    EXPECT_EQ(read_help_file("SYS:\\HELP\\MISSING.HLP", buffer), 0u);
}

// Esc is the one key here that closes the box; the three before it beep and leave it open. The
// screen is compared with a dump taken before the box was drawn.
TEST_F(help_test, list_help_shows_the_file_until_esc_and_restores_the_screen) {
    write_help(help_text);
    const std::string before = host::dump_text();
    screen_watch watch;
    script_keys({key::enter, key::f10, 'q', key::esc});
    show_list_help(screen, &help);
    const int shown = frame_showing(watch, "Use the arrows");
    ASSERT_GE(shown, 0);
    EXPECT_GE(frame_showing(watch, "List Help"), 0);
    EXPECT_EQ(attribute_of(watch, static_cast<std::size_t>(shown), "Use the arrows"), 0x20);
    EXPECT_EQ(error_beeps(), 3);  // Enter, F10 and the letter
    EXPECT_EQ(host::dump_text(), before);
    // Every scripted key was read, so the box did not close before Esc.
    EXPECT_TRUE(host::test_machine_state().script.empty());
}

// No help reference, a missing file and an empty file all end in one beep each, and the count adds
// up over the three calls. No keys are scripted, as no box opens that would wait for one.
TEST_F(help_test, missing_list_help_only_beeps) {
    const std::string before = host::dump_text();
    show_list_help(screen, nullptr);
    EXPECT_EQ(error_beeps(), 1);
    show_list_help(screen, &help);  // the file does not exist
    EXPECT_EQ(error_beeps(), 2);
    write_help("");
    show_list_help(screen, &help);
    EXPECT_EQ(error_beeps(), 3);
    EXPECT_EQ(host::dump_text(), before);
}

// Unlike a list, a field answers missing help with a box in the error colours, 0x4F. The letter
// and Enter beep, Esc closes it.
TEST_F(help_test, missing_field_help_shows_the_error_box) {
    const std::string before = host::dump_text();
    screen_watch watch;
    script_keys({'x', key::enter, key::esc});
    show_field_help(screen, "SYS:\\HELP\\NONE.HLP", '$', "No Help Available", work);
    const int shown = frame_showing(watch, "Available");
    ASSERT_GE(shown, 0);
    EXPECT_EQ(attribute_of(watch, static_cast<std::size_t>(shown), "Available"), 0x4F);
    EXPECT_EQ(error_beeps(), 2);
    EXPECT_EQ(host::dump_text(), before);
}

// The help file exists, but an empty work area leaves no room for a box, so the call beeps and
// returns without reading a key.
TEST_F(help_test, field_help_without_a_work_area_beeps) {
    write_help(help_text);
    show_field_help(screen, list_help_path, '$', "No Help Available", {});
    EXPECT_EQ(error_beeps(), 1);
}

TEST_F(help_test, f1_in_a_list_and_in_a_field) {
    write_help(help_text);
    const char* items[] = {"One", "Two"};
    list_pane pane;
    pane.items = items;
    pane.exit_keys = {key::esc};
    list_window window;
    window.help = &help;
    window.first_pane = &pane;
    {
        screen_watch watch;
        // The first Esc closes the help box and the second leaves the list. Down was handled
        // before F1, so the highlight is on index 1, "Two".
        script_keys({key::down, key::f1, key::esc, key::esc});
        static_cast<void>(pick_list(screen, window, nullptr));  // the panes say what it left
        EXPECT_GE(frame_showing(watch, "Use the arrows"), 0);
    }
    EXPECT_EQ(pane.highlighted, 1);
    EXPECT_EQ(pane.exit_key, key::esc);
    const std::string list_screen = host::dump_text();

    // F1 on a list whose help is missing beeps each time.
    help.file = "SYS:\\HELP\\GONE.HLP";
    // The window points to help, so the new file name takes effect without rebuilding it. No box
    // opens this time, and a single Esc leaves the list.
    script_keys({key::f1, key::f1, key::f1, key::esc});
    static_cast<void>(pick_list(screen, window, nullptr));  // the panes say what it left
    EXPECT_EQ(error_beeps(), 3);
    EXPECT_EQ(host::dump_text(), list_screen);

    // Five characters of capacity and the closing zero.
    char text[6] = "12";
    form_field field;
    field.row = 12;
    field.column = 40;
    field.width = 5;
    field.capacity = 5;
    field.text = text;
    field.allowed = "0123456789";
    field.help_file = "SYS:\\HELP\\NONE.HLP";
    form fields{.fields = {field}};
    int current = 1;
    screen_watch watch;
    // Missing help opens a box for a field, so two Escs are needed again: one for the box, one for
    // the form.
    script_keys({key::f1, key::esc, key::esc});
    EXPECT_EQ(run_form(screen, fields, current, {key::esc}, field_markers{'[', ']', '\x11', '\x10'},
                       {'$', "No Help Available", work}),
              key::esc);
    EXPECT_GE(frame_showing(watch, "Available"), 0);
    EXPECT_EQ(std::string(text), "12");
}

}  // namespace
