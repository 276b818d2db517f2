/*
 * Compares a SYS volume with the layout table, then reads the contents of its files, and collects
 * each mismatch as a place, a description and a way to mend it. The mending commands are text for
 * the administrator; nothing here runs them. check_server first settles which groups and which
 * owner to expect, then calls the checks of one checker object, which gather in a shared list.
 * check_defaults has to come before the checks of sizes and classes, as it finds the number of
 * workstations they calculate with. A check that meets a fault usually goes on, and returns early
 * only where the next step would have nothing to work on.
 */
#include "adm/procedures/server_check.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "adm/procedures/layout.h"
#include "apup/data/catalogue.h"
#include "apup/data/extras.h"
#include "apup/data/item_filter.h"
#include "apup/update/update_program.h"
#include "apup/update/volume_table.h"
#include "host/admin/server_files.h"
#include "host/base/dos_text.h"
#include "host/config/config.h"
#include "host/dos/dos_file.h"
#include "sys/autolog_files.h"
#include "sys/line_file.h"
#include "sys/logged_record.h"
#include "sys/replace_text.h"

namespace adm {

namespace {

// At least four digits, the usual form for chmod: 0664 stays "0664" and 02775 gives "2775". The
// buffer has room for seven digits and the NUL, ample for permission bits.
std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

// The host path of a DOS path for the mending commands.
std::string host_path(std::string_view dos_path) {
    // A path that cannot be resolved is shown in its DOS form, so that the message still names
    // something.
    std::string path;
    if (host::resolve_path(dos_path, path) == host::dos_ok) return path;
    return std::string(dos_path);
}

// The state of one run: the ids to compare with, the number of workstations and the faults in the
// order found. Until check_defaults has read a number, `stations` is the default.
struct checker {
    std::vector<fault> faults;
    gid_t shared = 0;
    gid_t teachers = 0;
    uid_t administrator = 0;
    int stations = sys::default_station_count;

    void add(std::string_view where, std::string what, std::string mend) {
        faults.push_back({std::string(where), std::move(what), std::move(mend)});
    }

    // No value means that the layout does not care about the group, and check_entry then skips
    // that comparison.
    std::optional<gid_t> expected_group(owning_group group) const {
        if (group == owning_group::shared) return shared;
        if (group == owning_group::teachers) return teachers;
        return std::nullopt;
    }

    // Stops at the first fault that leaves nothing further to look at.
    void check_entry(const layout_entry& entry) {
        host::entry_status st;
        const host::dos_error rc = host::stat_entry(entry.path, st);
        const std::string path = host_path(entry.path);
        if (rc != host::dos_ok) {
            add(entry.path,
                "cannot be looked at (DOS error " + std::to_string(static_cast<int>(rc)) + ")",
                "make the folders above it searchable");
            return;
        }
        const bool folder = entry.type == entry_type::folder;
        // A missing entry is no DOS error here: the status call succeeds and says so in `kind`. An
        // error above means that the entry could not be looked at.
        if (st.kind == host::entry_kind::missing) {
            add(entry.path, std::string(entry.purpose) + " is missing",
                folder ? "mkdir -m " + octal(entry.permissions) + " '" + path + "'"
                       : "zepadm init lays out its contents; copy it from a new layout, or "
                         "create it: touch '" +
                             path + "'");
            return;
        }
        // A link, or a second hard link to a file, would let the same contents be reached under
        // another name, outside the permissions of this folder. The link count is tested for files
        // only, because on Unix file systems a folder's count commonly grows with its subfolders.
        // Owner and mode are not looked at after this, since the entry is to be made again.
        if (st.link || st.kind != (folder ? host::entry_kind::folder : host::entry_kind::file) ||
            (!folder && st.links > 1)) {
            add(entry.path,
                std::string(entry.purpose) + " is not a plain " +
                    (folder ? "folder" : "file with one name"),
                "remove it and make it again");
            return;
        }
        // Root owning an entry gives nobody a right that root lacks.
        if (entry.owner == owning_user::administrator && st.owner != administrator &&
            st.owner != 0) {
            add(entry.path,
                "owner " + host::account_name(st.owner) + ", not " +
                    host::account_name(administrator),
                "chown " + host::account_name(administrator) + " '" + path + "'");
        }
        // Owner, group and mode are compared independently, so one entry can give three faults,
        // each with its own command.
        if (const std::optional<gid_t> group = expected_group(entry.group);
            group && st.group != *group) {
            add(entry.path,
                "group " + host::group_name(st.group) + ", not " + host::group_name(*group),
                "chgrp " + host::group_name(*group) + " '" + path + "'");
        }
        // The comparison is exact and takes in the sticky and set-ID bits: a folder with 0775
        // where 2775 is expected is a fault.
        if (st.permissions != entry.permissions) {
            add(entry.path, "mode " + octal(st.permissions) + ", not " + octal(entry.permissions),
                "chmod " + octal(entry.permissions) + " '" + path + "'");
        }
    }

