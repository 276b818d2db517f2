#include "login/decide/decision.h"

#include <cstdio>

namespace login {

namespace {

constexpr int minutes_per_day = 24 * 60;

bool leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long days_from_civil(int year, int month, int day) {
    const int y = month <= 2 ? year - 1 : year;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long year_of_era = y - era * 400;
    const long day_of_year = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

long minutes_of(local_time t) {
    return days_from_civil(t.year, t.month, t.day) * minutes_per_day + t.hour * 60 + t.minute;
}

std::string slot_name(int slot) {
    return "slot " + std::to_string(slot);
}

}  // namespace

request_time time_of_request(const sys::login_request& request, local_time now, int slack) {
    const long at = minutes_of(now);
    // This year's date or last year's: a request of 31 December is still
    // valid just after midnight of New Year; next year's too, for a request
    // of 1 January from a workstation whose clock is a little ahead. Of
    // these the nearest counts.
    request_time verdict = request_time::no_such_date;
    long nearest = -1;
    for (int year : {now.year, now.year - 1, now.year + 1}) {
        if (request.day > days_in_month(year, request.month)) continue;
        const long end = days_from_civil(year, request.month, request.day) * minutes_per_day +
                         request.end_minutes;
        const long start = end - sys::request_duration_maximum;
        if (at >= start - slack && at <= end + slack) return request_time::valid;
        const bool early = at < start - slack;
        const long distance = early ? start - slack - at : at - end - slack;
        if (nearest < 0 || distance < nearest) {
            nearest = distance;
            verdict = early ? request_time::early : request_time::expired;
        }
    }
    return verdict;
}

std::string clock_text(int end_minutes) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", (end_minutes / 60) % 24, end_minutes % 60);
    return text;
}

decision choose_request(std::span<const char> slots, int station_count,
                        std::optional<int> connection, local_time now, int slack) {
    if (!connection) return {std::nullopt, "this workstation has no connection number"};
    const int c = *connection;
    if (c < 1 || c > station_count)
        return {std::nullopt, "connection number " + std::to_string(c) + " is outside 1.." +
                                  std::to_string(station_count) + " of the network's workstations"};
    const std::size_t expected = sys::request_file_size(station_count);
    if (slots.size() != expected)
        return {std::nullopt, "the request file holds " + std::to_string(slots.size()) +
                                  " bytes, not the " + std::to_string(expected) + " of " +
                                  std::to_string(2 * station_count) + " slots"};
    std::string reasons;
    for (int session : {1, 2}) {
        const int slot = c + (session - 1) * station_count;
        const auto bytes =
            slots.subspan(sys::request_slot_offset(slot)).first<sys::request_slot_size>();
        const sys::slot_reading reading = sys::read_request_slot(bytes);
        std::string why;
        switch (reading.state) {
            case sys::slot_state::empty:
                why = "empty";
                break;
            case sys::slot_state::malformed:
                why = "malformed (" + reading.fault + ")";
                break;
            case sys::slot_state::request:
                switch (time_of_request(reading.request, now, slack)) {
                    case request_time::valid:
                        return {chosen_request{reading.request, session, slot}, {}};
                    case request_time::early:
                        why = "for a later day";
                        break;
                    case request_time::no_such_date:
                        why = "for a day its month does not have";
                        break;
                    case request_time::expired:
                        why = "expired at " + clock_text(reading.request.end_minutes);
                        break;
                }
                break;
        }
        reasons += (reasons.empty() ? "" : "; ") + slot_name(slot) + " " + why;
    }
    return {std::nullopt, reasons};
}

}  // namespace login
