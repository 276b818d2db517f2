#pragma once
// A throw-away network for tests: a temporary folder holding the volumes SYS
// and VOL1, a diskette folder for drive A, and a configuration file that
// $ZEPNET names and the host layer has loaded.

#include <string>
#include <string_view>
#include <vector>

struct temp_network {
    // `extra` is appended to the configuration (more tables or settings).
    explicit temp_network(std::string_view extra = "", int connection = 3);
    ~temp_network();
    temp_network(const temp_network&) = delete;
    temp_network& operator=(const temp_network&) = delete;

    std::string root;         // the temporary folder
    std::string config_path;  // root + "/zepnet.toml"

    // Host path of a file below the root ("sys/LOGIN/AUTOLOG/LOGGED").
    std::string at(std::string_view relative) const;
    // The configuration text of this network with another connection number
    // (0: none) and `extra` appended.
    std::string config_text(int connection, std::string_view extra = "") const;
    // Rewrites the configuration and loads it again.
    void reconfigure(std::string_view extra, int connection = 3);
};

// Small file helpers on host paths; parent folders are created.
void write_host_file(const std::string& path, std::string_view contents);
std::string read_host_file(const std::string& path);
bool host_file_exists(const std::string& path);
// Names of the plain files (not folders) in a host folder, sorted.
std::vector<std::string> files_in(const std::string& folder);

// Runs a program with arguments, its standard input from /dev/null and ZEPNET
// naming the network's configuration (or `config`); gathers both output
// streams and the exit code (128 + the signal when a signal ended it).
struct run_result {
    int exit_code = -1;
    std::string out;
    std::string err;
};
run_result run_program_capture(const std::string& program, const std::vector<std::string>& args,
                               const temp_network& net, const std::string& cwd = "",
                               const std::string& config = "");
