#pragma once
// The login manager's side of a hand-over: what each adapter writes so the
// next greeter start logs one user in, and takes back once that session
// has opened (or at the next boot).

#include <string>

#include "login/decide/adapter_text.h"
#include "login/procs/settings.h"

namespace login {

// Arms the adapter for `note`'s login and leaves the note for the session
// hook. Returns "" or what failed (then nothing is armed).
[[nodiscard]] std::string arm_adapter(const login_settings& settings, const handover_note& note);

// Takes the one-shot login back: greetd's configuration without its initial
// session, no LightDM drop-in, no note. Done at boot before anything else
// (no login left from an earlier boot, and greetd has the configuration it
// is started with) and once the session has opened. Returns "" or what
// failed.
[[nodiscard]] std::string disarm_adapter(const login_settings& settings);

// The hand-over note left for this boot, used or not; nullopt for none.
[[nodiscard]] std::optional<handover_note> pending_note(const login_settings& settings);

}  // namespace login
