#include "alopt/screens/screen_state.h"

#include <cstdint>

#include "ui/screen.h"

namespace alopt {

namespace {

constexpr int monochrome_mode = 7;
constexpr int first_graphics_mode = 4;
constexpr int bottom_row = 25;

int kept_mode = 3;
std::uint8_t kept_attribute = 0x07;

}  // namespace

void capture_screen_state() {
    kept_mode = ui::get_video_mode();
    kept_attribute = static_cast<std::uint8_t>(ui::read_screen_cell(bottom_row, 1) >> 8);
}

void restore_screen_state() {
    const bool graphics = kept_mode >= first_graphics_mode && kept_mode != monochrome_mode;
    if (kept_mode == monochrome_mode) ui::clear_screen();
    static_cast<void>(ui::set_video_mode(kept_mode));
    ui::current_attribute = graphics ? 0 : kept_attribute;
    ui::clear_screen();
    static_cast<void>(ui::set_cursor(1, 1));
}

}  // namespace alopt
