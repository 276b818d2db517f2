/*
 * Builds a new SYS volume in a host folder and produces the configuration text a workstation needs
 * for it. lay_out_server resolves the groups, prepares the folder and reads the help files into
 * memory; then it switches the process to a configuration naming the new volume and writes the
 * layout entries, followed by the help files. A failure before the switch is a plain refusal,
 * while one after it leaves a partly written volume behind. workstation_config works from the
 * report that a successful run has filled in.
 */
#include "adm/procedures/server_init.h"

#include <optional>
#include <utility>

#include "adm/procedures/layout.h"
#include "host/admin/server_files.h"
#include "host/config/config.h"
#include "host/dos/dos_file.h"
#include "host/proc/program_folder.h"
#include "sys/replace_text.h"

#ifndef ZEP_HELP_INSTALL_DIR
#define ZEP_HELP_INSTALL_DIR ""
#endif

namespace adm {

namespace {

constexpr std::size_t help_file_maximum = 1 << 20;

struct groups {
    gid_t shared = 0;
    gid_t teachers = 0;
};

// Tests the fallback with may_give_group just as it tests a named group, so an unsuitable default
// is refused too. out is already set when that second refusal is returned, so callers must look at
// the result before using it.
adm_result resolve_group(const std::string& name, gid_t fallback, gid_t& out) {
    if (name.empty()) {
        out = fallback;
    } else if (const std::optional<gid_t> id = host::group_id(name)) {
        out = *id;
    } else {
        return adm_result::refused("there is no group " + name + "; nothing was changed");
    }
    if (!host::may_give_group(out)) {
        return adm_result::refused("this account may not give files the group " +
                                   host::group_name(out) +
                                   " (it is not a member); nothing was changed");
    }
    return adm_result::done();
}

struct help_file {
    std::string name;
    std::string contents;
};

// Takes each name from the first source that yields it, trying the folder itself before its alopt
// subfolder; once found is set, the remaining candidates pass unread. When a name is refused, out
// still holds the files gathered before it.
adm_result gather_help_files(const std::vector<std::string>& sources, std::vector<help_file>& out) {
    for (const std::string_view name : help_files()) {
        bool found = false;
        for (const std::string& folder : sources) {
            for (const std::string& candidate :
                 {folder + "/" + std::string(name), folder + "/alopt/" + std::string(name)}) {
                std::string contents;
                if (!found &&
                    host::read_host_file(candidate, contents, help_file_maximum) == host::dos_ok) {
                    out.push_back({std::string(name), std::move(contents)});
                    found = true;
                }
            }
        }
        if (!found) {
            return adm_result::refused("the help file " + std::string(name) +
                                       " is in none of the help folders (--help-from names "
                                       "one); nothing was changed");
        }
    }
    return adm_result::done();
}

// Gives no value for unchanged, which make_entry hands to set_owner_mode in place of a group id.
std::optional<gid_t> group_of(owning_group group, const groups& ids) {
    switch (group) {
        case owning_group::shared:
            return ids.shared;
        case owning_group::teachers:
            return ids.teachers;
        case owning_group::unchanged:
            break;
    }
    return std::nullopt;
}

// For steps after writing has begun: the volume must be removed before another try because
// lay_out_server refuses a folder that is not empty.
adm_result failed(std::string_view step, std::string_view path, sys::data_result rc) {
    return adm_result::refused(std::string(step) + " " + std::string(path) + " failed (DOS error " +
                               std::to_string(rc.number()) +
                               "); the volume is incomplete: remove it and "
                               "run zepadm init again");
}

// Creates the entry first and sets its group and mode afterwards, since both are applied to an
// existing path. Each step runs only if the one before it succeeded, and the message names the
// step that failed.
adm_result make_entry(const layout_entry& entry, const groups& ids, int stations) {
    sys::data_result rc = sys::data_ok;
    if (entry.type == entry_type::folder) {
        rc = sys::from_dos(host::make_directory(entry.path));
        if (!rc.ok()) return failed("making", entry.path, rc);
    } else {
        // Of the files in the layout, only the two catalogues are written with the shareable
        // attribute.
        const std::uint8_t attributes =
            entry.path == courseware_catalogue || entry.path == office_catalogue
                ? host::attr_shareable
                : 0;
        rc = sys::replace_text_file(entry.path, initial_contents(entry.path, stations), attributes);
        if (!rc.ok()) return failed("writing", entry.path, rc);
    }
    rc = sys::from_dos(
        host::set_owner_mode(entry.path, group_of(entry.group, ids), entry.permissions));
    return rc.ok() ? adm_result::done() : failed("setting the group and mode of", entry.path, rc);
}

}  // namespace

// The folder beside the program comes first, so its copy wins in gather_help_files when both
// sources hold a file. A program in /usr/bin gives /usr/bin/../share/zep, which is /usr/share/zep.
std::vector<std::string> installed_help_sources() {
    std::vector<std::string> sources;
    const std::string beside = host::program_folder();
    if (!beside.empty()) sources.push_back(beside + "/../share/zep");
    if (std::string_view(ZEP_HELP_INSTALL_DIR) != "") sources.emplace_back(ZEP_HELP_INSTALL_DIR);
    return sources;
}

adm_result lay_out_server(const init_options& options, init_report& report) {
    if (options.stations < 1 || options.stations > 255) {
        return adm_result::refused(
            "the number of workstations must be 1 to 255; nothing was changed");
    }
    groups ids;
    adm_result result = resolve_group(options.shared_group, host::own_group(), ids.shared);
    // The teachers' group falls back to the shared group just resolved, not to the process's own
    // group, so the shared group has to be settled first.
    if (result.ok()) result = resolve_group(options.teachers_group, ids.shared, ids.teachers);
    if (!result.ok()) return result;

    bool empty = false;
    const host::dos_error rc =
        host::prepare_empty_folder(options.folder, report.volume_folder, empty);
    if (rc != host::dos_ok) {
        return adm_result::refused("cannot use the folder " + options.folder + " (DOS error " +
                                   std::to_string(static_cast<int>(rc)) + "); nothing was changed");
    }
    // workstation_config puts this path between single quotes as a TOML literal string, which has
    // no escapes: a quote would end it early, and it cannot run over a line end.
    if (report.volume_folder.find_first_of("'\n") != std::string::npos) {
        return adm_result::refused(
            "the folder's path holds a quote or a line end, which the "
            "configuration cannot hold");
    }
    if (!empty) {
        return adm_result::refused(report.volume_folder +
                                   " is not empty: a new server is laid out in an empty folder "
                                   "only; nothing was changed");
    }
    // All help files are read before the first write, so a missing one is refused while the new
    // volume is still empty.
    std::vector<help_file> help;
    result = gather_help_files(options.help_sources, help);
    if (!result.ok()) return result;

    host::network_config config;
    config.volumes.push_back({"SYS", report.volume_folder});
    // The steps below name their files by path on the SYS volume, so the new configuration must be
    // in force before the first entry is made.
    host::set_config(std::move(config));

    // Entries are made in the order of the list, and the first failure ends the run with the
    // earlier entries left in place.
    for (const layout_entry& entry : server_layout()) {
        result = make_entry(entry, ids, options.stations);
        if (!result.ok()) return result;
    }
    for (const help_file& file : help) {
        const std::string path = sys::directory_file(help_folder, file.name);
        sys::data_result written = sys::replace_text_file(path, file.contents);
        // The group stays as it is; mode 0644 lets the owner write and everyone read.
        if (written.ok()) written = sys::from_dos(host::set_owner_mode(path, std::nullopt, 0644));
        if (!written.ok()) return failed("writing", path, written);
    }
    // The names are filled in only on success, whereas volume_folder is set earlier and may be
    // present after a refusal.
    report.shared_group = host::group_name(ids.shared);
    report.teachers_group = host::group_name(ids.teachers);
    report.administrator = host::account_name(host::own_account());
    return adm_result::done();
}

std::string workstation_config(const init_report& report) {
    std::string text;
    text += "# /etc/zep/zepnet.toml of a workstation (or the file $ZEPNET names)\n";
    text += "[[volume]]\nname = \"SYS\"\npath = '" + report.volume_folder + "'\n\n";
    text +=
        "[drives]\nA = '/media/floppy'   # zepapup's diskette drive: where diskettes are "
        "mounted\nF = 'SYS:\\'\nP = 'SYS:\\'\nX = 'SYS:\\'\n\n";
    text += "[workstation]\nconnection = 1   # this workstation's own number, 1-255\n\n";
    // A name the TOML string could not hold as it is is left for the
    // administrator to write.
    const bool plain = !report.administrator.empty() &&
                       report.administrator.find_first_not_of(
                           "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") ==
                           std::string::npos;
    // When the name is empty or has a character outside the plain set, such as a space or
    // backslash, both lines are written as comments with LOGIN in the name's place. The file then
    // still parses and simply has no bindery section.
    text += std::string(plain ? "" : "# ") + "[bindery]\n" + (plain ? "" : "# ") +
            "supervisor = \"" + (plain ? report.administrator : "LOGIN") +
            "\"   # may run zepapup, as may the group ADMIN\n";
    return text;
}

}  // namespace adm
