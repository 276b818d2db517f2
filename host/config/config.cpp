/*
 * Turns the TOML network configuration into a network_config and keeps the loaded one for the
 * process. A load picks the path, reads the whole file, checks the raw text, lets toml++ parse it
 * and then reads the tables, volumes before drives because drives are checked against them.
 * Reading stops at the first fault, which travels up as a config_fault and becomes one line of
 * text at the public functions. The shared configuration is replaced only after a successful
 * parse, for a missing file or by set_config, so a failed load leaves the previous one standing.
 */
#include "host/config/config.h"

#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "host/base/dos_text.h"
#include "host/base/unique_fd.h"
#include "host/config/config_open.h"
#include "host/config/config_text.h"

namespace host {

namespace {

// The one configuration of the process. config() hands out a reference to this object, so a later
// load or set_config changes what holders of that reference see; no lock guards it.
network_config loaded;

constexpr const char* default_config_path = "/etc/zep/zepnet.toml";

// One fault of the file: the line it was found on and what is wrong.
struct config_fault {
    // Counted from 1; 0 stands for a fault that belongs to no line, such as a file that cannot be
    // opened.
    std::size_t line = 0;
    std::string text;
};

std::size_t line_of(const toml::node& node) {
    return node.source().begin.line;
}

// A string value at `key` of `table`; a missing key is a fault only when
// `required`. Returns false (and sets `fault`) on a fault.
bool read_string(const toml::table& table, std::string_view key, std::string_view what,
                 bool required, std::string& out, config_fault& fault) {
    const toml::node* node = table.get(key);
    if (!node) {
        // out is left untouched for a missing key, so a default already in it survives. The other
        // readers of optional settings rely on this.
        if (!required) return true;
        fault = {line_of(table), std::string(what) + " missing"};
        return false;
    }
    const auto* value = node->as_string();
    if (!value) {
        fault = {line_of(*node), std::string(what) + " must be a string"};
        return false;
    }
    out = value->get();
    return true;
}

// A null result has two meanings: with ok untouched the table is absent, with ok false the key
// holds something else and fault is set. Callers therefore start with ok true and return ok when
// they get null.
const toml::table* sub_table(const toml::table& root, std::string_view key, config_fault& fault,
                             bool& ok) {
    const toml::node* node = root.get(key);
    if (!node) return nullptr;
    const toml::table* table = node->as_table();
    if (!table) {
        fault = {line_of(*node), "[" + std::string(key) + "] must be a table"};
        ok = false;
    }
    return table;
}

std::size_t line_of(const toml::key& key, const toml::node& value) {
    return key.source().begin.line ? key.source().begin.line : line_of(value);
}

// A misspelt setting must not be dropped silently: every key of `table`
// must be one of `known`. `where` names the table ("" for the top level).
bool only_known_keys(const toml::table& table, std::initializer_list<std::string_view> known,
                     std::string_view where, config_fault& fault) {
    // toml++ keeps a table sorted by key, so with several unknown keys the one reported is the
    // first in that order, not the first in the file.
    for (const auto& [key, value] : table) {
        bool is_known = false;
        for (std::string_view name : known) is_known = is_known || key.str() == name;
        if (is_known) continue;
        const std::string name(key.str());
        // The wording follows what the user wrote: at the top level a stray [printer] is called an
        // unknown table, [[printer]] likewise with double brackets, and printer = 1 an unknown
        // key. Inside a named table the place is given instead.
        if (!where.empty()) {
            fault = {line_of(key, value), "unknown key '" + name + "' in " + std::string(where)};
        } else if (value.is_table()) {
            fault = {line_of(key, value), "unknown table [" + name + "]"};
        } else if (value.is_array_of_tables()) {
            fault = {line_of(key, value), "unknown table [[" + name + "]]"};
        } else {
            fault = {line_of(key, value), "unknown key '" + name + "'"};
        }
        return false;
    }
    return true;
}

// Volume names are the prefix before a colon; one letter would be a drive.
bool valid_volume_name(std::string_view name) {
    // read_drives takes a prefix for a volume only when its colon stands at index 2 or later. The
    // two limits belong together: a shorter name allowed here could not be used as a drive's
    // target.
    if (name.size() < 2) return false;
    for (char c : name)
        if (c == ':' || c == '\\' || c == '/' || c == ' ' || c == '\t') return false;
    return true;
}

// Volumes are appended in file order, and a volume's number is its index, so reordering the
// entries in the file renumbers them. No volume key at all is accepted and leaves the list empty.
bool read_volumes(const toml::table& root, network_config& cfg, config_fault& fault) {
    const toml::node* node = root.get("volume");
    if (!node) return true;
    const toml::array* list = node->as_array();
    if (!list) {
        fault = {line_of(*node), "volume must be an array of tables ([[volume]])"};
        return false;
    }
    std::set<std::string> names;
    for (const toml::node& entry : *list) {
        const toml::table* table = entry.as_table();
        if (!table) {
            fault = {line_of(entry), "volume must be a table"};
            return false;
        }
        if (!only_known_keys(*table, {"name", "path"}, "[[volume]]", fault)) return false;
        volume_config vol;
        if (!read_string(*table, "name", "volume name", true, vol.name, fault) ||
            !read_string(*table, "path", "volume path", true, vol.path, fault))
            return false;
        // Upper-cased before the checks, so that 'sys' and 'SYS' count as duplicates and
        // read_drives can compare names directly.
        vol.name = dos_upper_case(vol.name);
        // get cannot return null here, since read_string has just demanded the key; the same holds
        // for the path below.
        const std::size_t line = line_of(*table->get("name"));
        if (!valid_volume_name(vol.name)) {
            fault = {line,
                     "volume name '" + vol.name + "' must be 2 or more characters, no : \\ /"};
            return false;
        }
        // read_string refuses a missing path but lets an empty string through, so that is refused
        // here.
        if (vol.path.empty()) {
            fault = {line_of(*table->get("path")), "volume path missing"};
            return false;
        }
        if (!names.insert(vol.name).second) {
            fault = {line, "duplicate volume name '" + vol.name + "'"};
            return false;
        }
        cfg.volumes.push_back(std::move(vol));
    }
    return true;
}

// The volume whose folder is the host folder `path` or holds it, told by
// device and inode number up the folders of the path with its links
// resolved; nullopt when there is none or the folders cannot be examined
// (a second mount of a folder inside a volume cannot be told either).
std::optional<std::string> volume_holding(const std::string& path,
                                          const std::vector<volume_config>& volumes) {
    // Identity is device plus inode, not spelling, so a link or a second spelling of a folder is
    // still recognised. A volume whose folder cannot be examined or is not a directory is left out
    // of the comparison.
    std::vector<std::pair<struct stat, const std::string*>> folders;
    for (const volume_config& volume : volumes) {
        struct stat st {};
        if (stat(volume.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            folders.emplace_back(st, &volume.name);
    }
    if (folders.empty()) return std::nullopt;
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr),
                                                           &std::free);
    // A drive folder that does not exist cannot be resolved, and the answer is then the same as
    // for a folder outside the volumes.
    if (!real) return std::nullopt;
    // Climbs from the folder itself to the root: /srv/vol/a, /srv/vol, /srv, then /. Because it
    // starts at the bottom, the innermost volume wins when one lies inside another.
    for (std::string at = real.get();;) {
        struct stat st {};
        if (stat(at.c_str(), &st) != 0) return std::nullopt;
        for (const auto& [folder, name] : folders)
            if (folder.st_dev == st.st_dev && folder.st_ino == st.st_ino) return *name;
        if (at == "/") return std::nullopt;
        const std::size_t slash = at.rfind('/');
        // For /srv the last slash is at 0 and the cut would give an empty string, so the root is
        // put in by hand; otherwise a volume at / would not be compared.
        at = slash == 0 ? "/" : at.substr(0, slash);
    }
}

// Needs cfg.volumes filled, both to know the volume names and to tell whether a host folder lies
// inside one of them.
bool read_drives(const toml::table& root, network_config& cfg, config_fault& fault) {
    bool ok = true;
    const toml::table* drives = sub_table(root, "drives", fault, ok);
    if (!drives) return ok;
    // The letters as written, to refuse one drive given in both cases.
    std::map<char, std::pair<std::string, std::size_t>> given;
    for (const auto& [key, value] : *drives) {
        std::string_view letter = key.str();
        const std::size_t line = line_of(key, value);
        // The length is tested first, which keeps [0] off an empty quoted key.
        if (letter.size() != 1 || dos_upper_case(letter)[0] < 'A' ||
            dos_upper_case(letter)[0] > 'Z') {
            fault = {line, "drive '" + std::string(letter) + "' must be a single letter A-Z"};
            return false;
        }
        const auto* target = value.as_string();
        if (!target || target->get().empty()) {
            fault = {line,
                     "drive " + dos_upper_case(letter) + " must be a volume path or a host folder"};
            return false;
        }
        const std::string& text = target->get();
        const std::size_t colon = text.find(':');
        // 'SYS:\PUBLIC' has its colon at 3 and names a volume. 'C:\X' has it at 1 and is refused
        // by the next branch, while '/srv/a:b' starts with a slash and stays a host folder in
        // spite of its colon.
        if (colon != std::string::npos && colon >= 2 && text[0] != '/') {
            const std::string volume = dos_upper_case(text.substr(0, colon));
            bool known = false;
            for (const auto& vol : cfg.volumes) known = known || vol.name == volume;
            if (!known) {
                fault = {line, "drive " + dos_upper_case(letter) + " names unknown volume '" +
                                   volume + "'"};
                return false;
            }
        } else if (text[0] != '/') {
            fault = {line, "drive " + dos_upper_case(letter) +
                               " must be 'VOLUME:\\dir' or an absolute host folder"};
            return false;
        } else if (const auto volume = volume_holding(text, cfg.volumes)) {
            // Another way into a volume's folder would name its files, and so
            // their semaphores, differently.
            fault = {line, "drive " + dos_upper_case(letter) + " is a folder of volume " + *volume +
                               ": map it as '" + *volume + ":\\dir'"};
            return false;
        }
        const char drive = dos_upper_case(letter)[0];
        // TOML refuses the same key twice, but 'f' and 'F' are different keys to it. try_emplace
        // leaves an existing entry alone, so earlier then refers to the spelling met before.
        const auto [earlier, first] = given.try_emplace(drive, std::string(letter), line);
        if (!first) {
            const auto& [spelling, earlier_line] = earlier->second;
            fault = {std::max(line, earlier_line), "drive " + std::string(1, drive) +
                                                       " given twice ('" + spelling + "' and '" +
                                                       std::string(letter) + "')"};
            return false;
        }
        // The letter is normalised but the target is kept as written, a volume name in lower case
        // included.
        cfg.drives[drive] = text;
    }
    return true;
}

bool read_workstation(const toml::table& root, network_config& cfg, config_fault& fault) {
    bool ok = true;
    const toml::table* ws = sub_table(root, "workstation", fault, ok);
    if (!ws) return ok;
    if (!only_known_keys(*ws, {"connection", "adapter", "bell"}, "[workstation]", fault))
        return false;
    if (const toml::node* node = ws->get("connection")) {
        const auto* number = node->as_integer();
        // A value such as 12.0 or "12" is no TOML integer and gives null. The range is tested on
        // the 64-bit number, before the cast to int could cut it.
        if (!number || number->get() < 1 || number->get() > 255) {
            fault = {line_of(*node), "connection must be a number from 1 to 255"};
            return false;
        }
        cfg.connection = static_cast<int>(number->get());
    }
    std::string adapter;
    if (!read_string(*ws, "adapter", "adapter", false, adapter, fault)) return false;
    // Asked for again because read_string leaves adapter empty both for a missing key and for
    // adapter = "". The first keeps the default, the second is refused.
    if (const toml::node* node = ws->get("adapter")) {
        if (adapter != "colour" && adapter != "mono") {
            fault = {line_of(*node), "adapter must be \"colour\" or \"mono\""};
            return false;
        }
        cfg.mono = adapter == "mono";
    }
    if (const toml::node* node = ws->get("bell")) {
        const auto* flag = node->as_boolean();
        if (!flag) {
            fault = {line_of(*node), "bell must be true or false"};
            return false;
        }
        cfg.bell = flag->get();
    }
    return true;
}

bool read_groups(const toml::table& root, network_config& cfg, config_fault& fault) {
    const toml::node* node = root.get("group");
    if (!node) return true;
    const toml::array* list = node->as_array();
    if (!list) {
        fault = {line_of(*node), "group must be an array of tables ([[group]])"};
        return false;
    }
    for (const toml::node& entry : *list) {
        const toml::table* table = entry.as_table();
        if (!table) {
            fault = {line_of(entry), "group must be a table"};
            return false;
        }
        if (!only_known_keys(*table, {"name", "members"}, "[[group]]", fault)) return false;
        group_config group;
        if (!read_string(*table, "name", "group name", true, group.name, fault)) return false;
        // Upper case matches the form the configuration promises for groups and members, so a
        // lower-case entry names the same group.
        group.name = dos_upper_case(group.name);
        if (group.name.empty()) {
            fault = {line_of(*table->get("name")), "group name missing"};
            return false;
        }
        // Members are optional: without the key the group is kept with an empty list. A member of
        // the wrong type is reported at its own line, which matters in a list spread over many
        // lines.
        if (const toml::node* members = table->get("members")) {
            const toml::array* names = members->as_array();
            if (!names) {
                fault = {line_of(*members), "group members must be a list of names"};
                return false;
            }
            for (const toml::node& member : *names) {
                const auto* name = member.as_string();
                if (!name) {
                    fault = {line_of(member), "group member must be a string"};
                    return false;
                }
                group.members.push_back(dos_upper_case(name->get()));
            }
        }
        cfg.groups.push_back(std::move(group));
    }
    return true;
}

// Both bounds are allowed values, and a missing key leaves out as it was. With the limits
// read_login passes, poll = 0 fails with "poll must be a number from 1 to 300".
bool read_number(const toml::table& table, std::string_view key, int low, int high, int& out,
                 config_fault& fault) {
    const toml::node* node = table.get(key);
    if (!node) return true;
    const auto* number = node->as_integer();
    if (!number || number->get() < low || number->get() > high) {
        fault = {line_of(*node), std::string(key) + " must be a number from " +
                                     std::to_string(low) + " to " + std::to_string(high)};
        return false;
    }
    out = static_cast<int>(number->get());
    return true;
}

// A text that goes into another program's configuration file or onto its
// command line: no line ends or other control characters.
bool read_plain_string(const toml::table& table, std::string_view key, std::string& out,
                       config_fault& fault) {
    // The key serves as its own description in the messages.
    if (!read_string(table, key, key, false, out, fault)) return false;
    const bool control = std::any_of(out.begin(), out.end(), [](char c) {
        // Without the cast, bytes of 0x80 and up would be negative where char is signed and count
        // as control characters; an é (0xC3 0xA9) would then be refused.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (!control) return true;
    fault = {line_of(*table.get(key)), std::string(key) + " must not hold control characters"};
    return false;
}

bool read_host_path(const toml::table& table, std::string_view key, std::string& out,
                    config_fault& fault) {
    if (!read_plain_string(table, key, out, fault)) return false;
    // An empty path passes as well as an absolute one. Whether anything exists at the path is not
    // looked at here.
    if (out.empty() || out[0] == '/') return true;
    fault = {line_of(*table.get(key)), std::string(key) + " must be an absolute host path"};
    return false;
}

// Group, terminal and unit names go into files and onto command lines as
// they are: letters, digits and - _ . @ only, not beginning with '-'.
bool read_simple_name(const toml::table& table, std::string_view key, std::string& out,
                      config_fault& fault) {
    if (!read_plain_string(table, key, out, fault)) return false;
    const bool simple = std::all_of(out.begin(), out.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.' || c == '@';
    });
    // all_of is true for an empty string, so an empty name passes. 'tty1' passes too, while '-x'
    // fails on its first character and 'a b' on the space.
    if (simple && (out.empty() || out[0] != '-')) return true;
    fault = {line_of(*table.get(key)),
             std::string(key) + " must be a name of letters, digits and - _ . @"};
    return false;
}

// Fills cfg.login from the [login] table. A new setting needs two entries here, one in the list of
// known keys and one read call; without the first, a file that uses it is refused as misspelt.
bool read_login(const toml::table& root, network_config& cfg, config_fault& fault) {
    bool ok = true;
    const toml::table* table = sub_table(root, "login", fault, ok);
    if (!table) return ok;
    if (!only_known_keys(
            *table,
            {"adapter", "request_folder", "clock_slack", "lookup_wait", "poll", "administrators",
             "students", "teachers", "session", "greetd_config", "lightdm_dropin", "tty", "agetty",
             "service", "systemctl", "seat", "run_folder"},
            "[login]", fault))
        return false;
    login_config& login = cfg.login;
    if (!read_plain_string(*table, "adapter", login.adapter, fault)) return false;
    // An empty adapter is let through; a name that is given must match one of the three exactly,
    // lower case included.
    if (!login.adapter.empty() && login.adapter != "greetd" && login.adapter != "agetty" &&
        login.adapter != "lightdm") {
        fault = {line_of(*table->get("adapter")),
                 "adapter must be \"greetd\", \"agetty\" or \"lightdm\""};
        return false;
    }
    constexpr int most_minutes = 30;
    // The boot step waits for the lookups within its unit's start time-out.
    constexpr int most_seconds = 25;
    constexpr int longest_poll = 300;
    // The && chain stops at the first reader that fails, so fault still describes that one and is
    // not overwritten by a later reader. Settings read before it have already been stored in
    // login.
    return read_plain_string(*table, "request_folder", login.request_folder, fault) &&
           read_number(*table, "clock_slack", 0, most_minutes, login.clock_slack, fault) &&
           read_number(*table, "lookup_wait", 0, most_seconds, login.lookup_wait, fault) &&
           read_number(*table, "poll", 1, longest_poll, login.poll, fault) &&
           read_simple_name(*table, "administrators", login.administrators, fault) &&
           read_simple_name(*table, "students", login.students, fault) &&
           read_simple_name(*table, "teachers", login.teachers, fault) &&
           read_plain_string(*table, "session", login.session, fault) &&
           read_host_path(*table, "greetd_config", login.greetd_config, fault) &&
           read_host_path(*table, "lightdm_dropin", login.lightdm_dropin, fault) &&
           read_simple_name(*table, "tty", login.tty, fault) &&
           read_host_path(*table, "agetty", login.agetty, fault) &&
           read_simple_name(*table, "service", login.service, fault) &&
           read_host_path(*table, "systemctl", login.systemctl, fault) &&
           read_simple_name(*table, "seat", login.seat, fault) &&
           read_host_path(*table, "run_folder", login.run_folder, fault);
}

// Goes through the root table in a fixed order, which also decides the fault reported when there
// are several. Volumes must stay ahead of drives. On false cfg may be half filled, so it must not
// be used.
bool read_config(const toml::table& root, network_config& cfg, config_fault& fault) {
    if (!only_known_keys(root,
                         {"volume", "drives", "workstation", "bindery", "group", "shell", "login"},
                         "", fault))
        return false;
    if (!read_volumes(root, cfg, fault) || !read_drives(root, cfg, fault) ||
        !read_workstation(root, cfg, fault) || !read_groups(root, cfg, fault) ||
        !read_login(root, cfg, fault))
        return false;
    bool ok = true;
    if (const toml::table* bindery = sub_table(root, "bindery", fault, ok)) {
        if (!only_known_keys(*bindery, {"supervisor"}, "[bindery]", fault)) return false;
        if (!read_string(*bindery, "supervisor", "supervisor", false, cfg.supervisor, fault))
            return false;
        cfg.supervisor = dos_upper_case(cfg.supervisor);
    }
    // A bindery entry that is no table gives null just like an absent one, and only ok tells them
    // apart. Stopping here keeps its fault from being replaced by one from the shell table.
    if (!ok) return false;
    if (const toml::table* shell = sub_table(root, "shell", fault, ok)) {
        if (!only_known_keys(*shell, {"semaphores"}, "[shell]", fault)) return false;
        if (!read_string(*shell, "semaphores", "semaphores", false, cfg.semaphore_dir, fault))
            return false;
    }
    return ok;
}

// What kind of entry stands where the file should be, for the message.
const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    // Reached for whatever the tests above do not name, a mode of 0 included.
    return "not a regular file";
}

// missing is kept apart from fault because load_network_config takes it for an empty
// configuration, while a fault makes the load fail.
enum class read_outcome { text, missing, fault };

// The whole file in one buffer, read without ever waiting on a FIFO or a
// device: those, and directories, are faults, not empty configurations.
[[nodiscard]] read_outcome read_whole_file(const std::string& path, std::string& text,
                                           config_origin& origin, config_fault& fault) {
    const unique_fd fd(open_config_file(path, origin));
    if (!fd) {
        // Saved at once, since building the messages below may change errno.
        const int err = errno;
        // ENOTDIR, a plain file standing where a folder of the path should be, counts as missing
        // too.
        if (err == ENOENT || err == ENOTDIR) return read_outcome::missing;
        // These are the codes keep_if_regular gives for a directory and for a FIFO, socket or
        // device; the mode noted in origin picks the word for the message.
        if (err == EISDIR || err == ENXIO) {
            fault = {0,
                     std::string("is ") + kind_of(origin.file.mode) + ", not a configuration file"};
        } else {
            fault = {0, std::string("cannot be read: ") + std::strerror(err)};
        }
        return read_outcome::fault;
    }
    struct stat st {};
    // Only a first guess: if fstat fails it is 0, and the loop below grows the buffer as needed.
    const std::size_t expected =
        fstat(fd.get(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
    // One byte more than its size, so that one read() normally ends it.
    text.resize(expected + 1);
    std::size_t used = 0;
    for (;;) {
        // read must be given room, because a request for 0 bytes returns 0 and would look like the
        // end of the file. The buffer starts with at least 1 byte, so doubling does enlarge it.
        // For a file of 100 bytes it holds 101: one read fills 100, the next finds the end without
        // growing.
        if (used == text.size()) text.resize(text.size() * 2);
        const ssize_t n = read(fd.get(), text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fault = {0, std::string("cannot be read: ") + std::strerror(errno)};
            return read_outcome::fault;
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    // Cuts off the unused tail, whose zero bytes would otherwise reach the parser as text.
    text.resize(used);
    return read_outcome::text;
}

// The line (from 1) that holds byte `offset` of `text`.
std::size_t line_at(std::string_view text, std::size_t offset) {
    return 1 + static_cast<std::size_t>(std::count(
                   text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

// Three checks on the raw text come before the parser. Each gives a byte offset, which line_at
// turns into a line, and the first that finds something ends the work. Only text that passes them
// is parsed and handed to read_config.
[[nodiscard]] bool parse_config(const std::string& path, const std::string& text,
                                network_config& cfg, config_fault& fault) {
    if (const auto bad = first_invalid_utf8(text)) {
        char byte[8];
        // The cast keeps the byte to two digits: 0xC3 as a negative char would be widened and
        // print as ffffffc3, too long for the buffer.
        std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>(text[*bad]));
        fault = {line_at(text, *bad), std::string("not valid UTF-8 text (byte ") + byte + ")"};
        return false;
    }
    if (const auto bad = first_misplaced_non_ascii(text)) {
        fault = {line_at(text, *bad), "a non-ASCII character outside a string or comment"};
        return false;
    }
    if (const auto bad = first_shape_the_parser_fails(text)) {
        fault = {line_at(text, bad->offset), std::string(bad->what)};
        return false;
    }
    try {
        // root lives only inside this block; the readers copy strings and numbers into cfg, so
        // nothing there refers to it afterwards.
        const toml::table root = toml::parse(text, path);
        return read_config(root, cfg, fault);
    } catch (const toml::parse_error& err) {
        fault = {err.source().begin.line, std::string(err.description())};
    } catch (const std::exception& err) {
        // parse_error is itself a std::exception, so its handler has to come first to keep the
        // line number. This one takes what else is thrown while parsing or reading, with no line
        // to give.
        fault = {0, err.what()};
    }
    return false;
}

// The one-line message of a fault: the file, the line and the fault.
std::string fault_message(const std::string& path, config_fault fault) {
    // Quoted names from the file can hold line breaks and are repeated in the text, so the breaks
    // become spaces. The result reads like "/etc/zep/zepnet.toml:12: bell must be true or false".
    for (char& c : fault.text)
        if (c == '\n' || c == '\r') c = ' ';
    return path + ":" + std::to_string(fault.line) + ": " + fault.text;
}

}  // namespace

// cfg is emptied first, so nothing of an earlier value mixes with the new one. On failure it may
// hold the settings read before the fault; error is written only then.
bool parse_network_config(const std::string& source, const std::string& text, network_config& cfg,
                          std::string& error) {
    cfg = {};
    cfg.source = source;
    config_fault fault;
    if (parse_config(source, text, cfg, fault)) return true;
    error = fault_message(source, fault);
    return false;
}

// Each call reads the file anew. A file that is there but cannot be read or parsed leaves the
// loaded configuration untouched.
bool load_network_config(std::string& error) {
    const char* env = std::getenv("ZEPNET");
    // A variable that is set but empty counts as unset.
    const std::string path = env && *env ? env : default_config_path;
    std::string text;
    config_origin origin;
    config_fault fault;
    switch (read_whole_file(path, text, origin, fault)) {
        case read_outcome::missing:
            // A missing file drops whatever was loaded before and succeeds, also when ZEPNET named
            // the path.
            loaded = {};
            return true;
        case read_outcome::text: {
            // Parsed into a local so that a fault halfway cannot damage the configuration in use.
            network_config cfg;
            if (!parse_network_config(path, text, cfg, error)) return false;
            // Set only now because parse_network_config empties cfg at its start and would wipe
            // it.
            cfg.origin = std::move(origin);
            loaded = std::move(cfg);
            return true;
        }
        case read_outcome::fault:
            break;
    }
    // Only read faults arrive here; a parse fault has already returned with its own message in
    // error.
    error = fault_message(path, fault);
    return false;
}

const network_config& config() {
    return loaded;
}

void set_config(network_config cfg) {
    loaded = std::move(cfg);
}

}  // namespace host
