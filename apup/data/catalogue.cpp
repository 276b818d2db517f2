/*
 * Reads, replaces and edits catalogues under one named readers-writer lock, and splits description
 * lines into title, drive and directory. Reading opens the file, fills the table pair by pair and
 * closes it again. Writing first checks that the lines would read back unchanged, then joins them
 * into one text that replaces the file whole. An edit does both inside a single writer's lock. The
 * functions for one field each run the whole parse and hand back their part of it.
 */
#include "apup/data/catalogue.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "apup/data/line_reading.h"
#include "host/dos/dos_error.h"
#include "host/dos/dos_file.h"
#include "sys/data_result.h"
#include "sys/line_file.h"
#include "sys/netshell.h"
#include "sys/replace_text.h"
#include "sys/rw_lock.h"

namespace apup {

namespace {

// The catalogues' readers-writer lock.
constexpr sys::rw_lock_names catalogue_lock{"LOCKOUT2", "READCOUNT2", 127};

// Appends the entries of the open file, at most `capacity` in all.
sys::data_result read_entries(sys::line_file& file, std::uint32_t remaining, std::size_t capacity,
                              catalogue& entries) {
    char id[sys::line_maximum + 1];
    char description[sys::line_maximum + 1];
    // A full table ends the read with data_ok, leaving the rest of the file unread.
    while (remaining > 0 && entries.size() < capacity) {
        sys::data_result rc = read_line(file, id, sys::line_maximum, remaining);
        if (rc == sys::data_ok) rc = read_line(file, description, sys::line_maximum, remaining);
        // The entry is added only once both its lines are in, so a failure between them leaves no
        // ID without its description.
        if (rc != sys::data_ok) return rc;
        entries.push_back({id, description});
    }
    return sys::data_ok;
}

// A missing catalogue created empty; any other failed open as it is.
sys::data_result create_when_missing(std::string_view path, sys::data_result open_rc) {
    // Only "file not found" leads to a new file; after an error such as a denied access, the
    // catalogue may well exist and must not be touched.
    if (open_rc != sys::from_dos(host::dos_file_not_found)) return open_rc;
    int handle = -1;
    sys::data_result rc = sys::from_dos(host::create_file(path, 0, handle));
    // The handle is open only when the creation succeeded, so only then is it closed. With data_ok
    // the caller sees a catalogue of no entries.
    if (rc == sys::data_ok) rc = sys::from_dos(host::close_file(handle));
    return rc;
}

// The reader's work while it counts as a reader: the catalogue read (a
// missing one created empty).
sys::data_result read_catalogue_file(std::string_view path, std::size_t capacity,
                                     catalogue& entries) {
    return read_line_file(
        path,
        [&](sys::line_file& file, std::uint32_t remaining) {
            return read_catalogue_entries(file, remaining, capacity, entries);
        },
        [&](sys::data_result open_rc) { return create_when_missing(path, open_rc); });
}

// A CR or LF inside a text would split it into two lines and shift every ID and description after
// it. The limit of 253 leaves room for CR LF within 255 characters.
bool storable_line(std::string_view text, bool may_be_empty) {
    if (text.empty()) return may_be_empty;
    return text.size() <= catalogue_write_maximum && text.find_first_of("\r\n") == text.npos;
}

// Every line reads back as written (only the last description may be empty).
bool storable(std::span<const catalogue_entry> entries) {
    // With three entries, only index 2 meets i + 1 == size and may have an empty description. No
    // entries at all are storable too and give an empty file.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!storable_line(entries[i].id, false) ||
            !storable_line(entries[i].description, i + 1 == entries.size())) {
            return false;
        }
    }
    return true;
}

// Every line ends in CR LF, the last one too: ID "A1" with description "ppX" becomes
// "A1\r\nppX\r\n", 9 bytes.
std::string catalogue_text(std::span<const catalogue_entry> entries) {
    std::string text;
    for (const catalogue_entry& entry : entries) {
        text += entry.id;
        text += "\r\n";
        text += entry.description;
        text += "\r\n";
    }
    return text;
}

// The writer's step, its lock held: the file replaced whole and shareable.
sys::data_result replace_catalogue(std::string_view path,
                                   std::span<const catalogue_entry> entries) {
    return sys::replace_text_file(path, catalogue_text(entries), host::attr_shareable);
}

// The field cut to `maximum` characters; true when it was longer.
bool pick(std::string_view field, std::size_t maximum, std::string& out) {
    // substr stops at the field's end, so the sizes differ only when something was cut: 40
    // characters with a maximum of 38 give 38 and true.
    out = field.substr(0, maximum);
    return out.size() != field.size();
}

sys::data_result cut_result(bool cut) {
    return cut ? sys::data_invalid : sys::data_ok;
}

// The description after its two-character prefix.
std::string_view after_prefix(std::string_view line) {
    // The length is tested first because substr(2) throws on a line shorter than two characters.
    return line.size() > 2 ? line.substr(2) : std::string_view{};
}

