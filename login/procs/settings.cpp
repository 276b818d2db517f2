/*
 * Gathers what the commands need from the global configuration into one login_settings value.
 * load_settings does not fail: a teachers' group that cannot be found is kept as text for
 * read_request_file to report. The station count is left to with_station_count.
 */
#include "login/procs/settings.h"

#include "host/proc/login_account.h"
#include "sys/autolog_files.h"

namespace login {

std::string login_settings::service() const {
    if (!login.service.empty()) return login.service;
    if (login.adapter == "agetty") return "getty@" + login.tty + ".service";
    return login.adapter + ".service";
}

login_settings load_settings() {
    const host::network_config& cfg = host::config();
    login_settings settings;
    settings.login = cfg.login;
    settings.request_path = sys::request_file_path(
        cfg.login.request_folder.empty() ? default_request_folder : cfg.login.request_folder);
    settings.connection = cfg.connection;
    const host::user_uid_range uids = host::user_uids();
    settings.policy.first_user_uid = uids.first;
    settings.policy.last_user_uid = uids.last;
    settings.policy.administrators = cfg.login.administrators;
    settings.policy.students = cfg.login.students;
    // The supervisor and the members of ADMIN end up in one list; an empty supervisor is left out
    // so that no blank name enters it.
    if (!cfg.supervisor.empty()) settings.policy.network_administrators.push_back(cfg.supervisor);
    for (const host::group_config& group : cfg.groups)
        if (group.name == "ADMIN")
            settings.policy.network_administrators.insert(
                settings.policy.network_administrators.end(), group.members.begin(),
                group.members.end());
    if (!cfg.login.teachers.empty()) {
        settings.teachers = host::group_id(cfg.login.teachers);
        if (!settings.teachers)
            settings.teachers_fault =
                "the teachers' group " + cfg.login.teachers + " does not exist";
    }
    return settings;
}

// Kept apart from loading because the session hook and the getty wrapper do without the count; the
// boot step calls it inside its time limit.
login_settings with_station_count(login_settings settings) {
    settings.station_count = sys::read_station_count();
    return settings;
}

}  // namespace login
