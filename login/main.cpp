/*
 * Turns the command line into one of zeplogin's commands. The session hook and the getty wrapper
 * are picked out first and load the configuration themselves, so a bad one is only journalled. The
 * other modes go through sys::run_program, which is handed login_main. On both ways load_settings
 * builds the settings before a command runs.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "host/config/config.h"
#include "login/procs/commands.h"
#include "login/procs/journal.h"
#include "sys/startup.h"

namespace {

constexpr int usage_exit_code = 2;

void usage() {
    std::fputs("usage: zeplogin --boot | --check | --watch | --pam | --getty TTY\n", stderr);
}

int login_main(int, char** argv, char**) {
    sys::ignore_break();
    // main lets only argc == 2 through to here, so argv[1] exists; a lone --getty ends in the
    // usage text.
    const std::string mode = argv[1];
    const login::login_settings settings = login::load_settings();
    if (mode == "--boot") return login::boot_command(settings);
    if (mode == "--check") return login::check_command(settings);
    if (mode == "--watch") return login::watch_command(settings);
    usage();
    return usage_exit_code;
}

// The session hook and agetty's wrapper never stop at a malformed
// configuration: a login goes on, without automatic login.
int without_fatal_exit(const std::string& mode, const char* tty) {
    std::string error;
    if (!host::load_network_config(error)) {
        login::journal(error);
        // load_settings reads the global configuration, so the empty one must be in place first.
        host::set_config({});
    }
    const login::login_settings settings = login::load_settings();
    if (mode == "--pam") return login::pam_command(settings);
    return login::getty_command(settings, tty);
}

}  // namespace

int main(int argc, char** argv, char** envp) {
    if (argc == 2 && std::strcmp(argv[1], "--pam") == 0) return without_fatal_exit(argv[1], "");
    if (argc == 3 && std::strcmp(argv[1], "--getty") == 0)
        return without_fatal_exit(argv[1], argv[2]);
    if (argc != 2) {
        usage();
        return usage_exit_code;
    }
    sys::run_program(sys::program_info{"zeplogin"}, login_main, argc, argv, envp);
}
