#include "alopt/screens/screen_state.h"

#include <cstdint>

namespace alopt {

namespace {

constexpr int monochrome_mode = 7;
constexpr int first_graphics_mode = 4;
constexpr int bottom_row = 25;

// Exit steps take no arguments and may run from anywhere, a fatal exit
// inside a screen too; so what they need is kept here.
struct kept_for_exit {
    int mode = 3;
    std::uint8_t attribute = 0x07;
    ui::screen* live = nullptr;           // the program's screen while it runs
    std::uint8_t final_attribute = 0x07;  // its colour when it was given up
};
kept_for_exit kept;

}  // namespace

kept_screen_state::kept_screen_state(ui::screen& screen) {
    kept.mode = ui::get_video_mode();
    kept.attribute = static_cast<std::uint8_t>(screen.read_screen_cell(bottom_row, 1) >> 8);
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
    const bool graphics = kept.mode >= first_graphics_mode && kept.mode != monochrome_mode;
    if (kept.mode == monochrome_mode) screen.clear_screen();
    static_cast<void>(ui::set_video_mode(kept.mode));
    screen.current_attribute = graphics ? 0 : kept.attribute;
    screen.clear_screen();
    static_cast<void>(ui::set_cursor(1, 1));
}

}  // namespace alopt
