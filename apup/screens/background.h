#pragma once
// The full-screen list window every screen of the update utility stands on:
// drawn with entries for the program list, or empty as the background of
// the menu and of the update's passes.

#include <string>

#include "ui/pick_list.h"

namespace apup {

// The window and its one pane; the records keep their positions between
// showings, as the list's state does.
struct list_screen {
    ui::list_window window;
    ui::list_pane pane;
    std::string pane_title;
};
extern list_screen main_list;

// Draws the empty window with its titles, pane title and legend.
void draw_background(const char* title_1, const char* title_2, std::string pane_title,
                     const char* legend);

}  // namespace apup
