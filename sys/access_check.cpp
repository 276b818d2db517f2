#include "sys/access_check.h"

#include <algorithm>
#include <array>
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
constexpr int last_segment = 255;
constexpr std::uint8_t more_segments = 0xFF;
constexpr std::size_t id_size = 4;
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

bool read_connection(connection_info& info) {
    const int connection = connection_number();
    return connection != 0 && connection_information(connection, info) == 0;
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
    if (const int rc = host::open_append(path, handle, host::open_mode::binary, own_file);
        rc != 0) {
        tell_not_logged("DOS error " + std::to_string(rc));
        return;
    }
    std::size_t written = 0;
    static_cast<void>(  // a short write cannot be told to anyone
        host::write_file(handle, std::as_bytes(std::span(entry.data(), entry.size())), written));
    if (host::close_file(handle) == 0) {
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
    connection_info info;
    if (name.empty() || !read_connection(info)) return false;
    return host::dos_names_equal(info.object_name, name);
}

bool value_holds_id(std::span<const std::uint8_t> value, std::span<const std::uint8_t, 4> id) {
    for (std::size_t at = 0; at + id_size <= value.size(); at += id_size)
        if (std::equal(id.begin(), id.end(), value.begin() + static_cast<std::ptrdiff_t>(at)))
            return true;
    return false;
}

admin_membership check_admin_group(std::string_view title) {
    connection_info info;
    if (!read_connection(info)) return admin_membership::unknown_user;
    const std::string group(admin_group_name);
    std::array<std::uint8_t, id_size> admin_id{};
    bool member = false;
    if (bindery_object_id(group_type, group.c_str(), admin_id.data()) == 0) {
        for (int segment = 1; !member && segment <= last_segment; ++segment) {
            std::uint8_t value[128];
            std::uint8_t more = 0;
            std::uint8_t flags = 0;
            if (read_property_value(info.object_type, info.object_name, segment, "GROUPS_I'M_IN",
                                    value, more, flags) != 0)
                break;
            member = value_holds_id(value, admin_id);
            if (more != more_segments) break;
        }
    }
    if (member) return admin_membership::member;
    log_refusal(title, info.object_name);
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
