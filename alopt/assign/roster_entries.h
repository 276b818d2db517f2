#pragma once
// The roster as the assignment list holds it: each record kept as read, and
// beside it its display line of 29 characters (name, three station
// characters, session mark) that the list shows and that the assignment
// edits. Sorting by station or by name reorders the entries.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "sys/autolog_files.h"

namespace alopt {

inline constexpr std::size_t display_line_size = 29;
inline constexpr std::size_t line_station_offset = 25;  // three digits or three blanks
inline constexpr std::size_t line_mark_offset = 28;     // blank, or 'B' for the second session
inline constexpr char second_session_mark = 'B';

struct roster_entry {
    std::array<char, sys::roster_record_size> record{};  // the disk bytes as read
    std::array<char, display_line_size + 1> line{};      // display line and its NUL
};

// The entry of a record: the name, the record's station and a blank mark.
roster_entry arrange_for_display(sys::const_roster_record record);
// The record to write: the bytes as read, the station of the display line
// at 65 and CR LF at 68.
void restore_for_disk(const roster_entry& entry, sys::roster_record record);

// The number in the station characters (three blanks count as 0).
int station_number(const roster_entry& entry);
bool has_station(const roster_entry& entry);  // the station is not three blanks
bool in_second_session(const roster_entry& entry);
// Three digits with leading zeros and the mark.
void set_station(roster_entry& entry, int number, bool second_session);
// Four blanks: no station, no mark.
void clear_station(roster_entry& entry);

// By (number, mark): students without a station first, the second session
// after the first of the same number; a stable sort, so the order among
// equals stays as it was (the roster order after loading).
void sort_by_station(std::span<roster_entry> entries);
// By display line, byte by byte as unsigned characters: last name first.
void sort_by_name(std::span<roster_entry> entries);

}  // namespace alopt
