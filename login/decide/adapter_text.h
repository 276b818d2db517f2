#pragma once
// What the adapters write for one automatic login, byte by byte: greetd's
// configuration with an initial session, LightDM's drop-in, agetty's
// command line, and the hand-over note the session hook reads back. Only
// names that passed sys::plausible_login_name reach them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace login {

// The administrator's greetd configuration with the one-shot session of
// `user` running `command` appended, and greetd's run file (which makes it
// run an initial session once a boot) moved to `runfile`, so that a
// restarted greetd runs this one; nullopt when the base has an
// [initial_session] or a runfile of its own.
[[nodiscard]] std::optional<std::string> greetd_config_text(std::string_view base,
                                                            std::string_view user,
                                                            std::string_view command,
                                                            std::string_view runfile);

// LightDM's drop-in logging `user` in at once.
[[nodiscard]] std::string lightdm_dropin_text(std::string_view user);

// agetty's arguments on terminal `tty` ("-" for its standard input), with
// `user` logged in without a password when given.
[[nodiscard]] std::vector<std::string> agetty_arguments(const std::string& agetty,
                                                        const std::string& tty,
                                                        const std::optional<std::string>& user);

// The note a hand-over leaves for the session hook and agetty's wrapper.
struct handover_note {
    std::string login;
    int session = 0;  // 1 or 2
    int slot = 0;     // 1..510

    friend bool operator==(const handover_note&, const handover_note&) = default;
};
[[nodiscard]] std::string handover_note_text(const handover_note& note);
// The note read back; nullopt for anything handover_note_text does not write.
[[nodiscard]] std::optional<handover_note> read_handover_note(std::string_view text);

}  // namespace login
