/*
 * Registers the zepalopt steps, then hands zepalopt_main and the process arguments to the startup
 * runner.
 */
#include "alopt/screens/texts.h"
#include "alopt/screens/zepalopt.h"
#include "sys/startup.h"

int main(int argc, char** argv, char** envp) {
    alopt::register_zepalopt_steps();
    sys::run_program(sys::program_info{alopt::text::application_title}, alopt::zepalopt_main, argc,
                     argv, envp);
}