// The location field: what follows the second "^" up to the next "^" or
// the end. False when the line has fewer than two "^".
bool location(std::string_view description, std::string_view& field) {
    // For "ppWord^x^F:\APPS^z" the prefix goes first, then the two rounds take off "Word^" and
    // "x^", leaving "F:\APPS^z"; the field is "F:\APPS".
    std::string_view rest = after_prefix(description);
    for (int caret = 0; caret < 2; ++caret) {
        const std::size_t at = rest.find('^');
        if (at == rest.npos) return false;
        rest.remove_prefix(at + 1);
    }
    // Without a further "^", find gives npos and substr takes everything to the end.
    field = rest.substr(0, rest.find('^'));
    return true;
}

}  // namespace

sys::data_result read_catalogue_entries(sys::line_file& file, std::uint32_t remaining,
                                        std::size_t capacity, catalogue& entries) {
    // fill_table passes its reader three arguments only, so the capacity travels inside the
    // lambda.
    return fill_table(file, remaining, entries,
                      [capacity](sys::line_file& from, std::uint32_t left, catalogue& table) {
                          return read_entries(from, left, capacity, table);
                      });
}

sys::data_result read_catalogue(std::string_view path, std::size_t capacity, catalogue& entries) {
    // Emptied before the lock is tried, so that a failed lock does not leave the caller with
    // entries from an earlier read.
    entries.clear();
    sys::reader_lock lock;
    if (lock.acquire(catalogue_lock) != sys::data_ok) return sys::data_lock_failed;
    return without_throwing([&] { return read_catalogue_file(path, capacity, entries); });
}

sys::data_result write_catalogue(std::string_view directory,
                                 std::span<const catalogue_entry> entries) {
    // Checked before the lock is taken: a refused list neither holds up other programs nor touches
    // the file.
    if (!storable(entries)) return sys::data_invalid;
    sys::writer_lock lock;
    if (lock.acquire(catalogue_lock) != sys::data_ok) return sys::data_lock_failed;
    return replace_catalogue(sys::directory_file(directory, "ALLITEMS.ZEP"), entries);
}

sys::data_result change_catalogue(std::string_view path, const catalogue_change& change) {
    // Held until the function returns. Letting go between the read and the replacement would allow
    // another writer's change to be overwritten.
    sys::writer_lock lock;
    if (lock.acquire(catalogue_lock) != sys::data_ok) return sys::data_lock_failed;
    catalogue entries;
    const sys::data_result read = without_throwing([&] {
        return read_line_file(
            path,
            [&](sys::line_file& file, std::uint32_t remaining) {
                return read_catalogue_entries(file, remaining, catalogue_capacity, entries);
            },
            [](sys::data_result open_rc) {
                // Unlike read_catalogue, a missing file is not created here. It comes into being
                // only with the replacement below, so a change that is refused leaves no empty
                // catalogue behind.
                return open_rc == sys::from_dos(host::dos_file_not_found) ? sys::data_ok : open_rc;
            });
    });
    if (read != sys::data_ok) return read;
    const sys::data_result changed = change(entries);
    if (changed != sys::data_ok) return changed;
    // Checked after the change, which may have put any text into the entries; the file is still
    // untouched at this point.
    if (!storable(entries)) return sys::data_invalid;
    return replace_catalogue(path, entries);
}

description_fields parse_description(std::string_view description) {
    description_fields fields;
    const std::string_view rest = after_prefix(description);
    // A description without "^" is all title, since find then gives npos.
    fields.title_cut = pick(rest.substr(0, rest.find('^')), entry_title_maximum, fields.title);
    std::string_view field;
    if (!location(description, field)) return fields;
    if (const std::size_t colon = field.find(':'); colon != field.npos) {
        // Steps back one character for the drive letter: in "F:\APPS" the colon is at 1, so two
        // characters from 0 give "F:". A colon at 0 has no letter before it and gives ":" alone.
        // The piece is thus never longer than entry_drive_maximum.
        const std::size_t start = colon > 0 ? colon - 1 : 0;
        fields.drive_cut =
            pick(field.substr(start, colon + 1 - start), entry_drive_maximum, fields.drive);
    }
    // Searched from the start of the field, not from the colon, so "\APPS" without a drive still
    // gives its directory.
    if (const std::size_t backslash = field.find('\\'); backslash != field.npos)
        fields.directory_cut =
            pick(field.substr(backslash), entry_directory_maximum, fields.directory);
    return fields;
}

// A title that was cut is still stored in `out`; data_invalid only tells that it is not whole. The
// drive and directory functions work the same way.
sys::data_result entry_title(std::string_view description, std::string& out) {
    description_fields fields = parse_description(description);
    out = std::move(fields.title);
    return cut_result(fields.title_cut);
}

std::string shown_title(std::string_view description) {
    return parse_description(description).title;
}

sys::data_result entry_drive(std::string_view description, std::string& out) {
    description_fields fields = parse_description(description);
    out = std::move(fields.drive);
    return cut_result(fields.drive_cut);
}

sys::data_result entry_directory(std::string_view description, std::string& out) {
    description_fields fields = parse_description(description);
    out = std::move(fields.directory);
    return cut_result(fields.directory_cut);
}

}  // namespace apup
