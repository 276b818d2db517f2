// Pieces of the screens shown on their own: the screen state kept at
// start-up and set again at exit, the help files' places, the video mode.
#include <gtest/gtest.h>

#include "alopt/screens/frame.h"
#include "alopt/screens/screen_state.h"
#include "host/pc/pc_backend.h"
#include "host/testmachine/test_backend.h"
#include "run_fixture.h"
#include "ui/help_files.h"
#include "ui/screen.h"

namespace {

class screen_pieces : public alopt_test::zepalopt_run {};

TEST_F(screen_pieces, ExitClearsInTheColourFoundAtStartAndPutsTheCursorTopLeft) {
    program_screen.current_attribute = 0x2E;
    // The letter on the last row puts the colour into screen memory as well as into the screen
    // object, before the state is kept.
    ui::set_cursor(25, 1);
    program_screen.put_char('x');
    const alopt::kept_screen_state kept(program_screen);
    write_roster(roster_record_line("A", "S1", "001"));
    keys({ui::key::esc});
    EXPECT_EQ(run(), 0);
    alopt::restore_screen_state();
    EXPECT_EQ(ui::get_video_mode(), ui::video_mode::colour_text);
    EXPECT_EQ(host::cell_attribute(12, 40), 0x2E);
    EXPECT_EQ(host::cell_char(12, 40), ' ');
    // Row and column are packed as row * 256 + column, so the top left corner is 257.
    EXPECT_EQ(ui::get_cursor(), 1 * 256 + 1);
}

TEST_F(screen_pieces, MonochromeExitClearsInTheColourFoundAtStart) {
    // This replaces the colour machine of SetUp(), and the screen object is made anew to go with
    // it.
    host::install_test_machine({.mono = true});
    program_screen = ui::screen{};
    program_screen.current_attribute = 0x0F;
    ui::set_cursor(25, 1);
    program_screen.put_char('x');
    { const alopt::kept_screen_state kept(program_screen); }
    // The kept object has already been destroyed here, so the state must outlive it for the colour
    // to come back.
    alopt::restore_screen_state();
    EXPECT_EQ(ui::get_video_mode(), ui::video_mode::monochrome_text);
    EXPECT_EQ(host::cell_attribute(12, 40), 0x0F) << "the colour of the monochrome page";
}

TEST_F(screen_pieces, MonochromeScreenKeepsItsMode) {
    host::install_test_machine({.mono = true});
    // The timer started in SetUp() belonged to the machine just replaced.
    program_screen.start_timer();
    keys({ui::key::esc});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(ui::get_video_mode(), ui::video_mode::monochrome_text);
}

// The lookup ignores case and prefers the current directory. With only the installed copy it
// returns that full path; once a local file exists, the bare name as it was asked for; with
// neither, the bare name too.
TEST_F(screen_pieces, HelpFilesFromTheCurrentDirectoryThenTheInstalledFolder) {
    const std::string installed[] = {net.at("vol1/share/zep")};
    const auto locate_help_file = [&](const std::string& name) {
        return ui::find_help_file(name, name, installed);
    };
    write_host_file(installed[0] + "/ZEPALO4.HLP", "installed");
    EXPECT_EQ(locate_help_file("zepalo4.hlp"), "VOL1:\\share\\zep\\zepalo4.hlp");
    EXPECT_EQ(locate_help_file("ZEPALO2.HLP"), "ZEPALO2.HLP")
        << "missing everywhere: the name, for No Help Available";
    write_host_file(net.at("sys/ZEPALO4.HLP"), "local");
    EXPECT_EQ(locate_help_file("zepalo4.hlp"), "zepalo4.hlp");
}

}  // namespace
