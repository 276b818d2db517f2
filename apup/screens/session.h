#pragma once
// What the screens of one run of the update utility share: the screen, the
// work area of the one message box on it and whether a box is up, and the
// list window every screen stands on. run_update_utility owns it; every screen
// takes it.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/message.h"
#include "ui/pick_list.h"
#include "ui/screen.h"

namespace apup {

// The full-screen window and its one pane; the records keep their positions
// between showings, as the list's state does.
struct list_screen {
    ui::list_window window;
    ui::list_pane pane;
    std::string pane_title;
};

struct session {
    explicit session(ui::screen& on) : screen(on) {}

    ui::screen& screen;
    std::vector<std::uint8_t> work_area_bytes =
        std::vector<std::uint8_t>(ui::message_work_area_size);
    bool box_shown = false;
    list_screen main_list;

    ui::message_work_area work_area() { return work_area_bytes; }
};

}  // namespace apup