    // A file that is missing counts as 0 bytes. Both tests in check_sizes let 0 pass, so a file
    // the layout pass reported is not reported again for its size.
    std::uint64_t size_of(std::string_view path) {
        host::entry_status st;
        if (host::stat_entry(path, st) != host::dos_ok) return 0;
        return st.size;
    }

    // The number of workstations is the file's second byte, so a file of fewer than two bytes
    // holds none. After a fault `stations` keeps its default, and the later checks calculate with
    // that.
    void check_defaults() {
        std::string contents;
        if (host::read_host_file(host_path(defaults_file), contents, 4096) != host::dos_ok ||
            contents.size() < 2 || contents[1] == '\0') {
            add(defaults_file, "holds no number of workstations in byte 1 (the programs take 50)",
                "printf '\\0\\062' > '" + host_path(defaults_file) + "'   # 50 in octal: 062");
            return;
        }
        stations = sys::station_count_of(contents);
    }

    void check_sizes() {
        const std::uint64_t logged = size_of(sys::logged_path);
        // Shorter files pass as long as their records are whole: 320 bytes are 20 connections, 325
        // are a fault. So are 4096 bytes, whole records but one more than the 255 that make 4080,
        // the size the command sets.
        if (logged % sys::logged_record_size != 0 ||
            logged > connection_count * sys::logged_record_size) {
            add(sys::logged_path,
                std::to_string(logged) + " bytes, not whole 16-byte records of connections 1-255",
                "truncate -s 4080 '" + host_path(sys::logged_path) + "'");
        }
        const std::uint64_t requests = size_of(request_file);
        // Unlike the state file, the request file must have its full size or be empty. Where
        // truncate lengthens the file it adds zero bytes, which read_network_status takes for
        // empty slots.
        if (requests != 0 && requests != sys::request_file_size(stations)) {
            add(request_file,
                std::to_string(requests) + " bytes, not the " +
                    std::to_string(sys::request_file_size(stations)) + " of 2 x " +
                    std::to_string(stations) + " requests",
                "truncate -s " + std::to_string(sys::request_file_size(stations)) + " '" +
                    host_path(request_file) + "'");
        }
    }

    void check_item_file() {
        sys::line_file file;
        std::uint32_t remaining = 0;
        if (!sys::open_line_file(item_file, file, remaining).ok()) return;  // reported as missing
        char line[sys::line_maximum + 1];
        bool marker = false;
        for (int n = 0; remaining > 0 && !marker; ++n) {
            // A line that cannot be read ends the search, and the file is then reported as having
            // no FILTER line.
            if (!sys::read_line(file, line, sys::line_maximum, remaining).ok()) break;
            marker = n % 3 == 0 && host::dos_names_equal(line, "FILTER");
        }
        if (!marker) {
            add(item_file, "no FILTER line where a group of three lines begins",
                "append the line FILTER and the names an update never copies, one a line, CR LF");
        }
        // The update's own reader goes over the file as well, so that what it cannot use is
        // reported even when the search above found its marker.
        apup::filter_list names;
        const sys::data_result rc = apup::read_filter(item_file, names);
        if (!rc.ok()) {
            add(item_file, "cannot be read (result " + std::to_string(rc.number()) + ")",
                "rewrite it");
        }
    }

    void check_help_files() {
        for (const std::string_view name : help_files()) {
            const std::string path = sys::directory_file(help_folder, name);
            host::entry_status st;
            // A folder under the help file's name counts as missing too.
            if (host::stat_entry(path, st) != host::dos_ok || st.kind != host::entry_kind::file) {
                add(path, "the help file is missing",
                    "cp /usr/share/zep/" + std::string(name) + " '" + host_path(help_folder) +
                        "/'");
            }
        }
    }

