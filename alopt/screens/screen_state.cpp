#include "alopt/screens/screen_state.h"

#include <cstdint>

namespace alopt {

namespace {

constexpr int bottom_row = 25;

// Exit steps take no arguments and may run from anywhere, a fatal exit
// inside a screen too; so what they need is kept here.
struct kept_for_exit {
    ui::video_mode mode = ui::video_mode::colour_text;
    std::uint8_t attribute = 0x07;
    ui::screen* live = nullptr;           // the program's screen while it runs
    std::uint8_t final_attribute = 0x07;  // its colour when it was given up
};
kept_for_exit kept;

}  // namespace

kept_screen_state::kept_screen_state(ui::screen& screen) {
    kept.mode = ui::get_video_mode();
    kept.attribute = screen.read_screen_cell(bottom_row, 1).attribute;
    kept.live = &screen;
}

kept_screen_state::~kept_screen_state() {
    if (kept.live) kept.final_attribute = kept.live->current_attribute;
    kept.live = nullptr;
}

void restore_screen_state() {
    ui::screen finishing;
    finishing.current_attribute = kept.live ? kept.live->current_attribute : kept.final_attribute;
    ui::screen& screen = kept.live ? *kept.live : finishing;
    if (kept.mode == ui::video_mode::monochrome_text) screen.clear_screen();
    ui::set_video_mode(kept.mode);
    screen.current_attribute = ui::is_graphics(kept.mode) ? 0 : kept.attribute;
    screen.clear_screen();
    ui::set_cursor(1, 1);
}

}  // namespace alopt
