#pragma once
// zepalopt, the teacher's automatic login options: the main routine and the
// steps it registers with the program start-up.

namespace alopt {

// The main routine: argv[1] is the request directory; the environment list
// names the class (D, C) and the teacher (ID). Returns the exit code.
int zepalopt_main(int argc, char** argv, char** envp);

// Registers the screen state capture (start-up) and restore (exit) and the
// screen's own steps, in the order the program needs them.
void register_zepalopt_steps();

}  // namespace alopt