    // Follows one catalogue entry from its ID and title to its location, its folder and the extras
    // file there. A bad ID or title does not stop the check, as the folder is found from the
    // description alone. Without a usable location or folder there is nothing further to read, so
    // those faults end it.
    void check_program(const apup::catalogue_entry& entry, std::string_view catalogue,
                       const apup::volume_table& volumes) {
        // The catalogue's path stands before the ID, since the same program may be listed in both
        // catalogues.
        const std::string where = std::string(catalogue) + " " + entry.id;
        const bool id_ok = !entry.id.empty() && entry.id.size() <= 8 &&
                           entry.id.find_first_of(" \\:.^") == std::string::npos;
        if (!id_ok)
            add(where, "the program ID is no DOS name of 1 to 8 characters",
                "zepadm catalogue remove it");
        std::string title, drive, directory;
        if (!apup::entry_title(entry.description, title).ok()) {
            add(where, "the title is longer than 38 characters",
                "zepadm catalogue remove and add it again");
        }
        if (!apup::entry_drive(entry.description, drive).ok() ||
            !apup::entry_directory(entry.description, directory).ok()) {
            add(where, "the location does not fit a drive and 36 characters",
                "zepadm catalogue remove and add it again");
            return;
        }
        const std::string folder = apup::server_directory(entry.description, volumes);
        // The drive is tested as well as the folder, so that a location on a drive with no volume
        // behind it is reported here rather than as a missing folder.
        if (folder.empty() || apup::volume_prefix(volumes, drive).empty()) {
            add(where, "the location names no folder on a volume of this network",
                "give it a location on P:/X: (volume 0), Q:/W: (1) or R:/V: (2)");
            return;
        }
        host::entry_status st;
        if (host::stat_entry(folder, st) != host::dos_ok || st.kind != host::entry_kind::folder) {
            add(where, "its folder " + folder + " is missing", "mkdir '" + host_path(folder) + "'");
            return;
        }
        const std::string extras = sys::directory_file(folder, apup::extras_file_name);
        apup::extras_table table;
        const sys::data_result rc = apup::read_extras(extras, table);
        if (!rc.ok()) {
            add(extras,
                "the extras file cannot be read (result " + std::to_string(rc.number()) + ")",
                "touch '" + host_path(extras) + "'   # an empty extras file lists nothing");
            return;
        }
        // Each listed file is tested for two separate faults: it must be in the program's folder,
        // and its count must be at least 1.
        for (const apup::extras_entry& e : table) {
            std::uint8_t attributes = 0;
            if (host::get_file_attributes(sys::directory_file(folder, e.file_name), attributes) !=
                host::dos_ok) {
                add(extras, "lists " + e.file_name + ", which is not in the folder",
                    "remove its two lines from the extras file");
            }
            if (e.use_count < 1) {
                add(extras, e.file_name + " has the count " + std::to_string(e.use_count),
                    "set its count line to 1 or more");
            }
        }
    }

    void check_catalogue(std::string_view path) {
        // A missing catalogue is reported with the layout; the reader would
        // create it.
        host::entry_status st;
        if (host::stat_entry(path, st) != host::dos_ok || st.kind != host::entry_kind::file) return;
        apup::catalogue entries;
        const sys::data_result rc = apup::read_catalogue(path, apup::catalogue_capacity, entries);
        if (!rc.ok()) {
            add(path, "cannot be read (result " + std::to_string(rc.number()) + ")", "rewrite it");
            return;
        }
        // Read once and passed to each entry's check, as the volumes are the same for the whole
        // catalogue.
        const apup::volume_table volumes = apup::read_volume_table();
        // The IDs are compared in upper case, so "Maths" and "MATHS" are one program. The set
        // belongs to this call, so an ID that stands in both catalogues is no fault. A repeated
        // entry is still checked itself, because its location may differ.
        std::set<std::string> ids;
        for (const apup::catalogue_entry& entry : entries) {
            if (!ids.insert(host::dos_upper_case(entry.id)).second) {
                add(path, entry.id + " is listed twice", "zepadm catalogue remove " + entry.id);
            }
            check_program(entry, path, volumes);
        }
    }

    // Gives the names of the folders directly inside `folder`, hidden ones included. An error ends
    // the search just as the last entry does, so a folder that is missing gives an empty list and
    // check_classes passes over it.
    std::vector<std::string> folders_in(const std::string& folder) {
        std::vector<std::string> names;
        host::find_area area;
        host::dos_error rc =
            host::find_first(folder + "\\*.*", host::attr_directory | host::attr_hidden, area,
                             host::find_fields::names_and_attributes);
        while (rc == host::dos_ok) {
            // A DOS search for directories returns ordinary files as well, hence the test of the
            // attribute. Without leaving out "." and ".." the walk would take the folder itself
            // and its parent for classes.
            if ((area.attribute & host::attr_directory) != 0 && area.name != "." &&
                area.name != "..") {
                names.push_back(area.name);
            }
            rc = host::find_next(area);
        }
        return names;
    }

