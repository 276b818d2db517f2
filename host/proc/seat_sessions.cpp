/*
 * Decides whether a seat is in use by reading the session records one after another until one
 * belongs to a user on that seat. Each record is KEY=value lines, judged by its seat, class and
 * state.
 */
#include "host/proc/seat_sessions.h"

#include <dirent.h>

#include <memory>

#include "host/proc/local_file.h"

namespace host {

namespace {

constexpr const char* sessions_folder = "/run/systemd/sessions";
constexpr std::size_t record_limit = 1 << 14;

// In "SEAT=seat0" the key SEAT gives "seat0". The result points into record, and a missing key
// looks the same as an empty value.
std::string_view value_of(std::string_view record, std::string_view key) {
    std::size_t at = 0;
    while (at < record.size()) {
        std::size_t end = record.find('\n', at);
        if (end == std::string_view::npos) end = record.size();
        const std::string_view line = record.substr(at, end - at);
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == '=')
            return line.substr(key.size() + 1);
        at = end + 1;
    }
    return {};
}

}  // namespace

bool is_user_session_on(std::string_view record, std::string_view seat) {
    if (value_of(record, "SEAT") != seat) return false;
    const std::string_view kind = value_of(record, "CLASS");
    // A record without a class is taken as a user's: when in doubt, in use.
    if (!kind.empty() && kind != "user") return false;
    // A record without a state also counts as in use.
    return value_of(record, "STATE") != "closing";
}

seat_state user_session_on(std::string_view seat) {
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(sessions_folder), &closedir);
    if (!folder) return seat_state::unknown;
    while (const dirent* entry = readdir(folder.get())) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || name.find(".ref") != std::string::npos) continue;
        std::string record;
        // A session may end between the listing and this read, so a record that cannot be read is
        // passed over.
        if (read_local_file(std::string(sessions_folder) + "/" + name, record_limit, record) != 0)
            continue;
        if (is_user_session_on(record, seat)) return seat_state::in_use;
    }
    return seat_state::free;
}

}  // namespace host
