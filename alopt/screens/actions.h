#pragma once
// The four actions of the options menu, each drawing its own screen and
// returning to the menu.

namespace alopt {

void set_time_duration();
void assign_workstations();
void login_class();
void stop_automatic_login();

}  // namespace alopt
