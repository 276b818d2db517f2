#pragma once
// The network configuration: a TOML file named by $ZEPNET, else
// /etc/zep/zepnet.toml. A missing file is an empty configuration.

#include <sys/types.h>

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

// Owner, mode and identity of an entry as it was opened, with its path.
struct held_entry {
    std::string path;
    uid_t owner = 0;  // outside any user namespace; (uid_t)-1 when unmapped
    mode_t mode = 0;
    dev_t device = 0;
    ino_t inode = 0;
    gid_t group = 0;
};

// Where the text came from: the file read, from the descriptor it was read
// through, and every folder it stands in, innermost first up to "/", from
// the descriptors the walk to it held. Links on the way are followed by
// reading them, so these are the folders the file really stands in.
struct config_origin {
    held_entry file;
    std::vector<held_entry> folders;
};

// [login]: how this workstation acts on automatic-login requests.
struct login_config {
    std::string adapter;         // "greetd", "agetty" or "lightdm"; "" acts on none
    std::string request_folder;  // DOS path of the request file's folder; "" the default
    int clock_slack = 2;         // minutes the workstations' clocks may differ by
    int lookup_wait = 15;        // seconds an account lookup is retried at start-up
    int poll = 5;                // seconds between the watcher's looks at the request file
    std::string administrators;  // OS group whose members are never logged in
    std::string students;        // OS group every account logged in must be in
    std::string teachers;        // OS group that may write the request folder and file
    std::string session;         // greetd: the command of the student's session
    std::string greetd_config = "/etc/greetd/config.toml";
    std::string lightdm_dropin = "/etc/lightdm/lightdm.conf.d/90-zeplogin.conf";
    std::string tty = "tty1";
    std::string agetty = "/sbin/agetty";
    std::string service;  // the unit the watcher restarts; "" the adapter's own
    std::string systemctl = "/usr/bin/systemctl";  // what restarts it
    std::string seat = "seat0";
    std::string run_folder = "/run/zeplogin";
};

struct network_config {
    std::string source;                   // the file read ("" when none)
    std::optional<config_origin> origin;  // set when read from a file
    std::vector<volume_config> volumes;   // volume number = index
    std::map<char, std::string> drives;   // 'A'..'Z' -> 'VOL:\dir' or host folder
    std::optional<int> connection;        // 1-255
    bool mono = false;                    // adapter = "mono"
    bool bell = true;                     // [workstation] bell = false silences tones
    std::string supervisor;               // [bindery] supervisor, upper case
    std::vector<group_config> groups;
    std::string semaphore_dir;  // [shell] semaphores: DOS path or host folder
    login_config login;         // [login]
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
