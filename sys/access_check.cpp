#include "sys/access_check.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/base/dos_text.h"
#include "host/config/config.h"
#include "host/config/config_trust.h"
#include "host/dos/dos_file.h"
#include "host/proc/console.h"
#include "sys/netshell.h"
#include "sys/semaphore_guard.h"
#include "sys/startup.h"

namespace sys {

namespace {

constexpr std::uint16_t group_type = 2;
constexpr std::uint16_t longest_wait = 0xFFFF;
constexpr std::uint8_t log_kept_attributes = host::attr_read_only | host::attr_hidden;
// Told at the exit: the log's place holds a link or another kind of file.
constexpr char log_refused_text[] =
    "\nSYS:\\LOGIN\\AUTOLOG\\ZEPSEC.LOG is not a plain file: the attempt was not logged.\n";

std::string two_digits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Told at the exit, after the refusal: why the attempt is not in the log.
void tell_not_logged(std::string_view reason) {
    static std::string told;  // the exit queue keeps only the pointer
    told = "\n" + std::string(security_log_path) + " could not be written (" + std::string(reason) +
           "): the attempt was not logged.\n";
    queue_exit_message(told.c_str());
}

// The user logged in on this workstation, when the shell can tell.
host::result<host::bindery_object, host::shell_code> this_user() {
    const int connection = connection_number();
    if (connection == 0) return host::shell_no_connection;
    return connection_information(connection);
}

// Writes the entry while the log's semaphore is held. The log lies in a
// folder every user writes, so it is written only as a regular file of its
// own: a link planted in its place would lead the entry and the attributes
// to another user's file.
void append_entry(const std::string& entry) {
    constexpr host::last_name own_file = host::last_name::no_link;
    const std::string path(security_log_path);
    std::uint8_t attributes = 0;
    const host::dos_error found = host::get_file_attributes(path, attributes, own_file);
    if (found == host::dos_access_denied) {
        queue_exit_message(log_refused_text);
        return;
    }
    if (found != host::dos_ok) attributes = 0;
    if ((attributes & host::attr_read_only) != 0) {
        static_cast<void>(  // a log that stays read only refuses the open below
            host::set_file_attributes(path, attributes & ~host::attr_read_only, own_file));
    }
    int handle = -1;
    if (const host::dos_error rc =
            host::open_append(path, handle, host::open_mode::binary, own_file);
        rc != host::dos_ok) {
        tell_not_logged("DOS error " + std::to_string(static_cast<int>(rc)));
        return;
    }
    std::size_t written = 0;
    static_cast<void>(  // a short write cannot be told to anyone
        host::write_file(handle, std::as_bytes(std::span(entry.data(), entry.size())), written));
    if (host::close_file(handle) == host::dos_ok) {
        static_cast<void>(  // without the bits the next entry still gets through
            host::set_file_attributes(path, attributes | log_kept_attributes, own_file));
    }
}

}  // namespace

void repeat_refusal_on_error_stream() {
    std::string_view words = refusal_text;
    words.remove_suffix(1);  // the space that follows the screen's line feed
    host::console_write(words);
}

void apply_configuration_trust() {
    std::string reason;
    if (host::configuration_trusted(reason)) return;
    const host::network_config& cfg = host::config();
    if (cfg.supervisor.empty() && cfg.groups.empty()) return;
    host::console_write("zepapup: supervisor and groups of the configuration ignored: " + reason +
                        "\n");
    host::drop_configured_bindery();
}

bool is_login_name(std::string_view name) {
    if (name.empty()) return false;
    const auto user = this_user();
    return user && host::dos_names_equal(user->name, name);
}

admin_membership check_admin_group(std::string_view title) {
    const auto user = this_user();
    if (!user) return admin_membership::unknown_user;
    const auto admin = bindery_object_id(group_type, admin_group_name);
    const auto groups = group_ids(user->type, user->name);
    if (admin && groups && std::ranges::find(*groups, *admin) != groups->end())
        return admin_membership::member;
    log_refusal(title, user->name);
    return admin_membership::not_member;
}

std::string refusal_entry(std::string_view title, std::string_view login_name, int year, int month,
                          int day, int hour, int minute, int second) {
    std::string entry = "On " + std::to_string(month) + "/" + std::to_string(day) + "/" +
                        std::to_string(year) + " at " + two_digits(hour) + ":" +
                        two_digits(minute) + ":" + two_digits(second) + " ";
    entry += login_name;
    entry += " attempted unauthorized access to: \r\n";
    entry += title;
    entry += "\r\n";
    return entry;
}

void log_refusal(std::string_view title, std::string_view login_name) {
    open_semaphore_guard writer;
    if (writer.open(security_log_path, 1) != host::shell_ok) {
        tell_not_logged("its semaphore " + writer.open_failure().text());
        return;
    }
    if (writer.wait(longest_wait) != host::shell_ok) {
        tell_not_logged("its semaphore could not be taken");
        return;
    }
    const host::dos_date_time now = host::local_date_time();
    append_entry(refusal_entry(title, login_name, now.year, now.month, now.day, now.hour,
                               now.minute, now.second));
    writer.give_back();
}

}  // namespace sys
