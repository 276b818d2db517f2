#pragma once
// The screen as zepalopt found it: the video mode and the colour of the
// bottom-left cell, kept at start-up and set again at the program exit,
// which clears the screen in that colour and puts the cursor top left.

namespace alopt {

void capture_screen_state();
void restore_screen_state();

}  // namespace alopt
