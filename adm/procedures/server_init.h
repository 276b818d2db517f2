#pragma once
// Laying out a new SYS volume in an empty host folder: the automatic-login
// folder with its files, the security log, the semaphore folder, the
// classes folder, both catalogues, the item file and the help files, each
// with the group and permission bits of the layout.

#include <string>
#include <vector>

#include "adm/procedures/adm_result.h"

namespace adm {

struct init_options {
    std::string folder;          // host folder of the new volume
    int stations = 50;           // workstations on the network, 1 to 255
    std::string shared_group;    // empty: this process's group
    std::string teachers_group;  // empty: the shared group
    // Folders the help files are taken from, searched in order.
    std::vector<std::string> help_sources;
};

struct init_report {
    std::string volume_folder;  // absolute
    std::string shared_group;
    std::string teachers_group;
    std::string administrator;  // the account that laid it out
};

// Refuses, changing nothing, a folder that is not empty, a station count
// outside 1 to 255, an unknown group or one this process cannot give, and
// help files that cannot be found. Replaces the configuration in use by one
// of the new volume alone.
adm_result lay_out_server(const init_options& options, init_report& report);

// The configuration a workstation needs for the volume laid out, with the
// diskette drive of zepapup and the account that laid it out as the
// supervisor who may run zepapup.
std::string workstation_config(const init_report& report);

// Where the installed help files are, beside the program and where the
// build installs them.
std::vector<std::string> installed_help_sources();

}  // namespace adm