    // Checks one class: its path, its title file, then each roster record. A bad title does not
    // stop the check of the roster, but a roster that cannot be opened or is not made of whole
    // records does, as its stations could not be read reliably.
    void check_class(const std::string& d, const std::string& c) {
        std::string title_path, roster_path;
        if (!sys::class_file_paths(d, c, title_path, roster_path).ok()) {
            add(std::string(classes_folder) + "\\" + d + "\\" + c,
                "the class's name is longer than 8 characters or its path than 45",
                "rename the folder");
            return;
        }
        title_path = "SYS:" + title_path;
        roster_path = "SYS:" + roster_path;
        char title[sys::class_title_maximum + 1];
        if (!sys::read_title_file(title_path, title).ok()) {
            add(title_path, "the class title file is missing or unreadable",
                "zepadm roster import " + d + " " + c + " FILE --title TITLE");
        }
        sys::roster_reader reader;
        if (!reader.open(roster_path).ok()) {
            add(roster_path, "the roster is missing or unreadable",
                "zepadm roster import " + d + " " + c + " FILE");
            return;
        }
        std::vector<char> bytes;
        if (reader.length() % sys::roster_record_size != 0 || !reader.read_all(bytes).ok()) {
            add(roster_path,
                std::to_string(reader.length()) +
                    " bytes, not whole 70-byte records ending in CR LF",
                "zepadm roster export and import it again");
            return;
        }
        // Maps each station to the first record that holds it, with records counted from 1.
        std::map<int, int> stations_taken;
        for (std::size_t at = 0, n = 1; at + sys::roster_record_size <= bytes.size();
             at += sys::roster_record_size, ++n) {
            const int station = sys::roster_station(
                sys::const_roster_record(bytes.data() + at, sys::roster_record_size));
            // Station 0, a student without one, passes both tests. With 50 workstations, 100 is
            // the highest that is accepted.
            if (station < 0 || station > 2 * stations) {
                add(roster_path,
                    "record " + std::to_string(n) + ": station outside 1 to " +
                        std::to_string(2 * stations),
                    "assign it again with zepalopt, or zepadm roster import");
            } else if (station > 0 &&
                       !stations_taken.emplace(station, static_cast<int>(n)).second) {
                // The failed emplace left the first holder in the map, so the lookup gives that
                // record: if records 4 and 9 both have station 12, the message for record 9 names
                // record 4.
                add(roster_path,
                    "record " + std::to_string(n) + ": station " + std::to_string(station) +
                        " is also record " + std::to_string(stations_taken[station]) + "'s",
                    "assign it again with zepalopt");
            }
        }
    }

    // Classes lie two levels down, so each folder in the classes folder is searched for class
    // folders of its own.
    void check_classes() {
        for (const std::string& d : folders_in(std::string(classes_folder))) {
            for (const std::string& c : folders_in(std::string(classes_folder) + "\\" + d))
                check_class(d, c);
        }
    }
};

// Finds the group to expect. Without a name it is the group that `path` has now, so the check then
// shows which entries differ from that folder. A name the system does not know is a fault, but the
// same fallback is used and the other checks still run. If the folder cannot be looked at either,
// the result is 0.
gid_t group_or(const std::string& name, std::string_view path, std::vector<fault>& faults) {
    if (!name.empty()) {
        if (const std::optional<gid_t> id = host::group_id(name)) return *id;
        faults.push_back(
            {std::string(path), "there is no group " + name, "name a group of this system"});
    }
    host::entry_status st;
    if (host::stat_entry(path, st) != host::dos_ok) return 0;
    return st.group;
}

// Works like group_or, with the owner of the volume's root folder as the fallback.
uid_t account_or(const std::string& name, std::vector<fault>& faults) {
    if (!name.empty()) {
        if (const std::optional<uid_t> id = host::account_id(name)) return *id;
        faults.push_back(
            {"SYS:\\", "there is no account " + name, "name an account of this system"});
    }
    host::entry_status st;
    if (host::stat_entry("SYS:\\", st) != host::dos_ok) return 0;
    return st.owner;
}

}  // namespace

std::vector<fault> check_server(const check_options& options) {
    checker c;
    // These three must be set before the layout pass, which compares each entry with them. The
    // semaphore folder stands for the shared group and the request folder for the teachers'.
    c.shared = group_or(options.shared_group, semaphore_folder, c.faults);
    c.teachers = group_or(options.teachers_group, autolog_folder, c.faults);
    c.administrator = account_or(options.administrator, c.faults);
    // The table lists parents before children, so a missing folder is reported ahead of what
    // belongs inside it, and the commands can be carried out in the order given.
    for (const layout_entry& entry : server_layout()) c.check_entry(entry);
    c.check_defaults();
    c.check_sizes();
    c.check_item_file();
    c.check_help_files();
    c.check_catalogue(courseware_catalogue);
    c.check_catalogue(office_catalogue);
    c.check_classes();
    return c.faults;
}

}  // namespace adm
