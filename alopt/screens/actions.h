#pragma once
// The four actions of the options menu, each drawing its own screen and
// returning to the menu.

namespace alopt {

struct session;

void set_time_duration(session& run);
void assign_workstations(session& run);
void login_class(session& run);
void stop_automatic_login(session& run);

}  // namespace alopt
