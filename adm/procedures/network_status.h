#pragma once
// Who is logged in at each workstation (the state file LOGGED) and which
// automatic-login requests wait (the request file), as rows for a table.

#include <string>
#include <vector>

#include "adm/procedures/adm_result.h"
#include "sys/logged_record.h"

namespace adm {

struct session_row {
    int connection = 0;
    sys::logged_record record;  // login in UTF-8
};

struct request_row {
    int station = 0;                                                // 1..N
    int session = 0;                                                // 1 or 2
    std::string teacher, class_name, login, first_name, last_name;  // UTF-8
    int day = 0, month = 0;
    int end_hour = 0, end_minute = 0;  // the hour may be 24 or more (after midnight)
};

struct network_status {
    int stations = 0;
    std::vector<session_row> sessions;  // logged-in connections only
    std::vector<request_row> requests;  // slots holding a request only
};

// A missing state file or request file holds nobody.
adm_result read_network_status(network_status& status);

}  // namespace adm
