#pragma once
// The class title and roster of zepalopt: reading the title, loading the
// roster into the entries of the assignment list, writing it back in the
// list's order, and the message that the class has no students.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "alopt/assign/roster_entries.h"

namespace alopt {

inline constexpr std::size_t roster_maximum = 5000;

struct loaded_roster {
    std::vector<roster_entry> entries;
    std::vector<char> tail;          // the bytes after the last whole record, kept
    std::vector<const char*> items;  // the display lines, in list order
    // Points `items` at the entries' lines again (after a sort).
    void refresh_items();
};

struct session;

// A failure to tell the teacher, as the text of its box; none when it worked.
using failure = std::optional<std::string>;

// Builds the roster and title paths from D and C and reads the title into
// the session's class_title. The failure says why the title cannot be had
// (or that C is too long to name the files).
[[nodiscard]] failure read_class_title(session& run);

enum class [[nodiscard]] roster_load{loaded, no_students, too_many};
// Reads the whole roster: no_students when it is missing, empty or cannot
// be read whole.
roster_load load_roster(const session& run, loaded_roster& roster);

// Writes the entries in their order, each restored for disk, and the tail.
// The failure is "Unable to open " or "Unable to write " and the file.
[[nodiscard]] failure save_roster(const session& run, const loaded_roster& roster);

// "There are no students in " the title ...; waits for Esc.
void show_no_students(session& run);

}  // namespace alopt
