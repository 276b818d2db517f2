#pragma once
// The full-screen list window every screen of the update utility stands on:
// drawn with entries for the program list, or empty as the background of
// the menu and of the update's passes.

#include <string>

#include "apup/screens/session.h"

namespace apup {

// Draws the empty window with its titles, pane title and legend.
void draw_background(session& run, const char* title_1, const char* title_2, std::string pane_title,
                     const char* legend);

}  // namespace apup
