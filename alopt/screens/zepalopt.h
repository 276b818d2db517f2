#pragma once
// zepalopt, the teacher's automatic login options: the main routine and the
// steps it registers with the program start-up.

#include "ui/screen.h"

namespace alopt {

// The main routine: argv[1] is the request directory; the environment list
// names the class (D, C) and the teacher (ID). Returns the exit code.
int zepalopt_main(int argc, char** argv, char** envp);
// The same on a screen already started (the main routine starts its own:
// the timer, then the keyboard, as a program's start-up does).
int run_zepalopt(ui::screen& screen, int argc, char** argv, char** envp);

// Registers the screen state restore and the screen's own step as exit
// steps, in the order the program needs them.
void register_zepalopt_steps();

}  // namespace alopt
