#include "login/procs/commands.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "host/base/dos_text.h"
#include "host/dos/dos_file.h"
#include "host/proc/local_file.h"
#include "host/proc/login_account.h"
#include "host/proc/seat_sessions.h"
#include "host/proc/spawn.h"
#include "login/procs/adapter.h"
#include "login/procs/handover.h"
#include "login/procs/journal.h"
#include "login/procs/request_source.h"
#include "sys/logged_record.h"
#include "sys/startup.h"

namespace login {

namespace {

// What a file server that does not answer may cost a login: the hook gives
// up after this and the session opens without its record.
constexpr std::chrono::seconds session_hook_limit{4};
// The boot step beyond its account lookups: the request file's read and
// write, the LOGGED record.
constexpr std::chrono::seconds boot_margin{20};
constexpr std::chrono::seconds restart_limit{30};

std::string login_line(const chosen_request& chosen) {
    return "login " + chosen.request.login + " until " + clock_text(chosen.request.end_minutes) +
           " (session " + std::to_string(chosen.session) + ", slot " + std::to_string(chosen.slot) +
           ")";
}

// Decides and hands over; one journal line either way.
void decide_and_hand_over(const login_settings& loaded, std::chrono::seconds lookup_wait) {
    const login_settings settings = with_station_count(loaded);
    const decision found = find_login(settings, lookup_wait);
    if (!found.chosen) {
        journal("no request: " + found.reason);
        return;
    }
    if (const std::string fault = hand_over(settings, *found.chosen); !fault.empty()) {
        journal("no login: " + fault);
        return;
    }
    journal(login_line(*found.chosen));
}

bool logged_record_zero(const login_settings& settings) {
    sys::logged_bytes bytes{};
    const host::dos_error rc = sys::read_logged_record(settings.connection.value_or(0), bytes);
    // A state file that cannot be read tells nothing against a login; a
    // record that cannot be read for another reason is taken as in use.
    if (rc == host::dos_file_not_found || rc == host::dos_path_not_found) return true;
    return rc == host::dos_ok && !sys::decode_logged_record(bytes);
}

// Nobody logged in here: no user session on the seat (when logind keeps
// records) and a zero LOGGED record.
bool workstation_free(const login_settings& settings) {
    if (host::user_session_on(settings.login.seat) == host::seat_state::in_use) return false;
    return logged_record_zero(settings);
}

}  // namespace

int boot_command(const login_settings& settings) {
    const bool adapter = !settings.login.adapter.empty();
    if (!adapter) journal("no [login] adapter configured: nobody is logged in automatically");
    if (adapter)
        if (const std::string fault = disarm_adapter(settings); !fault.empty()) journal(fault);
    const std::chrono::seconds lookup_wait{settings.login.lookup_wait};
    // Nobody is logged in at boot, whatever a crash left in the record.
    const bool in_time = host::run_bounded(
        [&] {
            if (!settings.connection) return;
            sys::clear_logged_record(*settings.connection);
            if (adapter) decide_and_hand_over(settings, lookup_wait);
        },
        lookup_wait + boot_margin);
    if (!settings.connection) journal("no request: this workstation has no connection number");
    if (!in_time) journal("no login: the file server did not answer in time");
    return 0;
}

int check_command(const login_settings& loaded) {
    const login_settings settings = with_station_count(loaded);
    const decision found = find_login(settings, std::chrono::seconds{0});
    if (!found.chosen) {
        std::printf("no request: %s\n", found.reason.c_str());
        return 1;
    }
    std::printf("%s\n", login_line(*found.chosen).c_str());
    return 0;
}

int watch_command(const login_settings& loaded) {
    const login_settings settings = with_station_count(loaded);
    if (settings.login.adapter.empty()) {
        journal("no [login] adapter configured: nothing to watch");
        return 0;
    }
    std::string host_path;
    if (const host::dos_error rc = host::resolve_path(settings.request_path, host_path);
        rc != host::dos_ok) {
        journal("the request file " + settings.request_path + " cannot be found (error " +
                std::to_string(static_cast<int>(rc)) + ")");
        return 0;
    }
    std::optional<host::file_stamp> seen;
    bool first = true;
    // Why the last look logged nobody in: said once, not at every change of
    // the file that other stations' requests make.
    std::string last_reason;
    for (;;) {
        sys::termination_check();
        const std::optional<host::file_stamp> stamp = host::stamp_of(host_path);
        // Looked at only when it changed since last looked at while nobody
        // was logged in, and only while no login is armed already.
        if ((first || stamp != seen) && stamp && !pending_note(settings) &&
            workstation_free(settings)) {
            first = false;
            seen = stamp;
            const decision found = find_login(settings, std::chrono::seconds{0});
            if (!found.chosen && found.reason != last_reason)
                journal("no request: " + found.reason);
            last_reason = found.reason;
            if (found.chosen) {
                if (const std::string fault = hand_over(settings, *found.chosen); !fault.empty()) {
                    journal("no login: " + fault);
                } else if (!workstation_free(settings)) {
                    // Someone logged in meanwhile: the manager is left alone.
                    journal("no login: a session opened while handing over");
                    if (const std::string undo = disarm_adapter(settings); !undo.empty())
                        journal(undo);
                } else {
                    journal(login_line(*found.chosen));
                    if (host::run_command({settings.login.systemctl, "restart", settings.service()},
                                          restart_limit) != 0)
                        journal("restarting " + settings.service() + " failed");
                }
            }
        }
        for (int second = 0; second < settings.login.poll; ++second) {
            sys::termination_check();
            std::this_thread::sleep_for(std::chrono::seconds{1});
        }
    }
}

int pam_command(const login_settings& settings) {
    const char* type = std::getenv("PAM_TYPE");
    const char* user = std::getenv("PAM_USER");
    if (!type || !user || !settings.connection) return 0;
    const std::string kind = type;
    const std::string name = user;
    const bool opening = kind == "open_session";
    if (!opening && kind != "close_session") return 0;
    const bool in_time = host::run_bounded(
        [&] {
            host::login_account account;
            // Only people's sessions count: the greeter's own session (its
            // system account) leaves the record alone.
            if (host::look_up_account(name, account) != host::lookup_outcome::found ||
                account.uid < settings.policy.first_user_uid ||
                account.uid > settings.policy.last_user_uid)
                return;
            if (!opening) {
                sys::clear_logged_record(*settings.connection);
                return;
            }
            const std::optional<handover_note> note = pending_note(settings);
            const bool automatic = note && note->login == host::dos_lower_case(name);
            // Whoever logs in, the one-shot login is over: it was meant for a
            // free workstation.
            if (const std::string fault = disarm_adapter(settings); !fault.empty()) journal(fault);
            const auto began = static_cast<std::uint32_t>(std::time(nullptr));
            sys::write_logged_record(
                *settings.connection,
                sys::encode_logged_record(name, automatic ? note->session : 0, automatic, began));
        },
        session_hook_limit);
    if (!in_time) journal("the LOGGED record was not written: the file server did not answer");
    return 0;
}

int getty_command(const login_settings& settings, const std::string& tty) {
    std::optional<std::string> user;
    std::string text;
    constexpr std::size_t note_limit = 256;
    if (host::read_local_file(settings.note_path(), note_limit, text) == 0) {
        const std::optional<handover_note> note = read_handover_note(text);
        // Used once: a second agetty start (the login failed, the unit was
        // restarted) asks for a name as usual.
        if (note && host::rename_local_file(settings.note_path(), settings.used_note_path()) == 0) {
            if (const std::string fault =
                    check_account(settings, note->login, std::chrono::seconds{0});
                fault.empty())
                user = note->login;
            else
                journal("no login: " + fault);
        }
    }
    const int err = host::exec_command(agetty_arguments(settings.login.agetty, tty, user));
    journal("cannot start " + settings.login.agetty + ": error " + std::to_string(err));
    return 1;
}

}  // namespace login
