// zepadm: sets up a server's volume and makes and checks the files that the
// other programs read (see man zepadm).

#include "adm/command/command_line.h"
#include "sys/startup.h"

namespace {

int zepadm(int argc, char** argv, char**) {
    return adm::run_command_line(argc, argv);
}

}  // namespace

int main(int argc, char** argv, char** envp) {
    sys::run_program(sys::program_info{"ZEPADM"}, zepadm, argc, argv, envp);
}
