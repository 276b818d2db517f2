/*
 * Replaces a class's roster from a comma-separated list, and writes a roster back out as such a
 * list. An import parses the list, reads the old roster and builds the complete new contents in
 * memory, passing one result from step to step, so that a refusal of the list comes before the
 * first write. The old records, found by upper-case login name, supply the stations the list
 * leaves empty and the bytes the list has no column for. Only then are the folders made and the
 * roster and title files written. An export checks the names in the same way and reads the records
 * one by one.
 */
#include "adm/procedures/roster_admin.h"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "adm/procedures/csv.h"
#include "adm/procedures/layout.h"
#include "host/admin/server_files.h"
#include "host/base/cp437.h"
#include "host/base/dos_text.h"
#include "host/dos/dos_file.h"
#include "sys/autolog_files.h"
#include "sys/replace_text.h"

namespace adm {

namespace {

constexpr std::size_t students_maximum = 5000;
// Byte 25 and bytes 36 to 64 of a record have no column in the list. They are copied unread from
// the student's old record, so an import does not wipe them.
constexpr std::size_t kept_byte = 25;
constexpr std::size_t kept_offset = 36;
constexpr std::size_t kept_width = 29;
// The leading 2 is the set-group-ID bit: on Linux, what is later made inside the folder takes the
// folder's group rather than its maker's. The group may write; others may only read and enter.
constexpr mode_t class_folder_mode = 02775;
constexpr mode_t class_file_mode = 0664;

using record = std::array<char, sys::roster_record_size>;

// One line of the list after checking. The widths of a record's fields already hold for both
// texts. A station of 0 may still be replaced by the old roster's in build_records.
struct student {
    int line = 0;
    std::string name;   // code page 437
    std::string login;  // code page 437, upper case
    int station = 0;    // 0: none given
};

// Strips spaces only, not tabs. Once a first character other than a space is found there is a last
// one too, so the second search needs no test.
std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == text.npos) return {};
    const std::size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// The text promises that nothing was written, so this may be used only in the steps before the
// first folder is made.
adm_result refused_at(int line, const std::string& why) {
    return adm_result::refused("line " + std::to_string(line) + ": " + why +
                               "; nothing was written");
}

// Lists the permitted ASCII characters instead of the forbidden ones, so a backslash, a colon or a
// dot cannot come into a path built from the name: "3A-1" passes, ".." and "A\B" do not.
bool is_folder_name(std::string_view name) {
    return !name.empty() && name.size() <= 8 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

// Both names are checked before they are joined into paths. The joined paths carry no volume, so
// it is put in front here; the two results are set only on success.
adm_result class_paths(std::string_view d, std::string_view c, std::string& title_path,
                       std::string& roster_path) {
    if (!is_folder_name(d) || !is_folder_name(c)) {
        return adm_result::refused(
            "the folder (D) and the class (C) must each be 1 to 8 letters, digits, '_' or '-'");
    }
    std::string title, roster;
    if (sys::class_file_paths(d, c, title, roster) != sys::autolog_ok) {
        return adm_result::refused("the class's paths do not fit the roster's 45 characters");
    }
    title_path = "SYS:" + title;
    roster_path = "SYS:" + roster;
    return adm_result::done();
}

// A missing or blank third field gives 0, which lets the old roster's station stand; a written "0"
// is refused instead. Text that is not one to three digits becomes -1 and fails the same range
// test, and the limit of three digits keeps std::stoi from overflowing. With 50 workstations, "7"
// and "100" pass, while "101" and "1a" are refused.
adm_result parse_station(const csv_row& row, int station_count, int& station) {
    station = 0;
    if (row.fields.size() < 3) return adm_result::done();
    const std::string text = trimmed(row.fields[2]);
    if (text.empty()) return adm_result::done();
    const bool digits = text.size() <= 3 && std::all_of(text.begin(), text.end(), [](char ch) {
                            return ch >= '0' && ch <= '9';
                        });
    station = digits ? std::stoi(text) : -1;
    if (station < 1 || station > 2 * station_count) {
        return refused_at(row.line, "the station \"" + text + "\" is not 1 to " +
                                        std::to_string(2 * station_count) +
                                        " (N+1 to 2N: the second sessions)");
    }
    return adm_result::done();
}

// The lengths are measured after the conversion, when each character is one byte as in the record:
// "MUÑOZ" counts 5, though it takes 6 bytes in UTF-8. The messages quote the original field, since
// they are shown in UTF-8.
adm_result parse_student(const csv_row& row, int station_count, student& out) {
    if (row.fields.size() < 2 || row.fields.size() > 3) {
        return refused_at(row.line, "expected name,login or name,login,station");
    }
    out.line = row.line;
    const std::optional<std::string> name = host::utf8_to_cp437_text(trimmed(row.fields[0]));
    const std::optional<std::string> login = host::utf8_to_cp437_text(trimmed(row.fields[1]));
    if (!name || !login) {
        return refused_at(row.line,
                          "a character that code page 437 cannot write (or a control "
                          "character)");
    }
    if (name->empty()) return refused_at(row.line, "the name is empty");
    if (name->size() > sys::roster_name_width) {
        return refused_at(
            row.line, "the name \"" + trimmed(row.fields[0]) + "\" is longer than 25 characters");
    }
    if (login->empty() || login->find(' ') != std::string::npos) {
        return refused_at(row.line, "the login name must be one word");
    }
    if (login->size() > sys::roster_login_width) {
        return refused_at(row.line, "the login name \"" + trimmed(row.fields[1]) +
                                        "\" is longer than 10 characters");
    }
    out.name = *name;
    // Upper case makes the login name a key: the search for duplicates and the match with the old
    // roster both compare it as plain text.
    out.login = host::dos_upper_case(*login);
    return parse_station(row, station_count, out.station);
}

// The first field alone decides, so the other columns of a heading may have other titles. Only the
// list's first row is asked.
bool is_heading(const csv_row& row) {
    return !row.fields.empty() && host::dos_names_equal(trimmed(row.fields[0]), "name");
}

adm_result parse_students(std::string_view csv, int station_count, std::vector<student>& out) {
    int bad_line = 0;
    const std::optional<std::vector<csv_row>> rows = parse_csv(csv, bad_line);
    if (!rows) return refused_at(bad_line, "a quote is not closed, or text follows one");
    std::map<std::string, int> logins;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        if (i == 0 && is_heading((*rows)[i])) continue;
        student s;
        adm_result result = parse_student((*rows)[i], station_count, s);
        if (!result.ok()) return result;
        // emplace leaves an earlier entry in place, so on a duplicate `at` still holds the line
        // where the login name first stood, and the message can name both lines.
        const auto [at, fresh] = logins.emplace(s.login, s.line);
        if (!fresh) {
            return refused_at(s.line, "the login name " + s.login + " is on line " +
                                          std::to_string(at->second) + " too");
        }
        out.push_back(std::move(s));
    }
    if (out.size() > students_maximum) {
        return adm_result::refused("more than 5000 students; nothing was written");
    }
    return adm_result::done();
}

std::string field_text(const record& r, std::size_t offset, std::size_t width) {
    return trimmed(std::string_view(r.data() + offset, width));
}

// The old roster's records by login name; none when there is no roster.
adm_result old_records(const std::string& roster_path, std::map<std::string, record>& out) {
    sys::roster_reader reader;
    if (reader.open(roster_path) != sys::autolog_ok) return adm_result::done();
    std::vector<char> bytes;
    if (reader.read_all(bytes) != sys::autolog_ok) {
        return adm_result::refused(roster_path +
                                   " is not a roster of 70-byte records; nothing was written");
    }
    for (std::size_t at = 0; at + sys::roster_record_size <= bytes.size();
         at += sys::roster_record_size) {
        record r;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), r.size(), r.begin());
        // The key is in upper case like student::login. Should a login name occur twice in the old
        // roster, its first record counts.
        out.emplace(
            host::dos_upper_case(field_text(r, sys::roster_login_offset, sys::roster_login_width)),
            r);
    }
    return adm_result::done();
}

