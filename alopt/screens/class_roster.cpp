/*
 * Moves a class roster between its disk file and the assignment list, and finds the class title
 * that the screens show. read_class_title has to come first, as it sets the roster path in the
 * session that loading and saving use. load_roster turns each whole record into an entry and keeps
 * leftover bytes as the tail; save_roster joins both again in the entries' current order.
 */
#include "alopt/screens/class_roster.h"

#include <string>

#include "alopt/screens/frame.h"
#include "alopt/screens/session.h"
#include "alopt/screens/texts.h"
#include "host/dos/dos_error.h"
#include "sys/autolog_files.h"

namespace alopt {

void loaded_roster::refresh_items() {
    // The pointers lead into the entries' own storage, so adding or removing entries can leave
    // them stale until this runs again.
    items.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) items[i] = entries[i].line.data();
}

failure read_class_title(session& run) {
    run.class_title[0] = '\0';
    const sys::autolog_result paths =
        sys::class_file_paths(run.class_group, run.class_name, run.title_path, run.roster_path);
    if (paths == sys::autolog_class_name_too_long) return text::class_name_too_long;
    if (paths == sys::autolog_roster_path_too_long) return text::roster_path_too_long;
    if (sys::read_title_file(run.title_path, run.class_title) != sys::autolog_ok) {
        return text::no_class_title;
    }
    return std::nullopt;
}

roster_load load_roster(const session& run, loaded_roster& roster) {
    roster = loaded_roster{};
    sys::roster_reader reader;
    if (reader.open(run.roster_path) != sys::autolog_ok || reader.length() == 0) {
        return roster_load::no_students;
    }
    // 5000 records still load; 5001 are refused here, before read_all fetches the contents.
    if (reader.record_count() > roster_maximum) return roster_load::too_many;
    std::vector<char> bytes;
    if (reader.read_all(bytes) != sys::autolog_ok) return roster_load::no_students;
    // A file of three whole records and ten more bytes gives three entries and a tail of ten; a
    // file shorter than one record gives no entries and counts as no students.
    const std::size_t whole = reader.record_count() * sys::roster_record_size;
    roster.entries.reserve(reader.record_count());
    for (std::size_t at = 0; at < whole; at += sys::roster_record_size) {
        roster.entries.push_back(arrange_for_display(
            sys::const_roster_record(bytes.data() + at, sys::roster_record_size)));
    }
    roster.tail.assign(bytes.begin() + static_cast<std::ptrdiff_t>(whole), bytes.end());
    if (roster.entries.empty()) return roster_load::no_students;
    roster.refresh_items();
    return roster_load::loaded;
}

failure save_roster(const session& run, const loaded_roster& roster) {
    std::vector<char> contents(roster.entries.size() * sys::roster_record_size +
                               roster.tail.size());
    for (std::size_t i = 0; i < roster.entries.size(); ++i) {
        restore_for_disk(roster.entries[i],
                         sys::roster_record(contents.data() + i * sys::roster_record_size,
                                            sys::roster_record_size));
    }
    std::copy(roster.tail.begin(), roster.tail.end(),
              contents.begin() +
                  static_cast<std::ptrdiff_t>(roster.entries.size() * sys::roster_record_size));
    const sys::autolog_result saved = sys::save_roster_file(run.roster_path, contents);
    if (saved == sys::autolog_ok) return std::nullopt;
    const host::dos_error error = saved.dos_error();
    // These three errors are told as a file that could not be opened; any other error is told as a
    // failed write.
    const bool not_opened = error == host::dos_file_not_found ||
                            error == host::dos_path_not_found || error == host::dos_access_denied;
    return (not_opened ? text::unable_to_open : text::unable_to_write) + run.roster_path;
}

void show_no_students(session& run) {
    std::string message = text::no_students;
    message += run.class_title.data();
    message += text::no_students_end;
    message += text::esc_exit;
    tell(run, message, box_kind::notice);
}

}  // namespace alopt
