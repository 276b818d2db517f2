/*
 * Lists, adds and removes the entries of the two program catalogues. An entry's description is one
 * code page 437 string, a two-character kind followed by title, subtitle and location with "^"
 * between them; program_description builds it and field takes it apart. Adding and removing pass a
 * function to apup::change_catalogue, which hands it the entries to alter. That function returns
 * an error to give up the change and leaves the reason in captured variables, which the code after
 * the call turns into a message. User text is checked before the change begins.
 */
#include "adm/procedures/catalogue_admin.h"

#include <algorithm>

#include "adm/procedures/layout.h"
#include "apup/data/extras.h"
#include "apup/update/update_program.h"
#include "apup/update/volume_table.h"
#include "host/base/cp437.h"
#include "host/base/dos_text.h"
#include "host/dos/dos_file.h"
#include "sys/replace_text.h"

namespace adm {

namespace {

// A program that removes an entry refuses with this inside the change.
constexpr sys::data_result not_listed = sys::data_table_full;

// Words for the results that have no useful DOS number; the rest are reported by number.
std::string dos_result_text(sys::data_result rc) {
    if (rc == sys::data_lock_failed) return "the catalogue's lock cannot be taken";
    if (rc == sys::data_invalid) return "a line of the catalogue could not be read back as written";
    if (rc == sys::data_no_memory) return "memory ran out";
    return "DOS error " + std::to_string(rc.number());
}

adm_result catalogue_failed(catalogue_kind kind, sys::data_result rc) {
    return adm_result::refused(std::string(catalogue_path(kind)) + ": " + dos_result_text(rc) +
                               "; the catalogue was left as it was");
}

// Accepts capitals only, so the caller upper-cases the ID first, as add_program does.
bool is_program_id(std::string_view id) {
    return !id.empty() && id.size() <= 8 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// Finds a field by skipping the two-character kind and then `index` carets. In "01Algebra^Part
// 1^W:\MATH", index 0 gives "Algebra", 1 "Part 1" and 2 "W:\MATH". A description that is too short
// or has too few carets gives an empty field.
std::string_view field(std::string_view description, int index) {
    std::string_view rest = description.size() > 2 ? description.substr(2) : std::string_view{};
    for (int i = 0; i < index; ++i) {
        const std::size_t caret = rest.find('^');
        if (caret == rest.npos) return {};
        rest.remove_prefix(caret + 1);
    }
    return rest.substr(0, rest.find('^'));
}

// A field's UTF-8 text in code page 437: refused when it cannot be written
// or holds the field separator.
adm_result cp437_field(std::string_view what, std::string_view text, std::size_t maximum,
                       std::string& out) {
    const std::optional<std::string> converted = host::utf8_to_cp437_text(text);
    if (!converted) {
        return adm_result::refused("the " + std::string(what) +
                                   " holds a character code page 437 cannot write");
    }
    // A caret inside a field would move every field after it by one when the entry is read back.
    if (converted->find('^') != std::string::npos) {
        return adm_result::refused("the " + std::string(what) + " may not hold \"^\"");
    }
    // Measured after conversion, when each character is one byte: "é" counts as 1 here, though it
    // takes two bytes in UTF-8.
    if (converted->size() > maximum) {
        return adm_result::refused("the " + std::string(what) + " is longer than " +
                                   std::to_string(maximum) + " characters");
    }
    out = *converted;
    return adm_result::done();
}

// Builds the catalogue line and the server folder it stands for, without writing anything. Both
// outputs are meaningful only when the result is ok, since `folder` is set before the last checks.
adm_result program_description(catalogue_kind kind, const new_program& program,
                               std::string& description, std::string& folder) {
    std::string title, subtitle;
    adm_result result = cp437_field("title", program.title, apup::entry_title_maximum, title);
    if (result.ok() && title.empty()) result = adm_result::refused("the title is empty");
    if (result.ok()) result = cp437_field("subtitle", program.subtitle, 120, subtitle);
    if (!result.ok()) return result;
    const std::string location = host::dos_upper_case(program.location);
    // The shortest location accepted is like "W:\A": drive, colon, backslash and at least one more
    // character. The caret would split the field, and CR or LF would split the catalogue line.
    if (location.size() < 4 || location[1] != ':' || location[2] != '\\' ||
        location.find_first_of("^\r\n") != location.npos) {
        return adm_result::refused(
            "the location must be a drive and a folder, as W:\\COURSE\\MATHQST");
    }
    // The drive letter and colon are not counted, hence the 2; the size is at least 4 here, so the
    // subtraction cannot wrap.
    if (location.size() - 2 > apup::entry_directory_maximum) {
        return adm_result::refused("the location's folder is longer than 36 characters");
    }
    // A courseware program gives, for example, "01Algebra^Part 1^W:\COURSE\MATHQST"; an office
    // program begins with "02".
    description = (kind == catalogue_kind::courseware ? "01" : "02") + title + "^" + subtitle +
                  "^" + location;
    const apup::volume_table volumes = apup::read_volume_table();
    folder = apup::server_directory(description, volumes);
    // Without a volume behind its drive the folder would be taken on the
    // current drive.
    if (apup::volume_prefix(volumes, location.substr(0, 2)).empty()) {
        return adm_result::refused("the drive " + location.substr(0, 2) +
                                   " serves no volume of this network (P: and X: stand for volume "
                                   "0, Q: and W: for 1, R: and V: for 2)");
    }
    // Needed besides the limits on single fields, because the kind and the carets count towards
    // the line as well.
    if (description.size() > apup::catalogue_write_maximum) {
        return adm_result::refused("the entry is longer than a catalogue line holds");
    }
    return adm_result::done();
}

// Makes every missing folder on the way to `folder` ("VOL:\A\B").
host::dos_error make_folders(const std::string& folder) {
    // The search starts after the volume's own backslash, so the root itself is never made.
    // "VOL:\A\B" gives "VOL:\A" and then "VOL:\A\B": the last search finds nothing, and substr
    // with npos takes the whole path.
    std::size_t at = folder.find('\\');
    while (at != std::string::npos) {
        at = folder.find('\\', at + 1);
        const std::string part = folder.substr(0, at);
        std::uint8_t attributes = 0;
        if (host::get_file_attributes(part, attributes) == host::dos_ok) {
            // A file already bearing the folder's name stops the walk, as nothing can be made
            // beneath it.
            if ((attributes & host::attr_directory) == 0) return host::dos_access_denied;
            continue;
        }
        if (const host::dos_error rc = host::make_directory(part); rc != host::dos_ok) return rc;
    }
    return host::dos_ok;
}

// The folder has to exist before the extras file can be written into it. The file is written only
// when its attributes cannot be read, so contents already there survive adding the program again.
sys::data_result make_program_folder(const std::string& folder) {
    if (const host::dos_error rc = make_folders(folder); rc != host::dos_ok)
        return sys::from_dos(rc);
    const std::string extras = sys::directory_file(folder, apup::extras_file_name);
    std::uint8_t attributes = 0;
    if (host::get_file_attributes(extras, attributes) == host::dos_ok) return sys::data_ok;
    return sys::replace_text_file(extras, "");
}

}  // namespace

std::string_view catalogue_path(catalogue_kind kind) {
    return kind == catalogue_kind::courseware ? courseware_catalogue : office_catalogue;
}

adm_result list_programs(catalogue_kind kind, std::vector<program_listing>& programs) {
    apup::catalogue entries;
    const sys::data_result rc =
        apup::read_catalogue(catalogue_path(kind), apup::catalogue_capacity, entries);
    if (!rc.ok()) return catalogue_failed(kind, rc);
    // Cleared only after a successful read, so on refusal the caller's list is unchanged.
    programs.clear();
    for (const apup::catalogue_entry& entry : entries) {
        programs.push_back({host::cp437_text_to_utf8(entry.id),
                            host::cp437_text_to_utf8(field(entry.description, 0)),
                            host::cp437_text_to_utf8(field(entry.description, 1)),
                            host::cp437_text_to_utf8(field(entry.description, 2))});
    }
    return adm_result::done();
}

adm_result add_program(catalogue_kind kind, const new_program& program) {
    const std::string id = host::dos_upper_case(program.id);
    if (!is_program_id(id)) {
        return adm_result::refused("the program ID must be 1 to 8 letters, digits, '_' or '-'");
    }
    std::string description, folder;
    adm_result result = program_description(kind, program, description, folder);
    if (!result.ok()) return result;

    // These record why the function below gave up, since its return value is the same for a listed
    // ID and a full catalogue. They keep these starting values if the function is not run, for
    // example when the lock fails.
    bool listed = false;
    bool full = false;
    sys::data_result made = sys::data_ok;
    const sys::data_result rc =
        apup::change_catalogue(catalogue_path(kind), [&](apup::catalogue& entries) {
            // Looked up inside the change, so the answer is about the same entries that are then
            // altered.
            listed = std::any_of(
                entries.begin(), entries.end(),
                [&](const apup::catalogue_entry& e) { return host::dos_names_equal(e.id, id); });
            full = entries.size() >= apup::catalogue_capacity;
            if (listed || full) return not_listed;
            // The folder is there before the catalogue names it, so zepapup
            // never lists a program it cannot update.
            made = make_program_folder(folder);
            if (!made.ok()) return made;
            entries.push_back({id, description});
            return sys::data_ok;
        });
    // The recorded reasons are tested before `rc`, which would yield only a general message. A
    // duplicate ID in a full catalogue is reported as a duplicate.
    if (listed)
        return adm_result::refused(id + " is already in the catalogue; nothing was changed");
    if (full)
        return adm_result::refused("the catalogue holds 400 programs already; nothing was changed");
    if (!made.ok()) {
        return adm_result::refused("cannot make " + folder + " or its extras file (DOS error " +
                                   std::to_string(made.number()) +
                                   "); the catalogue was left as it was");
    }
    return rc.ok() ? adm_result::done() : catalogue_failed(kind, rc);
}

adm_result remove_program(catalogue_kind kind, std::string_view id) {
    bool found = false;
    const sys::data_result rc =
        apup::change_catalogue(catalogue_path(kind), [&](apup::catalogue& entries) {
            const auto it = std::find_if(
                entries.begin(), entries.end(),
                [&](const apup::catalogue_entry& e) { return host::dos_names_equal(e.id, id); });
            found = it != entries.end();
            if (!found) return not_listed;
            entries.erase(it);
            return sys::data_ok;
        });
    // `found` is also false when the lock failed and the search did not run; testing `rc` keeps
    // that case out of this message and sends it to catalogue_failed.
    if (!found && (rc.ok() || rc == not_listed)) {
        return adm_result::refused(std::string(id) +
                                   " is not in the catalogue; nothing was changed");
    }
    return rc.ok() ? adm_result::done() : catalogue_failed(kind, rc);
}

}  // namespace adm