// Blanks the whole field first, so that a shorter text is padded with spaces and nothing of an
// earlier value stays behind it. A longer text would be cut at the width, but parse_student has
// already refused those.
void put_field(record& r, std::size_t offset, std::size_t width, std::string_view text) {
    std::fill_n(r.begin() + static_cast<std::ptrdiff_t>(offset), width, ' ');
    std::copy_n(text.begin(), std::min(width, text.size()),
                r.begin() + static_cast<std::ptrdiff_t>(offset));
}

// Works in two passes: the first settles every student's station and finds clashes, the second
// writes the records, so a clash leaves `contents` untouched. A student who is only in the old
// roster gets no record, because the new contents replace the file whole.
adm_result build_records(std::vector<student>& students, const std::map<std::string, record>& old,
                         int station_count, std::string& contents, int& kept) {
    std::map<int, int> taken;  // station -> line
    kept = 0;
    for (student& s : students) {
        const auto before = old.find(s.login);
        if (s.station == 0 && before != old.end()) {
            const int station = sys::roster_station(sys::const_roster_record(before->second));
            // The old station may no longer exist. If the network went from 60 workstations to 50,
            // an old station 110 is above 100 and is dropped; the student then has none and is not
            // counted as kept.
            if (station >= 1 && station <= 2 * station_count) {
                s.station = station;
                ++kept;
            }
        }
        // Any number of students may be without a station, so 0 never enters the clash test.
        if (s.station == 0) continue;
        const auto [at, fresh] = taken.emplace(s.station, s.line);
        if (!fresh) {
            return refused_at(s.line, "station " + std::to_string(s.station) + " is also line " +
                                          std::to_string(at->second) + "'s");
        }
    }
    for (const student& s : students) {
        record r;
        r.fill(' ');
        const auto before = old.find(s.login);
        // A new student has no old record, and these bytes stay spaces.
        if (before != old.end()) {
            r[kept_byte] = before->second[kept_byte];
            std::copy_n(before->second.begin() + kept_offset, kept_width, r.begin() + kept_offset);
        }
        put_field(r, sys::roster_name_offset, sys::roster_name_width, s.name);
        put_field(r, sys::roster_login_offset, sys::roster_login_width, s.login);
        sys::set_roster_station(sys::roster_record(r), s.station);
        r[sys::roster_line_end_offset] = '\r';
        r[sys::roster_line_end_offset + 1] = '\n';
        contents.append(r.data(), r.size());
    }
    return adm_result::done();
}

