#pragma once
// The network configuration: a TOML file named by $ZEPNET, else
// /etc/zep/zepnet.toml. A missing file is an empty configuration.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct volume_config {
    std::string name;  // upper case, without the colon
    std::string path;  // host folder
};

struct group_config {
    std::string name;                  // upper case
    std::vector<std::string> members;  // login names, upper case
};

struct network_config {
    std::string source;                  // the file read ("" when none)
    std::vector<volume_config> volumes;  // volume number = index
    std::map<char, std::string> drives;  // 'A'..'Z' -> 'VOL:\dir' or host folder
    std::optional<int> connection;       // 1-255
    bool mono = false;                   // adapter = "mono"
    bool bell = true;                    // [workstation] bell = false silences tones
    std::string supervisor;              // [bindery] supervisor, upper case
    std::vector<group_config> groups;
    std::string semaphore_dir;  // [shell] semaphores: DOS path or host folder
};

// Reads the configuration once. On a malformed file returns false and sets
// `error` to one line naming the file, the line and the fault.
bool load_network_config(std::string& error);
// Reads the configuration text `text` of the file `source` into `cfg`, as
// load_network_config reads the file's contents; false on a fault, with
// `error` set as load_network_config sets it.
bool parse_network_config(const std::string& source, const std::string& text, network_config& cfg,
                          std::string& error);
// The loaded configuration (empty before a successful load).
const network_config& config();
// Replaces the configuration (tests).
void set_config(network_config cfg);

}  // namespace host
