#pragma once
// The screen as zepalopt found it: the video mode and the colour of the
// bottom-left cell, kept at start-up and set again at the program exit,
// which clears the screen in that colour and puts the cursor top left.

#include "ui/screen.h"

namespace alopt {

// Keeps the screen's mode and colour as found; while it lives, the exit
// step works on `screen`, afterwards in the colour `screen` was left in.
class kept_screen_state {
  public:
    explicit kept_screen_state(ui::screen& screen);
    ~kept_screen_state();
    kept_screen_state(const kept_screen_state&) = delete;
    kept_screen_state& operator=(const kept_screen_state&) = delete;
};

// The exit step: mode and colour back as kept, the screen cleared.
void restore_screen_state();

}  // namespace alopt
