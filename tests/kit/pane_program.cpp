#include "kit/pane_program.h"

#include <signal.h>
#include <sys/types.h>

#include <fstream>

void end_pane_program(const std::string& pid_file) {
    std::ifstream in(pid_file);
    pid_t pid = 0;
    if (in >> pid && pid > 1) kill(pid, SIGKILL);
}
