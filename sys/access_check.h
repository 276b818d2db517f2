#pragma once
// The access check of the update utility: the supervisor's login name or
// membership of the group "ADMIN" lets a user in; everyone else is refused
// and the attempt is appended to the security log.

#include <string>
#include <string_view>

namespace sys {

// The security log: two CR LF lines per refusal, appended under the
// semaphore named after the log's path; read only and hidden between entries.
inline constexpr std::string_view security_log_path = "SYS:\\LOGIN\\AUTOLOG\\ZEPSEC.LOG";
inline constexpr std::string_view admin_group_name = "ADMIN";
inline constexpr std::string_view refusal_text = "You are not authorized to run this program.\n ";

// Writes the refusal to the standard error stream too, where it stays
// readable after the program's screen has gone: written while the screen
// stands, it comes out once the terminal has been given back.
void repeat_refusal_on_error_stream();

// Applies the trust rule of the configuration's bindery settings (see
// host/config/config_trust.h): when they do not count, the supervisor name and the
// groups are dropped, with one line on standard error saying why. Runs
// before the screen is taken, so that the line stays readable.
void apply_configuration_trust();

// True when this workstation's connection information can be read and its
// login name equals `name`, A-Z case ignored. An empty name never matches.
[[nodiscard]] bool is_login_name(std::string_view name);

enum class [[nodiscard]] admin_membership{
    member,
    not_member,    // the refusal has been logged
    unknown_user,  // no connection information: neither admitted nor logged
};

// Decides membership of "ADMIN" over every group ID of the user's
// "GROUPS_I'M_IN"; a user who is not a member is logged as refused.
admin_membership check_admin_group(std::string_view title);

// The log entry of a refusal at the given local date and time.
[[nodiscard]] std::string refusal_entry(std::string_view title, std::string_view login_name,
                                        int year, int month, int day, int hour, int minute,
                                        int second);

// Appends the refusal entry to the security log. A failure is told at the
// exit, after the refusal, with what could not be opened and why.
void log_refusal(std::string_view title, std::string_view login_name);

}  // namespace sys
