/*
 * Works on stations in the display lines, where a second session is its station number plus a
 * mark, while the disk stores it as station + N. fit_to_range turns the stored form into the
 * marked one, assign_station and release_station edit that, and stations_for_disk turns it back.
 */
#include "alopt/assign/stations.h"

#include <algorithm>

namespace alopt {

bool nobody_assigned(std::span<const roster_entry> entries) {
    return std::none_of(entries.begin(), entries.end(), has_station);
}

void number_class(std::span<roster_entry> entries, station_range range) {
    int next = range.first;
    for (roster_entry& entry : entries) {
        if (next <= range.last) {
            set_station(entry, next++, false);
        } else {
            clear_station(entry);
        }
    }
}

void fit_to_range(std::span<roster_entry> entries, int station_count, station_range range) {
    sort_by_station(entries);
    if (nobody_assigned(entries)) {
        number_class(entries, range);
        return;
    }
    // With 50 stations, 55 becomes 5 with a mark. The mark comes from the number alone, so the
    // entries must still hold stored numbers. A blank station becomes "000" here and counts as
    // assigned until the range check below clears it.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const int number = station_number(*it);
        const bool second = number > station_count;
        set_station(*it, second ? number - station_count : number, second);
    }
    // The check below compares neighbours only, so a former 55 must first move next to 5.
    sort_by_station(entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        roster_entry& entry = entries[i];
        // Of two marked entries on one station, the first loses its mark and the second then keeps
        // its own.
        if (in_second_session(entry) &&
            (i == 0 || station_number(entries[i - 1]) != station_number(entry))) {
            set_station(entry, station_number(entry), false);
        }
    }
    for (roster_entry& entry : entries) {
        const int number = station_number(entry);
        if (number < range.first || number > range.last) clear_station(entry);
    }
    // The range check may have cleared everybody; the new numbers then follow the order of the old
    // stations.
    if (nobody_assigned(entries)) number_class(entries, range);
}

namespace {

bool shows_station(const roster_entry& entry, int number) {
    return has_station(entry) && station_number(entry) == number;
}

}  // namespace

assign_outcome assign_station(std::span<roster_entry> entries, std::size_t index, int number) {
    roster_entry& entry = entries[index];
    if (shows_station(entry, number)) return assign_outcome::first_session;
    int others = 0;
    for (std::size_t i = 0; i < entries.size() && others < 2; ++i) {
        if (i != index && shows_station(entries[i], number)) ++others;
    }
    if (others == 2) return assign_outcome::refused;
    // This must come before set_station, which overwrites the old number needed to find the
    // student who moves up.
    release_station(entries, index);
    set_station(entry, number, others == 1);
    return others == 1 ? assign_outcome::second_session : assign_outcome::first_session;
}

// The entry itself is left unchanged; the caller then overwrites or clears its station.
void release_station(std::span<roster_entry> entries, std::size_t index) {
    const roster_entry& entry = entries[index];
    if (!has_station(entry) || in_second_session(entry)) return;
    const int number = station_number(entry);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i != index && shows_station(entries[i], number) && in_second_session(entries[i])) {
            set_station(entries[i], number, false);
            return;
        }
    }
}

void stations_for_disk(std::span<roster_entry> entries, int station_count) {
    for (roster_entry& entry : entries) {
        // With 50 stations, a marked 7 becomes 057 unmarked, so a second call changes nothing.
        if (in_second_session(entry))
            set_station(entry, station_number(entry) + station_count, false);
    }
}

}  // namespace alopt
