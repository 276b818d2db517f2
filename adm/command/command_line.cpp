/*
 * Turns the words after the program's name into one subcommand, runs it through the procedures and
 * returns the exit code. run_command_line picks the handler; the handler has split sort its
 * arguments, checks their number, calls the procedure and prints what came back. Refusals and
 * usage go to standard error through finish and usage, so a redirected result holds no messages.
 * The handlers depend on the shared host::config(): catalogue, roster and status run only when it
 * names a volume SYS, while check may first set that volume from its own argument.
 */
#include "adm/command/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "adm/command/status_table.h"
#include "adm/procedures/catalogue_admin.h"
#include "adm/procedures/roster_admin.h"
#include "adm/procedures/server_check.h"
#include "adm/procedures/server_init.h"
#include "host/admin/server_files.h"
#include "host/config/config.h"

namespace adm {

namespace {

constexpr const char* usage_text =
    "usage: zepadm init FOLDER [--stations N] [--group G] [--teachers T] [--help-from DIR]\n"
    "       zepadm check [FOLDER] [--group G] [--teachers T] [--owner O]\n"
    "       zepadm catalogue list [--office]\n"
    "       zepadm catalogue add ID TITLE SUBTITLE LOCATION [--office]\n"
    "       zepadm catalogue remove ID [--office]\n"
    "       zepadm roster import D C FILE [--title TITLE]\n"
    "       zepadm roster export D C\n"
    "       zepadm status [--json]\n";

// The words of a command line: positional arguments and --options, each
// option with the value that follows it unless it is a flag.
struct words {
    std::vector<std::string> positional;
    // Kept in the order typed, repeats included, so a lookup finds the first: --group A --group B
    // gives A. Names are stored without their dashes, and a flag has an empty value.
    std::vector<std::pair<std::string, std::string>> options;
    std::string bad;  // an option without its value, or unknown

    // An absent option and one given an empty value both come back empty; a caller that must tell
    // them apart asks flag first.
    std::string option(std::string_view name) const {
        for (const auto& [key, value] : options) {
            if (key == name) return value;
        }
        return {};
    }
    // Answers for options with a value too, as init does for --stations and --help-from.
    bool flag(std::string_view name) const {
        for (const auto& [key, value] : options) {
            if (key == name) return true;
        }
        return false;
    }
};

// Sorts argv from index `first` on. A name in `valued` takes the next word whatever it looks like,
// so --group --owner makes "--owner" the group. Nothing is reported here: the handler has to look
// at `bad` before it uses the rest.
words split(int argc, char** argv, int first, std::initializer_list<std::string_view> valued,
            std::initializer_list<std::string_view> flags) {
    words w;
    for (int i = first; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Words of one or two characters are positional even when they begin with a dash. This is
        // what lets roster import receive "-" as its file.
        if (arg.size() < 3 || !arg.starts_with("--")) {
            w.positional.emplace_back(arg);
            continue;
        }
        const std::string name(arg.substr(2));
        if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
            w.options.emplace_back(name, "");
        } else if (std::find(valued.begin(), valued.end(), name) != valued.end() && i + 1 < argc) {
            // The increment steps over the value, so the loop does not sort it a second time. A
            // valued option that is the last word has nothing to take and falls through to the
            // next branch.
            w.options.emplace_back(name, argv[++i]);
        } else if (w.bad.empty()) {
            // Holds the first unusable option as it was typed, dashes included, for the message.
            w.bad = std::string(arg);
        }
    }
    return w;
}

// Returns the exit code so that a handler can end with `return usage(...)`. With an empty reason
// the usage text is printed alone, as for --help.
int usage(const std::string& why = "") {
    if (!why.empty()) std::fprintf(stderr, "zepadm: %s\n", why.c_str());
    std::fputs(usage_text, stderr);
    return exit_usage;
}

// Maps a procedure's outcome to an exit code; the message is printed only on refusal, so a handler
// prints its own output for success.
int finish(const adm_result& result) {
    if (result.ok()) return exit_done;
    std::fprintf(stderr, "zepadm: %s\n", result.message().c_str());
    return exit_refused;
}

// Takes one to three digits and nothing else, so a sign or a space is refused and std::stoi can
// neither throw nor overflow. "030" gives 30; on failure `out` keeps the value it had.
bool parse_count(const std::string& text, int& out) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != text.npos)
        return false;
    out = std::stoi(text);
    return true;
}

