#pragma once
// The front end for ANSI terminals of 8 colours and more with UTF-8 (xterm
// and its kin): it takes the terminal's strings from terminfo and writes the
// frames of the frame writer itself, without curses' screens, whose set-up
// is most of a program's start-up on such a terminal.

#include <cstdio>
#include <memory>

#include "host/pc/pc_backend.h"

namespace host {

// The front end for the terminal behind `out` and `in` (of type `term_type`,
// or $TERM when null), or null when it is not such a terminal, the
// configuration asks for the monochrome adapter or NO_COLOR is set.
std::unique_ptr<pc_backend> make_direct_backend(std::FILE* out, std::FILE* in,
                                                const char* term_type, bool utf8);

}  // namespace host
