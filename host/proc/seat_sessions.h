#pragma once
// Whether someone is logged in on a seat, from the session records that
// systemd-logind keeps under /run/systemd/sessions. Greeter sessions (the
// login manager's own) do not count.

#include <string>
#include <string_view>

namespace host {

enum class seat_state { free, in_use, unknown };

// free when no user session is open or opening on `seat`; unknown when the
// records cannot be read (no logind), which callers must take as in use
// unless they know better.
[[nodiscard]] seat_state user_session_on(std::string_view seat);
// True when one logind session record text is a user's session on `seat`
// that has not begun closing.
[[nodiscard]] bool is_user_session_on(std::string_view record, std::string_view seat);

}  // namespace host
