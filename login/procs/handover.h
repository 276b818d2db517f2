#pragma once
// Handing a request over, at most once: under the request file's semaphore
// and whole-file lock (those every writer of the file takes) the slot is
// checked to hold the same request still and is blanked, and only once
// that is written is the login manager armed for the one login.

#include <string>

#include "login/decide/decision.h"
#include "login/procs/settings.h"

namespace login {

// "" when handed over; else why not (nothing armed; the slot blanked only
// when the fault came after its write).
[[nodiscard]] std::string hand_over(const login_settings& settings, const chosen_request& chosen);

}  // namespace login
