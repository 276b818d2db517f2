#include "login/procs/journal.h"

#include <cstdio>
#include <string>

namespace login {

void journal(std::string_view line) {
    std::string text = "zeplogin: ";
    // One event, one line: a reason quoting the file never breaks it.
    for (char c : line) text += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    text += '\n';
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace login
