#pragma once
// The terminal front end (ncursesw) and the headless one for input that is
// not a terminal. Both read keys as raw bytes and decode them with
// decode_key; the clock is the local time of day.

#include <cstdio>
#include <memory>

#include "host/pc/pc_backend.h"

namespace host {

// Draws the emulated screen on the terminal behind `out` and `in` (of type
// `term_type`, or $TERM when null), and gives the terminal back at the exit.
std::unique_ptr<pc_backend> make_terminal_backend(std::FILE* out, std::FILE* in,
                                                  const char* term_type);
// An unseen screen, keys from standard input, the real clock.
std::unique_ptr<pc_backend> make_headless_backend();

}  // namespace host
