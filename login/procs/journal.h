#pragma once
// One line for the journal: standard error, which systemd and pam_exec pass
// on to it, each line prefixed with the program's name.

#include <string_view>

namespace login {

void journal(std::string_view line);

}  // namespace login