bool exists(const std::string& path) {
    std::uint8_t attributes = 0;
    return host::get_file_attributes(path, attributes) == host::dos_ok;
}

// The folder `path` in the group of `parent`, made where it is missing.
sys::data_result make_class_folder(const std::string& path, gid_t group) {
    // A folder that exists keeps its group and mode; only one made here is given them.
    if (exists(path)) return sys::data_ok;
    const host::dos_error rc = host::make_directory(path);
    return sys::from_dos(rc != host::dos_ok ? rc
                                            : host::set_owner_mode(path, group, class_folder_mode));
}

// Writes a class file; a new one gets the class folder's group and mode 0664.
sys::data_result write_class_file(const std::string& path, std::string_view contents, gid_t group) {
    // Asked before the writing, since afterwards the file exists in either case and a new one
    // could not be told from an old one.
    const bool fresh = !exists(path);
    const sys::data_result rc = sys::replace_text_file(path, contents);
    return !rc.ok() || !fresh ? rc
                              : sys::from_dos(host::set_owner_mode(path, group, class_file_mode));
}

// Builds the title file's single line: the title "French" for class 3A gives 01French^3A^ and CR
// LF. The "^" ends each field, so a title must not hold one. The class name needs no conversion,
// as class_paths lets only ASCII through.
adm_result title_text(std::string_view title, std::string_view c, std::string& out) {
    const std::optional<std::string> converted = host::utf8_to_cp437_text(title);
    if (!converted || converted->find('^') != std::string::npos) {
        return adm_result::refused(
            "the title holds \"^\" or a character code page 437 cannot "
            "write; nothing was written");
    }
    if (converted->size() > sys::class_title_maximum) {
        return adm_result::refused("the title is longer than 38 characters; nothing was written");
    }
    out = "01" + *converted + "^" + std::string(c) + "^\r\n";
    return adm_result::done();
}

