/*
 * Runs shell commands for the tmux tests and kills the program whose process ID a file holds.
 */
#include "kit/pane_program.h"

#include <signal.h>
#include <sys/types.h>

#include <cstdio>
#include <fstream>

void end_pane_program(const std::string& pid_file) {
    std::ifstream in(pid_file);
    pid_t pid = 0;
    // IDs below 2 are refused: kill(0) would hit the test's own process group, and kill(-1) nearly
    // every process.
    if (in >> pid && pid > 1) kill(pid, SIGKILL);
}

std::string run_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
