/*
 * Answers questions about accounts and groups through the C library's reentrant lookups, and reads
 * the range of people's user IDs from login.defs. The lookups by name fill a caller's buffer and
 * are repeated with a doubled one while they report ERANGE, up to a fixed size. Both the account
 * lookup and the membership test get their group IDs from one helper, whose empty result means
 * failure.
 */
#include "host/proc/login_account.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>

namespace host {

namespace {

// The largest a login.defs worth reading is; the rest is not looked at.
constexpr std::size_t login_defs_limit = 1 << 16;
// Bounds the list that group_ids will allocate for; an account in more groups counts as a failure.
constexpr int most_groups = 4096;

// sysconf gives -1 when the system has no fixed size to suggest; 16384 bytes then serve as the
// start.
std::vector<char> name_buffer() {
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    return std::vector<char>(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
}

// The groups of an account by ID, primary group included; empty on failure.
std::vector<gid_t> group_ids(const char* name, gid_t primary) {
    int count = 64;
    std::vector<gid_t> ids(static_cast<std::size_t>(count));
    while (getgrouplist(name, primary, ids.data(), &count) < 0) {
        // A list that is too small makes getgrouplist put the needed number in count. If count has
        // not grown, the failure has another cause, and trying again could loop forever.
        if (count <= static_cast<int>(ids.size()) || count > most_groups) return {};
        ids.resize(static_cast<std::size_t>(count));
    }
    // On success count is the number of groups stored, so 64 slots with 3 groups shrink to 3.
    ids.resize(static_cast<std::size_t>(count));
    return ids;
}

}  // namespace

lookup_outcome look_up_account(std::string_view name, login_account& account) {
    // Clears what an earlier lookup left. The fields are filled step by step, so after a result of
    // failed the account may hold a name and IDs but no groups.
    account = {};
    std::vector<char> buffer = name_buffer();
    const std::string wanted(name);
    passwd entry{};
    passwd* found = nullptr;
    int rc;
    while ((rc = getpwnam_r(wanted.c_str(), &entry, buffer.data(), buffer.size(), &found)) ==
               ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // No entry and no error is "no such account"; the errors POSIX lists as
    // meaning the same are taken so too.
    if (!found)
        return rc == 0 || rc == ENOENT || rc == ESRCH ? lookup_outcome::missing
                                                      : lookup_outcome::failed;
    account.name = entry.pw_name;
    account.uid = entry.pw_uid;
    account.gid = entry.pw_gid;
    // entry.pw_name points into buffer, which must stay alive and unchanged until here.
    const std::vector<gid_t> ids = group_ids(entry.pw_name, entry.pw_gid);
    if (ids.empty()) return lookup_outcome::failed;
    for (gid_t id : ids) {
        std::vector<char> group_buffer = name_buffer();
        group group_entry{};
        group* group_found = nullptr;
        while (getgrgid_r(id, &group_entry, group_buffer.data(), group_buffer.size(),
                          &group_found) == ERANGE &&
               group_buffer.size() < (1u << 24))
            group_buffer.resize(group_buffer.size() * 2);
        // A group without a name can be no group a rule names.
        if (group_found) account.groups.emplace_back(group_entry.gr_name);
    }
    return lookup_outcome::found;
}

namespace {

// The number of `key` in a login.defs text; `fallback` when it is missing or
// no plain number.
uid_t login_defs_number(std::string_view text, std::string_view key, uid_t fallback) {
    // Later lines overwrite this, so the last valid setting wins; a malformed one leaves the value
    // found before it.
    uid_t found = fallback;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) continue;
        line.remove_prefix(start);
        // The key must be followed by a blank, so UID_MIN does not match a line starting with
        // UID_MINIMUM. A commented line fails too, as it starts with "#".
        if (line.substr(0, key.size()) != key || line.size() == key.size() ||
            (line[key.size()] != ' ' && line[key.size()] != '\t'))
            continue;
        line.remove_prefix(key.size());
        // With nothing but blanks after the key the search gives npos; min turns that into the
        // whole length, and the empty rest then fails to parse.
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        unsigned long value = 0;
        const auto [rest, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
        const std::string_view tail(rest,
                                    static_cast<std::size_t>(line.data() + line.size() - rest));
        // Only blanks or a carriage return may follow the number: "1000 " is taken, "1000x" is
        // not. "0x3e8" parses as 0 and is refused as well.
        if (ec == std::errc{} && value > 0 && value < 0x7fffffffUL &&
            tail.find_first_not_of(" \t\r") == std::string_view::npos)
            found = static_cast<uid_t>(value);
    }
    return found;
}

}  // namespace

user_uid_range user_uids_of(std::string_view text) {
    const user_uid_range defaults;
    return {login_defs_number(text, "UID_MIN", defaults.first),
            login_defs_number(text, "UID_MAX", defaults.last)};
}

user_uid_range user_uids() {
    std::ifstream file("/etc/login.defs", std::ios::binary);
    if (!file) return {};
    std::string text;
    text.resize(login_defs_limit);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early; gcount tells how much of the text is
    // real.
    text.resize(static_cast<std::size_t>(file.gcount()));
    return user_uids_of(text);
}

std::optional<gid_t> group_id(std::string_view name) {
    std::vector<char> buffer = name_buffer();
    const std::string wanted(name);
    group entry{};
    group* found = nullptr;
    while (getgrnam_r(wanted.c_str(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < (1u << 24))
        buffer.resize(buffer.size() * 2);
    if (!found) return std::nullopt;
    return entry.gr_gid;
}

// An unknown user ID or a failed group lookup also gives false, so false does not prove that the
// account is outside the group.
bool uid_in_group(uid_t uid, gid_t gid) {
    std::vector<char> buffer = name_buffer();
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
    const std::vector<gid_t> ids = group_ids(entry.pw_name, entry.pw_gid);
    return std::find(ids.begin(), ids.end(), gid) != ids.end();
}

}  // namespace host