int init(int argc, char** argv) {
    // Index 2 is the first word after the subcommand.
    const words w = split(argc, argv, 2, {"stations", "group", "teachers", "help-from"}, {});
    if (!w.bad.empty()) return usage("unknown option or option without its value: " + w.bad);
    if (w.positional.size() != 1) return usage("init takes one folder");
    init_options options;
    options.folder = w.positional[0];
    // Without --stations the default in init_options stands, because parse_count is not called.
    if (w.flag("stations") && !parse_count(w.option("stations"), options.stations)) {
        return usage("--stations takes a number from 1 to 255");
    }
    options.shared_group = w.option("group");
    options.teachers_group = w.option("teachers");
    // The folder named by the user goes ahead of the installed ones in the list.
    if (w.flag("help-from")) options.help_sources.push_back(w.option("help-from"));
    for (std::string& source : installed_help_sources()) options.help_sources.push_back(source);
    init_report report;
    const adm_result result = lay_out_server(options, report);
    if (!result.ok()) return finish(result);
    // The heading and the note below begin with "#", which is a comment in TOML, so the whole
    // output can be saved as the configuration file. Messages that are not comments must not be
    // printed to standard output here.
    std::printf(
        "# Laid out volume SYS in %s for %d workstations: shared group %s, teachers' group "
        "%s.\n%s",
        report.volume_folder.c_str(), options.stations, report.shared_group.c_str(),
        report.teachers_group.c_str(), workstation_config(report).c_str());
    if (report.shared_group == report.teachers_group) {
        std::printf(
            "\n# Note: the teachers' group is the shared group, so every user may write\n"
            "# automatic-login requests; --teachers names a group of teachers alone.\n");
    }
    return exit_done;
}

// Points the configuration's volume SYS at `folder` (added when missing).
void use_volume_folder(const std::string& folder) {
    // Changes a copy and then sets it as a whole; the other volumes and settings are carried over.
    // A missing SYS is put in front of the volumes already there.
    host::network_config config = host::config();
    bool found = false;
    for (host::volume_config& volume : config.volumes) {
        if (volume.name == "SYS") {
            volume.path = folder;
            found = true;
        }
    }
    if (!found) config.volumes.insert(config.volumes.begin(), {"SYS", folder});
    host::set_config(std::move(config));
}

// Declared ahead because check needs it before its definition below.
bool has_sys_volume();

int check(int argc, char** argv) {
    const words w = split(argc, argv, 2, {"group", "teachers", "owner"}, {});
    if (!w.bad.empty()) return usage("unknown option or option without its value: " + w.bad);
    if (w.positional.size() > 1) return usage("check takes at most one folder");
    if (!w.positional.empty()) {
        // This must come before check_server, which is given no folder and so has only the
        // configuration to go by.
        use_volume_folder(w.positional[0]);
    } else if (!has_sys_volume()) {
        return finish(
            adm_result::refused("the configuration names no volume SYS: name its folder, "
                                "zepadm check FOLDER"));
    }
    // Options that were not given arrive as empty strings.
    const std::vector<fault> faults =
        check_server({w.option("group"), w.option("teachers"), w.option("owner")});
    for (const fault& f : faults) {
        std::printf("FAULT %s: %s\n  mend: %s\n", f.where.c_str(), f.what.c_str(), f.mend.c_str());
    }
    if (faults.empty()) {
        std::printf("The network is as zepadm init lays it out.\n");
        return exit_done;
    }
    std::printf("%zu fault(s).\n", faults.size());
    // Faults share the exit code of a refusal, so a script can test for a sound network by the
    // code alone.
    return exit_refused;
}

