#include "lgout/logout.h"
#include "sys/startup.h"

int main(int argc, char** argv, char** envp) {
    // Run by the logout script: nobody is there to press a key.
    sys::run_program(sys::program_info{.asks_for_key = false}, logout_main, argc, argv, envp);
}
