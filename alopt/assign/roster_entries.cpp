/*
 * Keeps two forms of a roster record side by side: the bytes as read and a display line that takes
 * all edits. The station functions and both sorts work on the line alone, and restore_for_disk
 * carries only the station characters back into the record.
 */
#include "alopt/assign/roster_entries.h"

#include <algorithm>
#include <cstring>

namespace alopt {

roster_entry arrange_for_display(sys::const_roster_record record) {
    roster_entry entry;
    std::copy(record.begin(), record.end(), entry.record.begin());
    std::copy_n(record.begin(), sys::roster_name_width, entry.line.begin());
    std::copy_n(record.begin() + sys::roster_station_offset, sys::roster_station_width,
                entry.line.begin() + line_station_offset);
    entry.line[line_mark_offset] = ' ';
    entry.line[display_line_size] = '\0';
    return entry;
}

// The session mark is not written, so a second session must already have been turned into its
// stored number, or it is saved as a first session.
void restore_for_disk(const roster_entry& entry, sys::roster_record record) {
    std::copy(entry.record.begin(), entry.record.end(), record.begin());
    std::copy_n(entry.line.begin() + line_station_offset, sys::roster_station_width,
                record.begin() + sys::roster_station_offset);
    record[sys::roster_line_end_offset] = '\r';
    record[sys::roster_line_end_offset + 1] = '\n';
}

// Blanks are skipped only until the value is above 0, so "  7" and "007" both give 7, while "5 7"
// stops at 5.
int station_number(const roster_entry& entry) {
    int value = 0;
    for (std::size_t i = 0; i < sys::roster_station_width; ++i) {
        const char c = entry.line[line_station_offset + i];
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
        } else if (c != ' ' || value != 0) {
            break;
        }
    }
    return value;
}

// Not the same as a number above 0: "000" counts as a station here although station_number gives
// 0.
bool has_station(const roster_entry& entry) {
    return std::any_of(entry.line.begin() + line_station_offset,
                       entry.line.begin() + line_station_offset + sys::roster_station_width,
                       [](char c) { return c != ' '; });
}

bool in_second_session(const roster_entry& entry) {
    return entry.line[line_mark_offset] == second_session_mark;
}

// Keeps the last three decimal digits, so the number should be 0 to 999; 61 in the second session
// becomes "061B".
void set_station(roster_entry& entry, int number, bool second_session) {
    char* field = entry.line.data() + line_station_offset;
    field[0] = static_cast<char>('0' + number / 100 % 10);
    field[1] = static_cast<char>('0' + number / 10 % 10);
    field[2] = static_cast<char>('0' + number % 10);
    entry.line[line_mark_offset] = second_session ? second_session_mark : ' ';
}

void clear_station(roster_entry& entry) {
    // The extra byte is the mark, which directly follows the three station characters (25 + 3 =
    // 28).
    std::memset(entry.line.data() + line_station_offset, ' ', sys::roster_station_width + 1);
}

void sort_by_station(std::span<roster_entry> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const roster_entry& a, const roster_entry& b) {
                         const int na = station_number(a), nb = station_number(b);
                         if (na != nb) return na < nb;
                         // True only for a first session against a second one; equal entries give
                         // false both ways, as stable_sort requires.
                         return !in_second_session(a) && in_second_session(b);
                     });
}

void sort_by_name(std::span<roster_entry> entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const roster_entry& a, const roster_entry& b) {
                         // strcmp relies on the NUL that ends each line. The station and mark are
                         // part of the line, so they decide between students of the same name.
                         return std::strcmp(a.line.data(), b.line.data()) < 0;
                     });
}

}  // namespace alopt
