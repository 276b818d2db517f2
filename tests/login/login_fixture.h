#pragma once
// A network of 30 workstations in a folder only root can change, this
// workstation connection 3, and test accounts made for the run: requests
// written as zepalopt writes them, zeplogin run as a process.

#include <memory>
#include <string>
#include <vector>

#include "kit/safe_folder.h"
#include "kit/temp_network.h"

inline constexpr int fixture_stations = 30;
inline constexpr int fixture_connection = 3;
// Accounts made for the tests: an ordinary one and one in the group sudo.
inline constexpr const char* student_account = "zeplkim";
inline constexpr const char* sudo_account = "zeplsudo";

// Why the tests cannot run here ("" when they can): they make accounts and
// a folder only root can change.
std::string login_fixture_fault();

struct login_network {
    // `login_table` is the body of [login] (run_folder is set to the
    // network's own).
    explicit login_network(const std::string& login_table);

    safe_folder safe;
    std::unique_ptr<temp_network> net;
    std::string run_folder;  // where the one-shot files go

    std::string request_path() const { return net->at("sys/LOGIN/AUTOLOG/autolog"); }
    std::string logged_path() const { return net->at("sys/LOGIN/AUTOLOG/LOGGED"); }

    // A class login as zepalopt makes it: the roster's students in the slots
    // of their stations, ending `minutes` after now (negative: ended
    // that long ago).
    void request(const std::vector<std::pair<std::string, int>>& students, int minutes = 15);
    // The 16 bytes of connection n's LOGGED record.
    std::string logged_record(int connection) const;
    // zeplogin with `args`, its environment with `env` added.
    run_result run(const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& env = {}) const;
};
