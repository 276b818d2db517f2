#pragma once
// The request that would log someone in at this workstation now: the
// request file read (only when nobody but root and the teachers can change
// it), its slots decided on, the account looked up and checked.

#include <chrono>

#include "login/decide/decision.h"
#include "login/procs/settings.h"

namespace login {

// The local clock, to the minute.
[[nodiscard]] local_time clock_now();

// The request file's bytes, or why there are none to act on.
struct request_bytes {
    bool read = false;
    std::string bytes;
    std::string reason;
};
[[nodiscard]] request_bytes read_request_file(const login_settings& settings);

// Whether the account of a chosen request may be logged in: empty when it
// may, else why not. An account the name service cannot find, or could not
// answer for, is asked again until `lookup_wait` has passed.
[[nodiscard]] std::string check_account(const login_settings& settings, const std::string& name,
                                        std::chrono::seconds lookup_wait);

// All of it: the file, the decision and the account.
[[nodiscard]] decision find_login(const login_settings& settings, std::chrono::seconds lookup_wait);

}  // namespace login
