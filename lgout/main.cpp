#include "lgout/logout.h"
#include "sys/startup.h"

int main(int argc, char** argv, char** envp) {
    run_program(program_info{}, logout_main, argc, argv, envp);
}
