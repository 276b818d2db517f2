#include "login_fixture.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "alopt/assign/requests.h"
#include "kit/roster_record.h"
#include "login/decide/decision.h"
#include "login/procs/request_source.h"
#include "sys/autolog_files.h"

namespace {

bool account_exists(const char* name) {
    return getpwnam(name) != nullptr;
}

// Makes an account if missing; the tests of another process may be making
// it at the same moment. It stays for the next run.
bool make_account(const char* name, const char* options) {
    if (account_exists(name)) return true;
    const std::string command = std::string("/usr/sbin/useradd -M -N ") + options + name;
    return std::system(command.c_str()) == 0 || account_exists(name);
}

std::string make_accounts() {
    if (getuid() != 0) return "the tests make accounts and need root";
    if (access("/usr/sbin/useradd", X_OK) != 0) return "no /usr/sbin/useradd";
    if (std::system("/usr/sbin/groupadd -f sudo") != 0) return "groupadd sudo failed";
    if (!make_account(student_account, "") || !make_account(sudo_account, "-G sudo "))
        return "useradd failed";
    return {};
}

}  // namespace

std::string login_fixture_fault() {
    static const std::string fault = make_accounts();
    if (!fault.empty()) return fault;
    safe_folder probe;
    return probe.usable ? "" : "the build folder can be changed by others than root";
}

login_network::login_network(const std::string& login_table) {
    setenv("TMPDIR", safe.path.c_str(), 1);
    net = std::make_unique<temp_network>("", fixture_connection);
    unsetenv("TMPDIR");
    run_folder = net->at("run");
    net->reconfigure("[login]\nrun_folder = \"" + run_folder + "\"\n" + login_table,
                     fixture_connection);
    write_host_file(net->at("sys/LOGIN/AUTOLOG/SYSDEFLT.ZEP"),
                    std::string("\x01") + static_cast<char>(fixture_stations));
    write_host_file(logged_path(), std::string(fixture_stations * 16, '\xAA'));
}

void login_network::request(const std::vector<std::pair<std::string, int>>& students, int minutes) {
    std::vector<alopt::raw_record> records;
    for (const auto& [login, station] : students) {
        char number[4];
        std::snprintf(number, sizeof number, "%03d", station);
        const std::string line = roster_record_line("LEE, KIM", login, number);
        alopt::raw_record record{};
        std::copy(line.begin(), line.end(), record.begin());
        records.push_back(record);
    }
    const login::local_time now = login::clock_now();
    // Just after midnight an ended request would be yesterday's: ended
    // requests are written for 00:00 then, which has ended too.
    const int end = std::max(alopt::login_end_minutes(now.hour, now.minute, minutes), 0);
    std::array<char, sys::request_slot_size> request{};
    ASSERT_EQ(sys::fill_request_template(request, "T01", "SCI5B", now.day, now.month, end),
              sys::autolog_ok);
    sys::request_file file;
    ASSERT_EQ(file.open("SYS:\\LOGIN\\AUTOLOG\\autolog"), sys::autolog_ok);
    std::vector<char> slots(sys::request_file_size(fixture_stations));
    ASSERT_EQ(file.read_slots(slots), sys::autolog_ok);
    std::vector<std::size_t> skipped;
    alopt::fill_requests(records, fixture_stations, request, slots, skipped);
    ASSERT_TRUE(skipped.empty());
    ASSERT_EQ(file.write_slots(slots), sys::autolog_ok);
    ASSERT_EQ(file.close(), sys::autolog_ok);
}

std::string login_network::logged_record(int connection) const {
    return read_host_file(logged_path()).substr(static_cast<std::size_t>(connection - 1) * 16, 16);
}

run_result login_network::run(const std::vector<std::string>& args,
                              const std::vector<std::pair<std::string, std::string>>& env) const {
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    run_result result = run_program_capture(ZEP_BIN_ZEPLOGIN, args, *net);
    for (const auto& [name, value] : env) unsetenv(name.c_str());
    return result;
}
