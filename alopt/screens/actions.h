#pragma once
// The four actions of the options menu, each drawing its own screen and
// returning to the menu.

namespace alopt {

void set_time_duration();
void assign_workstations();
void login_class();
void stop_automatic_login();

// The assignment list starts each run with the bar on the first student; it
// keeps the teacher's place from one round of the list to the next.
void reset_assignment_list();

}  // namespace alopt
