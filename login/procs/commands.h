#pragma once
// zeplogin's commands: the boot step, the check, the watcher at the
// greeter, the session hook and agetty's wrapper.

#include <string>

#include "login/procs/settings.h"

namespace login {

// The boot step: clears this workstation's LOGGED record, takes the one-shot
// login of an earlier boot back, and hands over the request valid now.
// Always 0: a fault is one journal line and the normal greeter.
[[nodiscard]] int boot_command(const login_settings& settings);

// Prints "login NAME until HH:MM (session S, slot K)" or "no request:
// REASON"; 0 when it would log someone in, 1 when not. Changes nothing.
[[nodiscard]] int check_command(const login_settings& settings);

// Looks at the request file every [login] poll seconds and hands a new
// request over while nobody is logged in here, restarting the login
// manager's unit for it. Runs until a termination signal.
[[nodiscard]] int watch_command(const login_settings& settings);

// pam_exec's session hook: PAM_TYPE open_session writes this workstation's
// LOGGED record for PAM_USER, close_session clears it. Gives up after a
// few seconds; always 0.
[[nodiscard]] int pam_command(const login_settings& settings);

// agetty for terminal `tty`: with --autologin for the user of an unused
// hand-over note (which is then used), else as usual. Returns only when
// agetty cannot be started.
[[nodiscard]] int getty_command(const login_settings& settings, const std::string& tty);

}  // namespace login
