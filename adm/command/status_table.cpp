/*
 * Renders one network_status as text in two forms, a table with local times and a JSON object with
 * UTC times. Both functions only read the status and return a finished string, which the caller
 * prints. They build it piece by piece with format, whose buffer is fixed; the JSON form therefore
 * adds names and logins through json_string, outside that buffer, which leaves their length
 * unlimited and their special characters escaped.
 */
#include "adm/command/status_table.h"

#include <cstdio>
#include <ctime>

namespace adm {

namespace {

// The values go through C varargs, so strings must be passed as c_str() and each value must match
// its pattern. One call yields at most 511 characters; longer text is cut.
std::string format(const char* pattern, auto... values) {
    char line[512];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

std::string local_time(std::uint32_t seconds) {
    const std::time_t t = seconds;
    std::tm parts{};
    // The reentrant call fills `parts` instead of a buffer shared by the whole process. A time it
    // cannot convert shows as "?".
    if (localtime_r(&t, &parts) == nullptr) return "?";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
    return text;
}

// The trailing Z states UTC, which is why gmtime_r is used here and not localtime_r. A failed
// conversion gives an empty string, so the JSON member is still present.
std::string iso_time(std::uint32_t seconds) {
    const std::time_t t = seconds;
    std::tm parts{};
    if (gmtime_r(&t, &parts) == nullptr) return "";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// An end past midnight is held as an hour of 24 or more and is printed unwrapped: hour 24, minute
// 30 gives "24:30 (next day)".
std::string end_time(const request_row& r) {
    return format("%02d:%02d", r.end_hour, r.end_minute) + (r.end_hour >= 24 ? " (next day)" : "");
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            // The character follows its backslash, so a"b becomes a\"b.
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += format("\\u%04x", c);
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string status_table(const network_status& status) {
    std::string text =
        format("Workstations: %d\n\nLogged in (%zu):\n", status.stations, status.sessions.size());
    // The heading uses the same widths as the rows below, so a change to one pattern needs the
    // same change in the other. Widths are minimums: a longer value pushes the rest of its line to
    // the right.
    text += format("  %-10s  %-10s  %-7s  %-9s  %s\n", "CONNECTION", "LOGIN", "SESSION",
                   "AUTOMATIC", "SINCE");
    for (const session_row& s : status.sessions) {
        // Session 0 is shown as "-". The temporary strings behind the c_str() calls live until the
        // whole statement ends, after format has copied them.
        text += format("  %-10d  %-10s  %-7s  %-9s  %s\n", s.connection, s.record.login.c_str(),
                       s.record.session == 0 ? "-" : std::to_string(s.record.session).c_str(),
                       s.record.automatic ? "yes" : "no", local_time(s.record.began).c_str());
    }
    text += format("\nAutomatic-login requests (%zu):\n", status.requests.size());
    text += format("  %-7s  %-7s  %-10s  %-21s  %-8s  %-10s  %-5s  %s\n", "STATION", "SESSION",
                   "LOGIN", "NAME", "CLASS", "TEACHER", "DATE", "ENDS");
    for (const request_row& r : status.requests) {
        // Written as "Last, First", or the last name alone when there is no first name.
        const std::string name = r.last_name + (r.first_name.empty() ? "" : ", " + r.first_name);
        text += format("  %-7d  %-7d  %-10s  %-21s  %-8s  %-10s  %02d/%02d  %s\n", r.station,
                       r.session, r.login.c_str(), name.c_str(), r.class_name.c_str(),
                       r.teacher.c_str(), r.month, r.day, end_time(r).c_str());
    }
    return text;
}

std::string status_json(const network_status& status) {
    std::string text = format("{\"stations\": %d, \"sessions\": [", status.stations);
    for (std::size_t i = 0; i < status.sessions.size(); ++i) {
        const session_row& s = status.sessions[i];
        // The separator comes before each element except the first, so no comma trails and an
        // empty list stays "[]". Unlike the table, session 0 is written as the number 0.
        text += format("%s{\"connection\": %d, \"login\": ", i == 0 ? "" : ", ", s.connection) +
                json_string(s.record.login) +
                format(
                    ", \"session\": %d, \"automatic\": %s, \"name_cut\": %s, \"began\": %u, "
                    "\"began_utc\": ",
                    s.record.session, s.record.automatic ? "true" : "false",
                    s.record.name_cut ? "true" : "false", s.record.began) +
                json_string(iso_time(s.record.began)) + "}";
    }
    text += "], \"requests\": [";
    for (std::size_t i = 0; i < status.requests.size(); ++i) {
        const request_row& r = status.requests[i];
        text += format("%s{\"station\": %d, \"session\": %d, \"login\": ", i == 0 ? "" : ", ",
                       r.station, r.session) +
                json_string(r.login) + ", \"first_name\": " + json_string(r.first_name) +
                ", \"last_name\": " + json_string(r.last_name) +
                ", \"class\": " + json_string(r.class_name) +
                ", \"teacher\": " + json_string(r.teacher) +
                format(", \"day\": %d, \"month\": %d, \"end_hour\": %d, \"end_minute\": %d}", r.day,
                       r.month, r.end_hour, r.end_minute);
    }
    // With 30 stations and nothing else the result is {"stations": 30, "sessions": [], "requests":
    // []} and a line feed.
    return text + "]}\n";
}

}  // namespace adm
