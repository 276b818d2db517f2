#pragma once
// The settings zeplogin works with, gathered once from the network
// configuration's [login] and [workstation] tables and the defaults file.

#include <cstdint>
#include <optional>
#include <string>

#include "host/config/config.h"
#include "login/decide/account_rule.h"

namespace login {

inline constexpr char default_request_folder[] = "SYS:\\LOGIN\\AUTOLOG";

struct login_settings {
    host::login_config login;
    std::string request_path;  // DOS path of the request file
    int station_count = 0;     // N of the defaults file, once with_station_count read it
    std::optional<int> connection;
    account_policy policy;
    std::optional<std::uint32_t>
        teachers;                // its group ID  // the group that may write the request file
    std::string teachers_fault;  // set when [login] teachers names no group

    // The one-shot files of this boot.
    std::string note_path() const { return login.run_folder + "/handover"; }
    std::string used_note_path() const { return login.run_folder + "/handover.used"; }
    std::string greetd_run_config() const { return login.run_folder + "/greetd.toml"; }
    // The unit the watcher restarts to hand a login over.
    std::string service() const;
};

// From the loaded configuration; reads login.defs and the group database,
// nothing on the file server.
[[nodiscard]] login_settings load_settings();

// `settings` with the station count read from the volume's defaults file: a
// read from the file server, so done where a server that does not answer is
// bounded.
[[nodiscard]] login_settings with_station_count(login_settings settings);

}  // namespace login
