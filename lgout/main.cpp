/*
 * Runs logout_main through sys::run_program with the process's arguments and environment.
 */
#include "lgout/logout.h"
#include "sys/startup.h"

int main(int argc, char** argv, char** envp) {
    sys::run_program(sys::program_info{}, logout_main, argc, argv, envp);
}
