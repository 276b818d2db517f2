/*
 * Finds the login due at this workstation and explains in one line when there is none. find_login
 * runs three steps in order: read the request file, let choose_request pick a slot, check that
 * slot's account. The first step to fail supplies the reason and ends the search. Nothing is
 * written here; taking the slot is left to hand_over, which is why it compares the request again.
 */
#include "login/procs/request_source.h"

#include <thread>

#include "host/config/config_trust.h"
#include "host/dos/dos_file.h"
#include "host/proc/login_account.h"
#include "sys/autolog_files.h"

namespace login {

namespace {

constexpr std::chrono::seconds lookup_pause{1};
// An SMB server refuses a read of bytes another client holds locked (a
// teacher's or another station's update): tried again for this long.
constexpr std::chrono::seconds locked_read_limit{5};
constexpr std::chrono::milliseconds locked_read_pause{200};

}  // namespace

local_time clock_now() {
    const host::dos_date_time now = host::local_date_time();
    return {now.year, now.month, now.day, now.hour, now.minute};
}

request_bytes read_request_file(const login_settings& settings) {
    request_bytes result;
    // With the teachers' group unknown there is no telling who may change the file, so it is not
    // even opened.
    if (!settings.teachers_fault.empty()) {
        result.reason = settings.teachers_fault;
        return result;
    }
    std::string host_path;
    if (const host::dos_error rc = host::resolve_path(settings.request_path, host_path);
        rc != host::dos_ok) {
        result.reason = "the request file " + settings.request_path + " cannot be found (error " +
                        std::to_string(static_cast<int>(rc)) + ")";
        return result;
    }
    std::string why;
    const std::size_t limit = sys::request_file_size(settings.station_count);
    const auto deadline = std::chrono::steady_clock::now() + locked_read_limit;
    host::shared_read outcome;
    // Only a failed read is tried again; missing, too long and refused are final at once. The
    // first read happens whatever the clock says, and with 200 ms pauses about 25 more fit into
    // the 5 seconds.
    while ((outcome = host::read_shared_file(host_path, limit, settings.teachers, result.bytes,
                                             why)) == host::shared_read::failed &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(locked_read_pause);
    switch (outcome) {
        case host::shared_read::read:
            result.read = true;
            break;
        case host::shared_read::missing:
            result.reason = "no request file " + host_path;
            break;
        // With 10 stations the limit is the size of 20 slots. A shorter file passes here and is
        // turned down by choose_request.
        case host::shared_read::too_long:
            result.reason = "the request file " + host_path + " is longer than the " +
                            std::to_string(limit) + " bytes of " +
                            std::to_string(2 * settings.station_count) + " slots";
            break;
        case host::shared_read::refused:
            result.reason = "request file not trusted: " + why;
            break;
        case host::shared_read::failed:
            result.reason = "the request file cannot be read: " + why;
            break;
    }
    return result;
}

std::string check_account(const login_settings& settings, const std::string& name,
                          std::chrono::seconds lookup_wait) {
    const auto deadline = std::chrono::steady_clock::now() + lookup_wait;
    host::login_account account;
    for (;;) {
        const host::lookup_outcome outcome = host::look_up_account(name, account);
        if (outcome == host::lookup_outcome::found) break;
        // Gives up when another pause would end past the deadline. A lookup_wait of 0 therefore
        // means exactly one lookup and no sleep, as the check and the watcher ask for; 3 seconds
        // gives about three lookups, at 0, 1 and 2 seconds. A missing account is waited for like a
        // silent name service, and only the last outcome decides the wording.
        if (std::chrono::steady_clock::now() + lookup_pause > deadline)
            return outcome == host::lookup_outcome::missing
                       ? "no account " + name
                       : "the name service did not answer for " + name;
        std::this_thread::sleep_for(lookup_pause);
    }
    return account_fault({account.name, account.uid, account.groups}, settings.policy);
}

decision find_login(const login_settings& settings, std::chrono::seconds lookup_wait) {
    const request_bytes file = read_request_file(settings);
    if (!file.read) return {std::nullopt, file.reason};
    decision chosen = choose_request(file.bytes, settings.station_count, settings.connection,
                                     clock_now(), settings.login.clock_slack);
    if (!chosen.chosen) return chosen;
    const std::string fault = check_account(settings, chosen.chosen->request.login, lookup_wait);
    // A fault ends the search without trying the other session's slot: with 10 stations and
    // connection 3, a refused account in slot 3 does not lead on to slot 13.
    if (!fault.empty())
        return {std::nullopt, "slot " + std::to_string(chosen.chosen->slot) + ": " + fault};
    return chosen;
}

}  // namespace login
