/*
 * Runs attrib_main through sys::run_program, passing arguments and environment on unchanged.
 */
#include "atrib/attrib_tool.h"
#include "sys/startup.h"

int main(int argc, char** argv, char** envp) {
    sys::run_program(sys::program_info{}, attrib_main, argc, argv, envp);
}
