#pragma once
// The class title and roster of zepalopt: reading the title, loading the
// roster into the entries of the assignment list, writing it back in the
// list's order, and the message that the class has no students.

#include <cstddef>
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

// Builds the roster and title paths from D and C and reads the title into
// program.class_title. False with program.message_text set when the title
// cannot be had (or C is too long to name the files).
bool read_class_title();

enum class [[nodiscard]] roster_load{loaded, no_students, too_many};
// Reads the whole roster: no_students when it is missing, empty or cannot
// be read whole.
roster_load load_roster(loaded_roster& roster);

// Writes the entries in their order, each restored for disk, and the tail.
// False with program.message_text ("Unable to open " or "Unable to write "
// and the file) on failure.
bool save_roster(const loaded_roster& roster);

// "There are no students in " the title ...; waits for Esc.
void show_no_students();

}  // namespace alopt
