#include "atrib/attrib_tool.h"
#include "sys/startup.h"

int main(int argc, char** argv, char** envp) {
    run_program(program_info{}, attrib_main, argc, argv, envp);
}