// Makes no promise that nothing was written, unlike the refusals before it: folders or the roster
// may already be in place when a later write fails.
adm_result write_failed(const std::string& path, sys::data_result rc) {
    return adm_result::refused("writing " + path + " failed (DOS error " +
                               std::to_string(rc.number()) + ")");
}

}  // namespace

// The report is complete only when the result is done; after a refusal its number of kept stations
// may already be set while the rest is not.
adm_result import_roster(std::string_view d, std::string_view c, std::string_view csv,
                         std::string_view title, import_report& report) {
    std::string title_path, roster_path;
    adm_result result = class_paths(d, c, title_path, roster_path);
    const int station_count = sys::read_station_count();
    std::vector<student> students;
    if (result.ok()) result = parse_students(csv, station_count, students);
    std::map<std::string, record> old;
    if (result.ok()) result = old_records(roster_path, old);
    std::string contents;
    if (result.ok())
        result = build_records(students, old, station_count, contents, report.kept_stations);
    std::string title_contents;
    // An empty title with a title file in place means keeping that file. For a new class the class
    // name serves as title.
    const bool write_title = !title.empty() || !exists(title_path);
    if (result.ok() && write_title) {
        result = title_text(title.empty() ? c : title, c, title_contents);
    }
    if (!result.ok()) return result;

    // The classes folder must be there already, and its group is passed on to each folder and file
    // made below.
    host::entry_status classes;
    if (host::stat_entry(classes_folder, classes) != host::dos_ok ||
        classes.kind != host::entry_kind::folder) {
        return adm_result::refused(std::string(classes_folder) +
                                   " is missing: zepadm init lays out the server");
    }
    const std::string d_folder = std::string(classes_folder) + "\\" + std::string(d);
    const std::string c_folder = d_folder + "\\" + std::string(c);
    // The outer folder comes first, because the class folder is made inside it.
    sys::data_result rc = make_class_folder(d_folder, classes.group);
    if (rc.ok()) rc = make_class_folder(c_folder, classes.group);
    if (!rc.ok()) return write_failed(c_folder, rc);
    // The roster goes before the title, so a failure at the title leaves the new roster in place.
    // The same import can be run again: its stations are then found in that roster.
    rc = write_class_file(roster_path, contents, classes.group);
    if (!rc.ok()) return write_failed(roster_path, rc);
    if (write_title) {
        rc = write_class_file(title_path, title_contents, classes.group);
        if (!rc.ok()) return write_failed(title_path, rc);
    }
    report.students = static_cast<int>(students.size());
    report.roster_path = roster_path;
    return adm_result::done();
}

adm_result export_roster(std::string_view d, std::string_view c, std::string& csv) {
    std::string title_path, roster_path;
    adm_result result = class_paths(d, c, title_path, roster_path);
    if (!result.ok()) return result;
    sys::roster_reader reader;
    const sys::autolog_result rc = reader.open(roster_path);
    // Here a roster that cannot be opened is a refusal, whereas an import takes it for a new
    // class.
    if (!rc.ok()) {
        return adm_result::refused("cannot open " + roster_path + " (DOS error " +
                                   std::to_string(rc.number()) + ")");
    }
    std::vector<char> bytes;
    if (!reader.read_all(bytes).ok()) {
        return adm_result::refused(roster_path + " is not a roster of 70-byte records");
    }
    // Assigned, not appended, and only after the roster was read: a refusal leaves the caller's
    // text as it was.
    csv = csv_line({"name", "login", "station"});
    for (std::size_t at = 0; at + sys::roster_record_size <= bytes.size();
         at += sys::roster_record_size) {
        record r;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), r.size(), r.begin());
        // A student without a station gets an empty field, which a later import reads as "keep the
        // old one". A number is written without a test against 2N; that test belongs to the
        // import.
        const int station = sys::roster_station(sys::const_roster_record(r));
        csv += csv_line({host::cp437_text_to_utf8(
                             field_text(r, sys::roster_name_offset, sys::roster_name_width)),
                         host::cp437_text_to_utf8(
                             field_text(r, sys::roster_login_offset, sys::roster_login_width)),
                         station > 0 ? std::to_string(station) : std::string{}});
    }
    return adm_result::done();
}

}  // namespace adm
