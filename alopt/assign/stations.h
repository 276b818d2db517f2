#pragma once
// Workstation assignment on the roster entries: fitting the stored stations
// into the range the teacher uses, numbering a class that has none, giving
// one student a station in its first free session and releasing one, and
// turning second sessions back into the stored numbers N+1..2N.

#include <span>

#include "alopt/assign/roster_entries.h"

namespace alopt {

// The stations a class uses: first and last, within 1..N.
struct station_range {
    int first = 1;
    int last = 1;
};

bool nobody_assigned(std::span<const roster_entry> entries);

// Gives the entries, in their order, the stations first, first+1, ... with
// blank marks; the entries after `last` get none.
void number_class(std::span<roster_entry> entries, station_range range);

// Sorts by station, brings stored second sessions (N+1..2N) back to their
// station with mark "B", keeps a mark only where it follows the first
// session of the same station, drops the stations outside the range, and
// numbers the class when nobody is left with a station.
void fit_to_range(std::span<roster_entry> entries, int station_count, station_range range);

enum class [[nodiscard]] assign_outcome : int{
    first_session = 0,   // or no change
    second_session = 1,  // the first session was taken
    refused = 2,         // both sessions are taken
};

// Gives entry `index` station `number` (1..N) in its first free session.
assign_outcome assign_station(std::span<roster_entry> entries, std::size_t index, int number);
// When entry `index` holds its station in the first session, the other
// student on the same station (if any) moves up to the first session.
void release_station(std::span<roster_entry> entries, std::size_t index);

// Before writing: every second session becomes its stored number (station
// + N) without a mark.
void stations_for_disk(std::span<roster_entry> entries, int station_count);

}  // namespace alopt