int catalogue(int argc, char** argv) {
    // Sorting starts at 3 because argv[2] is the action, read separately below. With no action the
    // loop in split does not run, and the empty action ends in the usage message.
    const words w = split(argc, argv, 3, {}, {"office"});
    if (!w.bad.empty()) return usage("unknown option: " + w.bad);
    const std::string_view action = argc > 2 ? argv[2] : "";
    const catalogue_kind kind =
        w.flag("office") ? catalogue_kind::office : catalogue_kind::courseware;
    if (action == "list" && w.positional.empty()) {
        std::vector<program_listing> programs;
        const adm_result result = list_programs(kind, programs);
        if (!result.ok()) return finish(result);
        std::printf("%-8s  %-38s  %-24s  %s\n", "ID", "TITLE", "SUBTITLE", "LOCATION");
        for (const program_listing& p : programs) {
            std::printf("%-8s  %-38s  %-24s  %s\n", p.id.c_str(), p.title.c_str(),
                        p.subtitle.c_str(), p.location.c_str());
        }
        return exit_done;
    }
    // All four words are required, so a program without a subtitle needs an empty word ("") in its
    // place.
    if (action == "add" && w.positional.size() == 4) {
        const new_program program{w.positional[0], w.positional[1], w.positional[2],
                                  w.positional[3]};
        return finish(add_program(kind, program));
    }
    if (action == "remove" && w.positional.size() == 1)
        return finish(remove_program(kind, w.positional[0]));
    return usage("catalogue takes list, add ID TITLE SUBTITLE LOCATION, or remove ID");
}

int roster(int argc, char** argv) {
    const words w = split(argc, argv, 3, {"title"}, {});
    if (!w.bad.empty()) return usage("unknown option or option without its value: " + w.bad);
    const std::string_view action = argc > 2 ? argv[2] : "";
    if (action == "import" && w.positional.size() == 3) {
        std::string csv;
        const std::string& file = w.positional[2];
        // 16 << 20 is 16,777,216 bytes, the limit handed to both ways of reading the list.
        constexpr std::size_t list_maximum = 16 << 20;
        const host::dos_error rc = file == "-" ? host::read_standard_input(csv, list_maximum)
                                               : host::read_host_file(file, csv, list_maximum);
        // The list is read in full before import_roster is called, so a failed read cannot leave a
        // roster half written.
        if (rc != host::dos_ok) {
            return finish(adm_result::refused("cannot read " + file + " (DOS error " +
                                              std::to_string(static_cast<int>(rc)) +
                                              "); nothing was written"));
        }
        import_report report;
        const adm_result result =
            import_roster(w.positional[0], w.positional[1], csv, w.option("title"), report);
        if (!result.ok()) return finish(result);
        std::printf("%s: %d students, %d of them keeping their stations.\n",
                    report.roster_path.c_str(), report.students, report.kept_stations);
        return exit_done;
    }
    if (action == "export" && w.positional.size() == 2) {
        std::string csv;
        const adm_result result = export_roster(w.positional[0], w.positional[1], csv);
        // A refused export prints nothing to standard output; finish then reports it and supplies
        // the exit code in either case.
        if (result.ok()) std::fputs(csv.c_str(), stdout);
        return finish(result);
    }
    return usage("roster takes import D C FILE, or export D C");
}

int status(int argc, char** argv) {
    const words w = split(argc, argv, 2, {}, {"json"});
    // An unknown option and a stray word get the same answer, since the message already names all
    // that is accepted.
    if (!w.bad.empty() || !w.positional.empty()) return usage("status takes only --json");
    network_status state;
    const adm_result result = read_network_status(state);
    if (!result.ok()) return finish(result);
    const std::string text = w.flag("json") ? status_json(state) : status_table(state);
    std::fputs(text.c_str(), stdout);
    return exit_done;
}

// The name must match exactly, in capitals, as it must in use_volume_folder.
bool has_sys_volume() {
    for (const host::volume_config& volume : host::config().volumes) {
        if (volume.name == "SYS") return true;
    }
    return false;
}

}  // namespace

int run_command_line(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    // init and check are dispatched before the test for SYS: init lays out the folder it is given,
    // and check can take its folder from the command line.
    if (command == "init") return init(argc, argv);
    if (command == "check") return check(argc, argv);
    // The command names are part of this test so that a mistyped command still reaches the usage
    // message below instead of a complaint about the configuration.
    if (!has_sys_volume() &&
        (command == "catalogue" || command == "roster" || command == "status")) {
        return finish(adm_result::refused(
            "the configuration names no volume SYS: set ZEPNET to the configuration that zepadm "
            "init printed, or copy it to /etc/zep/zepnet.toml"));
    }
    if (command == "catalogue") return catalogue(argc, argv);
    if (command == "roster") return roster(argc, argv);
    if (command == "status") return status(argc, argv);
    return usage(
        command.empty() || command == "--help" ? "" : "unknown command " + std::string(command));
}

}  // namespace adm
