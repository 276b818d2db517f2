#pragma once
// Which request of the request file, if any, logs someone in at this
// workstation now. Pure: the file's bytes, the number of workstations, this
// workstation's connection number and the clock come in; nothing is looked
// up or written.

#include <optional>
#include <span>
#include <string>

#include "sys/request_slot.h"

namespace login {

// A moment of the local clock, to the minute.
struct local_time {
    int year = 0;
    int month = 0;  // 1..12
    int day = 0;    // 1..31
    int hour = 0;
    int minute = 0;
};

struct chosen_request {
    sys::login_request request;
    int session = 0;  // 1 or 2
    int slot = 0;     // 1..2N, the station value of the roster
};

struct decision {
    std::optional<chosen_request> chosen;
    std::string reason;  // when nothing is chosen: why, one line
};

// Where `now` stands against a request's time: it is valid from 99 minutes
// before its end (the longest duration) to its end, on the day and month it
// names of this year or, across New Year, of last or next year; `slack` minutes
// more on either side allow for workstations' clocks that differ. A day
// its month has in neither year (30 February) is no_such_date.
enum class request_time { early, valid, expired, no_such_date };
[[nodiscard]] request_time time_of_request(const sys::login_request& request, local_time now,
                                           int slack);

// The request for connection c: slot c (first session), else slot N + c
// (second session), the first that holds a request valid now. `slots` is
// the whole file; one that is not exactly 2N slots long is refused whole.
[[nodiscard]] decision choose_request(std::span<const char> slots, int station_count,
                                      std::optional<int> connection, local_time now, int slack);

// The end of a request as the clock shows it: "HH:MM", the hour taken
// modulo 24.
[[nodiscard]] std::string clock_text(int end_minutes);

}  // namespace login
